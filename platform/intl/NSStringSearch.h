#pragma once
// Finding one text inside another as the platform's string search does with
// its case-, diacritic- and width-insensitive options. Both texts are folded
// character by character through ICU (canonical decomposition; half- and
// full-width forms to their ordinary forms; combining marks dropped; full case
// folding), the folded pattern is looked for in the folded text, and every hit
// is mapped back to the bytes of the original text, so a caller can look at
// the characters around it. A hit always starts and ends on whole characters
// of the original: "s" is not found inside "ß", although "ss" is.
//
// Texts are UTF-8; bytes that are not are treated as U+FFFD. Pure functions,
// callable from any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

enum NSStringCompareOptions : uint32_t {
    NSCaseInsensitiveSearch = 1,
    NSDiacriticInsensitiveSearch = 128,
    NSWidthInsensitiveSearch = 256,
};

// A span of the searched text, in UTF-8 bytes.
struct NSTextRange {
    size_t location = 0;
    size_t length = 0;

    size_t end() const { return location + length; }
    bool operator==(const NSTextRange&) const = default;
};

// Every place where `pattern` is found in `text`, in order of position,
// overlapping hits included. A pattern that folds to nothing is found nowhere.
std::vector<NSTextRange> rangesOfString(std::string_view text, std::string_view pattern, uint32_t options);

// The first of them.
std::optional<NSTextRange> rangeOfString(std::string_view text, std::string_view pattern, uint32_t options);
