// Feeds arbitrary bytes to the property-list integer reader, as the text of
// an XML <integer> and as a binary integer of 1 to 16 bytes (the first byte
// picks the width), and hands what was read to the user defaults' readers.
// Checks what must hold for any input: nothing crashes or overflows, an
// integer read writes back and reads the same, and the defaults answer it
// as an integer within range.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"

namespace {

using json = nlohmann::json;

void setUpOnce() {
    static const bool ready = [] {
        quietFuzzLog();
        useFuzzDevice();
        return true;
    }();
    (void)ready;
}

// A binary list of one integer object: 0x1n and 2^n big-endian bytes.
std::string binaryInteger(unsigned widthLog2, std::string_view digits) {
    const size_t width = size_t{1} << widthLog2;
    std::string out = "bplist00";
    out += static_cast<char>(0x10 | widthLog2);
    out += std::string(digits.substr(0, width));
    out += std::string(width - std::min(width, digits.size()), '\0');
    const size_t table = out.size();
    out += '\x08';                             // the offset table: the integer at 8
    out += std::string(6, '\0') + "\x01\x01";  // 1-byte offsets and references
    out += std::string(7, '\0') + "\x01";      // one object
    out += std::string(8, '\0');               // the root is object 0
    out += std::string(7, '\0') + static_cast<char>(table);
    return out;
}

void checkRead(std::string_view bytes) {
    std::optional<json> value = PropertyList::parse(bytes, nullptr);
    if (!value || !value->is_number_integer()) {
        return;
    }
    std::optional<json> again = PropertyList::parse(PropertyList::toXML(*value), nullptr);
    check(again == value, "an integer read writes back and reads the same");

    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.registerDefaults({{"n", *value}});
    const int64_t expected =
        value->is_number_unsigned() && value->get<uint64_t>() > uint64_t{std::numeric_limits<int64_t>::max()}
            ? std::numeric_limits<int64_t>::max()
            : value->get<int64_t>();
    check(defaults.integerForKey("n") == expected, "the defaults answer an integer within range");
    (void)defaults.doubleForKey("n");
    (void)defaults.floatForKey("n");
    (void)defaults.boolForKey("n");
    check(defaults.stringForKey("n").has_value(), "the defaults write an integer as text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpOnce();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkRead("<plist><integer>" + std::string(bytes) + "</integer></plist>");
    if (size > 0) {
        checkRead(binaryInteger(data[0] % 5, bytes.substr(1)));
    }
    return 0;
}
