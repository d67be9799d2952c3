#pragma once
// The keyed digest that signs hotel-affiliate requests. Pure function, any thread.

#include <string>
#include <string_view>

class LXHMAC {
public:
    LXHMAC() = delete;
    // Base64 (standard alphabet, no line breaks) of HMAC-SHA-256 over `data`
    // with `key`, both taken as the bytes of their text.
    static std::string calculateWithKey(std::string_view key, std::string_view andData);
};
