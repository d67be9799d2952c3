/*
 * Gives stored values one kind per attribute type and one total order shared by memory and SQL.
 * coerce converts a value for an attribute's type, or refuses when text meets a number. compare
 * ranks no value, then numbers, then texts. It hands texts to compareUTF16, which walks both UTF-8
 * strings one code point at a time through nextCodePoint and maps each code point through
 * utf16Rank, so the result follows UTF-16 code unit order.
 */
#include "platform/store/StoreValueOps.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace store_value {

namespace {

// Decodes one code point and advances; a byte that starts no valid sequence
// stands for itself in the lone-surrogate range, so malformed text still has
// one fixed place in the order.
uint32_t nextCodePoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    int length = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    }
    // A lone continuation byte or a lead of 0xF8 and up leaves length at 0, and a sequence cut off
    // by the end of the text fails the bound check; both take the one-byte fallback below.
    bool valid = length > 0 && i + static_cast<size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
        const uint8_t next = byte(i + static_cast<size_t>(k));
        valid = (next & 0xC0) == 0x80;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms (C0 80 decodes to 0, below its 0x80 minimum), values past U+10FFFF and
    // encoded surrogates are refused too; the fallback maps lead bytes 0x80..0xFF to
    // 0xDC80..0xDCFF and consumes only that byte.
    if (!valid || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xDC00 + lead;
    }
    i += static_cast<size_t>(length);
    return cp;
}

// The first UTF-16 unit decides between two different code points: the units
// of U+E000..U+FFFF sort above the surrogates that start U+10000 and beyond.
uint32_t utf16Rank(uint32_t cp) {
    // Example: U+FFFD is the single unit FFFD, while U+1F600 starts with D83D, so in UTF-16 U+FFFD
    // is larger; adding 0x110000 lifts it above every code point up to 0x10FFFF to match.
    return (cp >= 0xE000 && cp <= 0xFFFF) ? cp + 0x110000 : cp;
}

int rankOf(const StoreValue& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        return 0;
    }
    return std::holds_alternative<std::string>(value) ? 2 : 1;
}

// Only reached for rank 1, so the value is a bool, an integer or a double; a string here would
// make std::get throw.
double numberOf(const StoreValue& value) {
    if (const bool* b = std::get_if<bool>(&value)) {
        return *b ? 1 : 0;
    }
    if (const int64_t* i = std::get_if<int64_t>(&value)) {
        return static_cast<double>(*i);
    }
    return std::get<double>(value);
}

template <typename T>
int threeWay(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

std::optional<StoreValue> coerce(const StoreValue& value, NSAttributeType type) {
    if (std::holds_alternative<std::monostate>(value)) {
        return value;
    }
    const bool isText = std::holds_alternative<std::string>(value);
    switch (type) {
        case NSAttributeType::String:
            if (isText) {
                return value;
            }
            if (const int64_t* i = std::get_if<int64_t>(&value)) {
                return StoreValue(std::to_string(*i));
            }
            return std::nullopt;
        case NSAttributeType::Boolean:
            if (isText) {
                return std::nullopt;
            }
            return StoreValue(numberOf(value) != 0);
        case NSAttributeType::Integer64: {
            if (isText) {
                return std::nullopt;
            }
            if (std::holds_alternative<int64_t>(value)) {
                return value;
            }
            const double d = numberOf(value);
            // The bounds keep the cast inside int64's range of about ±9.22e18; within them the
            // cast truncates toward zero, so 3.7 becomes 3 and -3.7 becomes -3.
            if (std::isnan(d) || d < -9.2e18 || d > 9.2e18) {
                return std::nullopt;
            }
            return StoreValue(static_cast<int64_t>(d));
        }
        case NSAttributeType::Double:
        case NSAttributeType::Date: {
            if (isText) {
                return std::nullopt;
            }
            const double d = numberOf(value);
            return std::isnan(d) ? StoreValue() : StoreValue(d);
        }
    }
    return std::nullopt;
}

int compareUTF16(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const uint32_t ca = nextCodePoint(a, i);
        const uint32_t cb = nextCodePoint(b, j);
        if (ca != cb) {
            return threeWay(utf16Rank(ca), utf16Rank(cb));
        }
    }
    // At least one text is used up here; the one with bytes left is longer and sorts after, so
    // "ab" against "abc" gives threeWay(false, true) = -1, and both used up gives 0.
    return threeWay(a.size() - i != 0, b.size() - j != 0);
}

int compare(const StoreValue& a, const StoreValue& b) {
    const int ra = rankOf(a);
    const int rb = rankOf(b);
    // Different ranks order by rank alone (no value 0, numbers and Booleans 1, texts 2), and two
    // no-values are equal.
    if (ra != rb || ra == 0) {
        return threeWay(ra, rb);
    }
    if (ra == 2) {
        return compareUTF16(std::get<std::string>(a), std::get<std::string>(b));
    }
    const int64_t* ia = std::get_if<int64_t>(&a);
    const int64_t* ib = std::get_if<int64_t>(&b);
    // Two integers compare exactly; through double, 9007199254740993 and 9007199254740992 would
    // compare equal.
    if (ia && ib) {
        return threeWay(*ia, *ib);
    }
    // Any other pair compares as doubles, with Booleans as 1 or 0, so true equals the integer 1.
    return threeWay(numberOf(a), numberOf(b));
}

double number(const StoreValue& value) {
    if (const double* d = std::get_if<double>(&value)) {
        return *d;
    }
    if (const bool* b = std::get_if<bool>(&value)) {
        return *b ? 1 : 0;
    }
    if (const int64_t* i = std::get_if<int64_t>(&value)) {
        return static_cast<double>(*i);
    }
    return 0;
}

const char* kindName(const StoreValue& value) {
    // The cases follow the order of StoreValue's alternatives: monostate, bool, int64_t, double,
    // string.
    switch (value.index()) {
        case 0:
            return "no value";
        case 1:
            return "Boolean";
        case 2:
            return "integer";
        case 3:
            return "double";
        default:
            return "string";
    }
}

}  // namespace store_value
