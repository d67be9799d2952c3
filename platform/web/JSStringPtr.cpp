#include "platform/web/JSStringPtr.h"

#include <vector>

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

void appendUTF8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

JSStringPtr::JSStringPtr(std::string_view utf8) {
    // Built from UTF-16 ourselves: JSStringCreateWithUTF8CString stops at a NUL
    // byte and gives up on malformed text.
    std::vector<JSChar> units;
    units.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = decodeUTF8(utf8, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(static_cast<JSChar>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<JSChar>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<JSChar>(cp));
        }
    }
    static const JSChar kNoUnits = 0;
    m_ref = JSStringCreateWithCharacters(units.empty() ? &kNoUnits : units.data(), units.size());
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
