// Feeds arbitrary bytes to the property-list date reader and writer: as the
// text of an XML <date>, as the 8 bytes of a binary date, and as the seconds
// of a date value written to XML. Checks what must hold for any input:
// nothing crashes or converts out of range, a date read lies in the years 1
// to 9999, one read as the bytes spell it writes back the same, and a date
// within them written to XML reads back as itself, to a ten-billionth of a
// second.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/foundation/PropertyList.h"

namespace {

using json = nlohmann::json;

// A binary list of one date object: 0x33 and the 8 bytes of a big-endian double.
std::string binaryDate(std::string_view bits) {
    std::string out = "bplist00\x33";
    out += bits;
    out += '\x08';                             // the offset table: the date at 8
    out += std::string(6, '\0') + "\x01\x01";  // 1-byte offsets and references
    out += std::string(7, '\0') + "\x01";      // one object
    out += std::string(8, '\0');               // the root is object 0
    out += std::string(7, '\0') + "\x11";      // the table at 17
    return out;
}

void checkRead(std::string_view bytes) {
    bool altered = false;
    std::optional<json> value = PropertyList::parse(bytes, nullptr, &altered);
    if (value && PropertyList::isDate(*value)) {
        check(PropertyList::isDateInRange((*value)["$date"].get<double>()),
              "a date read is in the years 1 to 9999");
        if (!altered) {
            check(PropertyList::parse(PropertyList::toXML(*value), nullptr) == value,
                  "a date read as it stands writes back the same");
        }
    }
}

void checkWritten(double seconds) {
    std::optional<json> back = PropertyList::parse(PropertyList::toXML(PropertyList::date(seconds)), nullptr);
    check(back.has_value(), "a date value written reads again");
    if (PropertyList::isDateInRange(seconds)) {
        // To the ten digits of a second a date's text holds.
        check(PropertyList::isDate(*back) && std::abs((*back)["$date"].get<double>() - seconds) <= 1e-10,
              "a date written reads back as itself");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkRead("<plist><date>" + std::string(bytes) + "</date></plist>");
    if (size >= 8) {
        checkRead(binaryDate(bytes.substr(0, 8)));
        uint64_t bits = 0;
        for (size_t i = 0; i < 8; ++i) {
            bits = bits << 8 | data[i];
        }
        double seconds = 0;
        std::memcpy(&seconds, &bits, sizeof seconds);
        checkWritten(seconds);
    }
    return 0;
}
