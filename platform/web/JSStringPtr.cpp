#include "platform/web/JSStringPtr.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/foundation/UTF8.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `i`, moving `i` past it; a bad sequence yields
// U+FFFD and consumes one byte.
char32_t decodeUTF8(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + length > s.size()) {
        ++i;
        return kReplacement;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return cp;
}

}  // namespace

JSStringPtr::JSStringPtr(std::string_view utf8) {
    // Built from UTF-16 ourselves: JSStringCreateWithUTF8CString stops at a NUL
    // byte, gives up on malformed text, and is slower. UTF-8 never needs more
    // UTF-16 units than it has bytes.
    auto units = std::make_unique_for_overwrite<JSChar[]>(utf8.size() + 1);
    size_t count = 0;
    const char* bytes = utf8.data();
    for (size_t i = 0; i < utf8.size();) {
        // ASCII runs (most of every script) widen eight bytes at a time, without decoding.
        uint64_t word = 0;
        while (utf8.size() - i >= sizeof word) {
            std::memcpy(&word, bytes + i, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0) {
                break;
            }
            for (size_t k = 0; k < sizeof word; ++k) {
                units[count + k] = static_cast<unsigned char>(bytes[i + k]);
            }
            count += sizeof word;
            i += sizeof word;
        }
        if (i == utf8.size()) {
            break;
        }
        char32_t cp = decodeUTF8(utf8, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units[count++] = static_cast<JSChar>(0xD800 + (cp >> 10));
            units[count++] = static_cast<JSChar>(0xDC00 + (cp & 0x3FF));
        } else {
            units[count++] = static_cast<JSChar>(cp);
        }
    }
    m_ref = JSStringCreateWithCharacters(units.get(), count);
}

JSStringPtr::~JSStringPtr() {
    if (m_ref) {
        JSStringRelease(m_ref);
    }
}

JSStringPtr& JSStringPtr::operator=(JSStringPtr&& other) noexcept {
    if (this != &other) {
        if (m_ref) {
            JSStringRelease(m_ref);
        }
        m_ref = other.m_ref;
        other.m_ref = nullptr;
    }
    return *this;
}

std::string JSStringPtr::toUTF8(JSStringRef string) {
    std::string out;
    if (!string) {
        return out;
    }
    const JSChar* units = JSStringGetCharactersPtr(string);
    size_t length = JSStringGetLength(string);
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            appendUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUTF8(out, kReplacement);
        } else {
            appendUTF8(out, unit);
        }
    }
    return out;
}

std::optional<std::string> JSStringPtr::valueToUTF8(JSContextRef ctx, JSValueRef value,
                                                    JSValueRef* exception) {
    JSValueRef thrown = nullptr;
    JSStringPtr text(JSValueToStringCopy(ctx, value, &thrown));
    if (thrown || !text.get()) {
        if (exception) {
            *exception = thrown;
        }
        return std::nullopt;
    }
    return text.utf8();
}

JSValueRef JSStringPtr::makeString(JSContextRef ctx, std::string_view utf8) {
    JSStringPtr text(utf8);
    return JSValueMakeString(ctx, text.get());
}
