#include "platform/intl/NSStringCompare.h"

#include <string>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace {

std::u16string toUTF16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto size = static_cast<int32_t>(text.size());
    int32_t at = 0;
    while (at < size) {
        UChar32 c;
        U8_NEXT(bytes, at, size, c);
        if (c < 0) {
            c = 0xFFFD;
        }
        if (U16_LENGTH(c) == 1) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return out;
}

}  // namespace

int caseInsensitiveCompare(std::string_view a, std::string_view b) {
    const std::u16string left = toUTF16(a);
    const std::u16string right = toUTF16(b);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t order = u_strCaseCompare(left.data(), static_cast<int32_t>(left.size()), right.data(),
                                           static_cast<int32_t>(right.size()), U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) {
        return left.compare(right) < 0 ? -1 : (left == right ? 0 : 1);
    }
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
