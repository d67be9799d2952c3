#include "platform/intl/NSStringSearch.h"

#include <string>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace {

// A text after folding: one entry per folded code point, with the original
// character it came from and whether it is the first one that character gave.
struct Folded {
    std::u32string text;
    std::vector<size_t> source;  // index into `starts`
    std::vector<bool> beginsSource;
    std::vector<size_t> starts;  // byte offset of each original character, plus the end
    std::vector<bool> vanished;  // per original character: it folded to nothing (a lone mark)
};

void appendFolded(std::u32string& out, UChar32 c, uint32_t options) {
    UErrorCode status = U_ZERO_ERROR;
    const bool wide = (options & NSWidthInsensitiveSearch) != 0 &&
                      (u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH) == U_EA_FULLWIDTH ||
                       u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH) == U_EA_HALFWIDTH);
    // Compatibility decomposition only for the width forms: the option says
    // nothing about ligatures, superscripts and the like.
    const UNormalizer2* normalizer = wide ? unorm2_getNFKDInstance(&status) : unorm2_getNFDInstance(&status);
    UChar decomposed[32];
    int32_t length = -1;
    if (U_SUCCESS(status)) {
        length = unorm2_getDecomposition(normalizer, c, decomposed, 32, &status);
    }
    if (U_FAILURE(status) || length < 0) {
        length = 0;
        U16_APPEND_UNSAFE(decomposed, length, c);
    }
    UChar kept[32];
    int32_t keptLength = 0;
    for (int32_t i = 0; i < length;) {
        UChar32 part;
        U16_NEXT(decomposed, i, length, part);
        if ((options & NSDiacriticInsensitiveSearch) != 0 && u_charType(part) == U_NON_SPACING_MARK) {
            continue;
        }
        U16_APPEND_UNSAFE(kept, keptLength, part);
    }
    UChar folded[64];
    int32_t foldedLength = keptLength;
    const UChar* result = kept;
    if ((options & NSCaseInsensitiveSearch) != 0 && keptLength > 0) {
        status = U_ZERO_ERROR;
        foldedLength = u_strFoldCase(folded, 64, kept, keptLength, U_FOLD_CASE_DEFAULT, &status);
        if (U_SUCCESS(status)) {
            result = folded;
        } else {
            foldedLength = keptLength;
        }
    }
    for (int32_t i = 0; i < foldedLength;) {
        UChar32 part;
        U16_NEXT(result, i, foldedLength, part);
        out.push_back(static_cast<char32_t>(part));
    }
}

Folded fold(std::string_view text, uint32_t options) {
    Folded folded;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto size = static_cast<int32_t>(text.size());
    int32_t at = 0;
    while (at < size) {
        folded.starts.push_back(static_cast<size_t>(at));
        UChar32 c;
        U8_NEXT(bytes, at, size, c);
        if (c < 0) {
            c = 0xFFFD;
        }
        size_t before = folded.text.size();
        appendFolded(folded.text, c, options);
        for (size_t i = before; i < folded.text.size(); ++i) {
            folded.source.push_back(folded.starts.size() - 1);
            folded.beginsSource.push_back(i == before);
        }
        folded.vanished.push_back(folded.text.size() == before);
    }
    folded.starts.push_back(text.size());
    return folded;
}

}  // namespace

std::vector<NSTextRange> rangesOfString(std::string_view text, std::string_view pattern, uint32_t options) {
    std::vector<NSTextRange> hits;
    const std::u32string needle = fold(pattern, options).text;
    if (needle.empty()) {
        return hits;
    }
    const Folded haystack = fold(text, options);
    const size_t n = needle.size();
    for (size_t i = 0; i + n <= haystack.text.size(); ++i) {
        if (!haystack.beginsSource[i] || haystack.text.compare(i, n, needle) != 0) {
            continue;
        }
        // The hit must also end where a character of the original ends.
        if (i + n < haystack.text.size() && !haystack.beginsSource[i + n]) {
            continue;
        }
        size_t first = haystack.source[i];
        size_t last = haystack.source[i + n - 1];
        // Marks that belong to the last character stay with it.
        while (last + 1 < haystack.vanished.size() && haystack.vanished[last + 1]) {
            ++last;
        }
        size_t begin = haystack.starts[first];
        hits.push_back({begin, haystack.starts[last + 1] - begin});
    }
    return hits;
}

std::optional<NSTextRange> rangeOfString(std::string_view text, std::string_view pattern, uint32_t options) {
    std::vector<NSTextRange> hits = rangesOfString(text, pattern, options);
    if (hits.empty()) {
        return std::nullopt;
    }
    return hits.front();
}
