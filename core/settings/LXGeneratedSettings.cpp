#include "core/settings/LXGeneratedSettings.h"

#include <random>

std::map<std::string, std::string> LXGeneratedSettings() {
    std::mt19937 rng(20150601);
    auto draw = [&](const std::string& alphabet, size_t length) {
        std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
        std::string out;
        for (size_t i = 0; i < length; ++i) {
            out += alphabet[pick(rng)];
        }
        return out;
    };
    const std::string digits = "0123456789";
    const std::string upperDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string keyChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const std::string base64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

    std::map<std::string, std::string> values;
    for (const char* edition : {"edition0", "edition1"}) {
        std::string e = edition;
        values[e + ".appID"] = "9" + draw(digits, 8);
        values[e + ".analyticsKey"] = draw(upperDigits, 20);
        // "DEMO" marks these as test values wherever they show up.
        values[e + ".googleSDKKey"] = "DEMO" + draw(keyChars, 35);
        values[e + ".googleBrowserKey"] = "DEMO" + draw(keyChars, 35);
        // 20 random bytes in URL-safe base64: 27 characters and one '='.
        std::string secret = draw(base64, 26);
        secret += "AEIMQUYcgkosw048"[rng() % 16];  // the last character holds 4 bits and two zero bits
        values[e + ".googleStreetViewSecret"] = secret + "=";
        values[e + ".supportEmail"] = std::string("support+") + edition + "@example.invalid";
    }
    return values;
}
