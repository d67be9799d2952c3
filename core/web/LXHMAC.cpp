#include "core/web/LXHMAC.h"

#include "platform/crypto/Crypto.h"

std::string LXHMAC::calculateWithKey(std::string_view key, std::string_view andData) {
    return base64Encode(hmacSHA256(Bytes(key.begin(), key.end()), andData));
}
