#pragma once
// Message authentication and base64 for request signing: HMAC-SHA-1 signs
// street-level image URLs, HMAC-SHA-256 signs hotel-affiliate requests. Pure
// functions over OpenSSL, callable from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<uint8_t>;

// 20-byte digest; empty (with a log line) only if OpenSSL itself fails.
Bytes hmacSHA1(const Bytes& key, std::string_view data);
// 32-byte digest; empty (with a log line) only if OpenSSL itself fails.
Bytes hmacSHA256(const Bytes& key, std::string_view data);

// Standard alphabet with '=' padding and no line breaks.
std::string base64Encode(const Bytes& bytes);
// Strict: only the standard alphabet, a length that is a multiple of four and
// at most two '=' at the very end; anything else gives nullopt. Unused bits of
// the last character are not checked. Empty text gives empty bytes.
std::optional<Bytes> base64Decode(std::string_view text);
