#include "platform/crypto/Crypto.h"

#include <array>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/log/Log.h"

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

Bytes hmac(const EVP_MD* digest, const char* name, const Bytes& key, std::string_view data) {
    // To OpenSSL a null key pointer means "keep the previous key", not "empty
    // key", so empty inputs point at a dummy byte instead of a vector's null data().
    static const uint8_t kEmpty = 0;
    const uint8_t* keyBytes = key.empty() ? &kEmpty : key.data();
    const uint8_t* dataBytes = data.empty() ? &kEmpty : reinterpret_cast<const uint8_t*>(data.data());
    if (key.size() > static_cast<size_t>(INT32_MAX)) {
        LXLog("{} key of {} bytes is too long", name, key.size());
        return {};
    }
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (!HMAC(digest, keyBytes, static_cast<int>(key.size()), dataBytes, data.size(), out.data(), &length)) {
        LXLog("{} failed in OpenSSL", name);
        return {};
    }
    out.resize(length);
    return out;
}

// 0-63 for an alphabet character, -1 otherwise.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

}  // namespace

Bytes hmacSHA1(const Bytes& key, std::string_view data) {
    return hmac(EVP_sha1(), "HMAC-SHA-1", key, data);
}

Bytes hmacSHA256(const Bytes& key, std::string_view data) {
    return hmac(EVP_sha256(), "HMAC-SHA-256", key, data);
}

std::string base64Encode(const Bytes& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t n = uint32_t{bytes[i]} << 16;
        if (rest == 2) {
            n |= uint32_t{bytes[i + 1]} << 8;
        }
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        size_t padding = 0;
        if (last) {
            padding = text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0;
        }
        std::array<int, 4> s{};
        for (size_t k = 0; k < 4 - padding; ++k) {
            s[k] = sextet(text[i + k]);
            if (s[k] < 0) {
                return std::nullopt;
            }
        }
        uint32_t n = (uint32_t(s[0]) << 18) | (uint32_t(s[1]) << 12) | (uint32_t(s[2]) << 6) | uint32_t(s[3]);
        out.push_back(static_cast<uint8_t>(n >> 16));
        if (padding < 2) {
            out.push_back(static_cast<uint8_t>(n >> 8));
        }
        if (padding < 1) {
            out.push_back(static_cast<uint8_t>(n));
        }
    }
    return out;
}
