#pragma once
// Binary property lists built byte by byte, for what no writer produces: a
// dictionary of one entry whose key and value are given as encoded objects,
// or any objects with references between them.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The count of an object holding `count` items: in its marker below 15,
// else after it as a 4-byte integer.
inline std::string markerWithCount(uint8_t kind, size_t count) {
    if (count < 15) {
        return std::string(1, static_cast<char>(kind | count));
    }
    std::string out{static_cast<char>(kind | 0x0F), '\x12'};
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>(count >> shift);
    }
    return out;
}

inline std::string asciiObject(const std::string& text) {
    return markerWithCount(0x50, text.size()) + text;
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

inline std::string dateObject(double secondsSince2001) {
    uint64_t bits = 0;
    std::memcpy(&bits, &secondsSince2001, sizeof bits);
    std::string out(1, '\x33');
    for (int shift = 56; shift >= 0; shift -= 8) {
        out += static_cast<char>(bits >> shift);
    }
    return out;
}

inline void appendReferences(std::string& out, const std::vector<uint32_t>& items) {
    for (uint32_t item : items) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out += static_cast<char>(item >> shift);
        }
    }
}

// An array object whose references (4 bytes each) name the objects at those indexes.
inline std::string arrayObject(const std::vector<uint32_t>& items) {
    std::string out = markerWithCount(0xA0, items.size());
    appendReferences(out, items);
    return out;
}

// A set object (read by libplist as an array) whose references name the objects at those indexes.
inline std::string setObject(const std::vector<uint32_t>& items) {
    std::string out = markerWithCount(0xC0, items.size());
    appendReferences(out, items);
    return out;
}

// A dictionary object: its keys' references, then as many values'.
inline std::string dictionaryObject(const std::vector<uint32_t>& keys, const std::vector<uint32_t>& values) {
    std::string out = markerWithCount(0xD0, keys.size());
    appendReferences(out, keys);
    appendReferences(out, values);
    return out;
}

// A binary list of encoded objects (references 4 bytes wide), the first the root.
inline std::string binaryPlistOf(const std::vector<std::string>& objects) {
    std::string out = "bplist00";
    std::vector<uint32_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out += object;
    }
    const uint64_t table = out.size();
    for (uint32_t offset : offsets) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out += static_cast<char>(offset >> shift);
        }
    }
    out += std::string(6, '\0') + "\x04\x04";  // 4-byte offsets and references
    for (uint64_t field : {uint64_t{objects.size()}, uint64_t{0}, table}) {
        for (int shift = 56; shift >= 0; shift -= 8) {
            out += static_cast<char>(field >> shift);
        }
    }
    return out;
}
