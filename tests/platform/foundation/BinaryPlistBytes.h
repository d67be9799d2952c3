#pragma once
// Binary property lists built byte by byte, for what no writer produces: a
// dictionary of one entry whose key and value are given as encoded objects.

#include <cstdint>
#include <string>

inline std::string asciiObject(const std::string& text) {
    return std::string(1, static_cast<char>(0x50 | text.size())) + text;  // shorter than 15
}

inline std::string utf16Object(const std::u16string& text) {
    std::string out(1, static_cast<char>(0x60 | text.size()));  // shorter than 15
    for (char16_t unit : text) {
        out += static_cast<char>(unit >> 8);
        out += static_cast<char>(unit & 0xFF);
    }
    return out;
}

inline std::string binaryPlistWithOneEntry(const std::string& key, const std::string& value) {
    std::string out = "bplist00";
    const uint8_t dict = static_cast<uint8_t>(out.size());
    out += "\xD1\x01\x02";  // a dictionary of one: key object 1, value object 2
    const uint8_t keyAt = static_cast<uint8_t>(out.size());
    out += key;
    const uint8_t valueAt = static_cast<uint8_t>(out.size());
    out += value;
    const uint8_t table = static_cast<uint8_t>(out.size());
    out += static_cast<char>(dict);
    out += static_cast<char>(keyAt);
    out += static_cast<char>(valueAt);
    // Trailer: 1-byte offsets and references, 3 objects, the first is the root.
    out += std::string(6, '\0') + "\x01\x01";
    out += std::string(7, '\0') + "\x03";
    out += std::string(8, '\0');
    out += std::string(7, '\0') + static_cast<char>(table);
    return out;
}
