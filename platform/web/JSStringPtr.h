#pragma once
// Owns one JavaScriptCore string and converts between JavaScript text and
// UTF-8 (malformed UTF-8 and lone surrogates become U+FFFD, never a lost
// string). Main thread only, like every JavaScriptCore call in this folder.

#include <optional>
#include <string>
#include <string_view>

#include <JavaScriptCore/JavaScript.h>

class JSStringPtr {
public:
    JSStringPtr() = default;
    // Takes over a string that a JavaScriptCore "Create" or "Copy" call returned.
    explicit JSStringPtr(JSStringRef adopted) : m_ref(adopted) {}
    explicit JSStringPtr(std::string_view utf8);
    ~JSStringPtr();
    JSStringPtr(JSStringPtr&& other) noexcept : m_ref(other.m_ref) { other.m_ref = nullptr; }
    JSStringPtr& operator=(JSStringPtr&& other) noexcept;
    JSStringPtr(const JSStringPtr&) = delete;
    JSStringPtr& operator=(const JSStringPtr&) = delete;

    JSStringRef get() const { return m_ref; }
    std::string utf8() const { return toUTF8(m_ref); }

    static std::string toUTF8(JSStringRef string);
    // JavaScript's String(value); nullopt when the conversion throws (`exception` gets the error).
    static std::optional<std::string> valueToUTF8(JSContextRef ctx, JSValueRef value,
                                                  JSValueRef* exception = nullptr);
    static JSValueRef makeString(JSContextRef ctx, std::string_view utf8);

private:
    JSStringRef m_ref = nullptr;
};
