// Feeds arbitrary bytes to the bridge as the address of a page navigation and
// as text that the bridge writes into JavaScript, and checks what must hold
// for any input: nothing throws or crashes, an answer's parts are single path
// components, a decoded payload is valid UTF-8 and escapes back to itself,
// directions are parsed before they are repaired, and any text written as a
// JavaScript string literal reads back as that text and ends where it should.

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/web/LXBridgeReplyParser.h"
#include "core/web/LXBridgeScripts.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/UTF8.h"

namespace {

using Kind = LXBridgeReplyParser::Reply::Kind;
using Quote = LXBridgeScripts::Quote;

bool isComponent(std::string_view part) {
    return part == "/" || part.find('/') == std::string_view::npos;
}

void appendUTF8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Reads the literal as a JavaScript engine would; nullopt when it does not
// close exactly at the end or holds a raw line terminator.
std::optional<std::string> readLiteral(std::string_view literal) {
    if (literal.size() < 2 || literal.front() != literal.back()) {
        return std::nullopt;
    }
    const char quote = literal.front();
    std::string value;
    for (size_t i = 1; i < literal.size(); ++i) {
        char c = literal[i];
        if (c == quote) {
            return i + 1 == literal.size() ? std::optional<std::string>(value) : std::nullopt;
        }
        if (c == '\n' || c == '\r' || literal.substr(i, 3) == "\u2028" || literal.substr(i, 3) == "\u2029") {
            return std::nullopt;
        }
        if (c != '\\') {
            value.push_back(c);
            continue;
        }
        if (++i >= literal.size()) {
            return std::nullopt;
        }
        switch (literal[i]) {
            case 'b':
                value += '\b';
                break;
            case 't':
                value += '\t';
                break;
            case 'n':
                value += '\n';
                break;
            case 'v':
                value += '\v';
                break;
            case 'f':
                value += '\f';
                break;
            case 'r':
                value += '\r';
                break;
            case 'u': {
                if (i + 4 >= literal.size()) {
                    return std::nullopt;
                }
                appendUTF8(value, static_cast<uint32_t>(std::strtoul(
                                      std::string(literal.substr(i + 1, 4)).c_str(), nullptr, 16)));
                i += 4;
                break;
            }
            default:
                value += literal[i];
        }
    }
    return std::nullopt;
}

void checkReply(std::string_view url) {
    auto reply = LXBridgeReplyParser::parse(url);
    bool ours = url.size() >= 10;
    for (size_t i = 0; ours && i < 10; ++i) {
        ours = std::tolower(static_cast<unsigned char>(url[i])) == "wayfel+://"[i];
    }
    check((reply.kind != Kind::NotAReply) == ours, "only our scheme is a reply");
    if (reply.kind != Kind::RunBlock) {
        return;
    }
    check(isComponent(reply.blockCode) && isComponent(reply.status) && isComponent(reply.payload),
          "answer parts are single components");
    check(reply.success == (reply.status == "SUCCESS"), "success means SUCCESS exactly");
    auto decoded = LXBridgeReplyParser::removePercentEncoding(reply.payload);
    if (decoded) {
        check(isValidUTF8(*decoded), "decoded payloads are UTF-8");
        check(LXBridgeReplyParser::removePercentEncoding(urlEncodeUsingEncoding(*decoded)) == decoded,
              "payloads escape back to themselves");
    }
}

void checkPayload(std::string_view text) {
    auto plain = LXBridgeReplyParser::parseJSONContainer(text);
    auto directions = LXBridgeReplyParser::parseDirections(text);
    check(!plain || (plain->is_array() || plain->is_object()), "payloads are containers");
    if (plain) {
        check(directions && *directions == *plain, "valid directions are never repaired");
    }
    std::string repaired = LXBridgeReplyParser::repairDirectionsText(text);
    check(repaired.size() == text.size(), "the repair swaps characters one for one");
    std::string owned(text);
    check(LXBridgeReplyParser::parseDirectionsInPlace(owned) == directions,
          "a reply repaired where it stands reads as one repaired in a copy");
}

void checkLiteral(std::string_view text) {
    // Malformed UTF-8 is replaced, so compare against valid input only.
    bool valid = isValidUTF8(text);
    for (Quote quote : {Quote::Double, Quote::Single}) {
        std::string literal = LXBridgeScripts::stringLiteral(text, quote);
        auto read = readLiteral(literal);
        check(read.has_value(), "a literal closes exactly at its end");
        check(isValidUTF8(literal), "a literal is UTF-8");
        if (valid) {
            check(*read == text, "a literal reads back as its text");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return allowNestedInputs(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    checkReply(text);
    checkPayload(text);
    checkLiteral(text);
    return 0;
}
