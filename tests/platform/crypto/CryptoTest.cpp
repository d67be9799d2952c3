#include <string>

#include <gtest/gtest.h>

#include "platform/crypto/Crypto.h"

namespace {

std::string hex(const Bytes& bytes) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

Bytes repeated(uint8_t byte, size_t count) {
    return Bytes(count, byte);
}

std::string repeatedText(char c, size_t count) {
    return std::string(count, c);
}

Bytes counting(uint8_t first, uint8_t last) {
    Bytes out;
    for (int b = first; b <= last; ++b) {
        out.push_back(static_cast<uint8_t>(b));
    }
    return out;
}

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

struct HmacCase {
    const char* name;
    Bytes key;
    std::string data;
    const char* digest;
};

}  // namespace

TEST(CryptoTest, HmacSHA1MatchesRFC2202) {
    const HmacCase cases[] = {
        {"1", repeated(0x0b, 20), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"2", bytesOf("Jefe"), "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {"3", repeated(0xaa, 20), repeatedText('\xdd', 50), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {"4", counting(1, 25), repeatedText('\xcd', 50), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {"5", repeated(0x0c, 20), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {"6", repeated(0xaa, 80), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {"7", repeated(0xaa, 80), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
        // Empty key and data: OpenSSL needs a non-null key pointer even then.
        {"empty", {}, "", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(hmacSHA1(c.key, c.data)), c.digest) << "case " << c.name;
    }
}

TEST(CryptoTest, HmacSHA256MatchesRFC4231) {
    const HmacCase cases[] = {
        {"1", repeated(0x0b, 20), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"2", bytesOf("Jefe"), "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"3", repeated(0xaa, 20), repeatedText('\xdd', 50),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"4", counting(1, 25), repeatedText('\xcd', 50),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"6", repeated(0xaa, 131), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"7", repeated(0xaa, 131),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs "
         "to "
         "be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
        {"empty", {}, "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(hmacSHA256(c.key, c.data)), c.digest) << "case " << c.name;
    }
}

TEST(CryptoTest, Base64MatchesRFC4648BothWays) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(bytesOf(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), bytesOf(plain)) << encoded;
    }
}

TEST(CryptoTest, Base64RoundTripsEveryByteValue) {
    Bytes all = counting(0, 255);
    std::string encoded = base64Encode(all);
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    EXPECT_EQ(base64Decode(encoded), all);
}

TEST(CryptoTest, Base64DecodeIsStrict) {
    const char* rejected[] = {
        "Zg",      // padding left out
        "Zg=",     // length not a multiple of four
        "Zm9vY",   // ditto
        " Zg==",   // white space
        "Zg==\n",  // line break
        "Zm9v\nYmFy",
        "Zm9-",  // URL-safe alphabet
        "Zm9_",
        "Zg=a",        // '=' before the end
        "Zg==Zg==",    // padding inside the text
        "Z===",        // three '='
        "====",        // nothing but padding
        "Zm9v====",    // a whole group of padding
        "Zm\xc3\xa9",  // non-ASCII
    };
    for (const char* text : rejected) {
        EXPECT_EQ(base64Decode(text), std::nullopt) << "\"" << text << "\"";
    }
    EXPECT_EQ(base64Decode(std::string_view("Zm\0v", 4)), std::nullopt);
    EXPECT_EQ(base64Decode(""), Bytes{});
    EXPECT_EQ(base64Decode("+/+/"), (Bytes{0xfb, 0xff, 0xbf}));
}
