// Feeds arbitrary bytes as a strings table, and every value it gives (and
// the bytes themselves) as a format with a mix of arguments. Checks what
// must hold for any input: nothing throws or crashes, a table's keys and
// values are UTF-8, and a format's output stays within what its fields can
// ask for.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/StringsFile.h"
#include "platform/foundation/UTF8.h"

namespace {

void checkFormat(std::string_view format) {
    // Every conversion writes at most a capped width and precision, or an argument's text.
    const size_t bound = (format.size() + 1) * (2 * kMaxFieldWidth + 400);
    std::string a = stringWithFormat(format, "text", 42, -1.5, 7u, int8_t{-3}, uint64_t{1} << 63, 1e300);
    check(a.size() <= bound, "formatting stays within its fields");
    std::string b = stringWithFormat(format);
    check(b.size() <= bound, "formatting without arguments stays within its fields");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<StringsFile::Table> table = StringsFile::parse(text, &error);
    check(table.has_value() || !error.empty(), "a refused table says why");
    if (table) {
        for (const auto& [key, value] : *table) {
            check(isValidUTF8(key) && isValidUTF8(value), "tables are UTF-8");
            checkFormat(value);
        }
    }
    checkFormat(text);
    return 0;
}
