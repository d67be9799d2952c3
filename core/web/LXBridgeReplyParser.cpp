#include "core/web/LXBridgeReplyParser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "platform/foundation/HexDigit.h"
#include "platform/foundation/UTF8.h"
#include "platform/json/JSONNesting.h"

namespace {

// hexDigitValue of every byte, looked up rather than worked out.
struct HexDigitTable {
    signed char value[256];
    constexpr HexDigitTable() : value() {
        for (int c = 0; c < 256; ++c) {
            value[c] = static_cast<signed char>(hexDigitValue(static_cast<char>(c)));
        }
    }
};
constexpr HexDigitTable kHexDigits;

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (true) {
        size_t found = text.find(from, start);
        if (found == std::string_view::npos) {
            out.append(text.substr(start));
            return out;
        }
        out.append(text.substr(start, found - start));
        out.append(to);
        start = found + from.size();
    }
}

// The first `count` of pathComponents(text), as views into `text` (a lone
// "/" as the slash it stands for), without copying the rest of a long address.
std::vector<std::string_view> leadingPathComponents(std::string_view text, size_t count) {
    std::vector<std::string_view> parts;
    if (text.empty()) {
        return parts;
    }
    if (text.front() == '/') {
        parts.push_back(text.substr(0, 1));
    }
    size_t start = 0;
    while (start < text.size() && parts.size() < count) {
        size_t slash = text.find('/', start);
        size_t end = slash == std::string_view::npos ? text.size() : slash;
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    if (parts.size() < count && text.size() > 1 && text.back() == '/') {
        parts.push_back(text.substr(text.size() - 1));
    }
    return parts;
}

// Whether a JSON parse of `text` is bound to fail on a closing quote the page
// meant as part of a slash-quote: a string ends and something other than
// what may follow a string comes next. Strings are found the way a JSON
// reader finds them, so the answer is never yes for text that would parse.
bool stringEndsBeforeText(std::string_view text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* at = begin;
    while (at < end) {
        const char* open = static_cast<const char*>(std::memchr(at, '"', static_cast<size_t>(end - at)));
        if (!open) {
            return false;
        }
        // The closing quote: the next one not escaped by an odd run of backslashes.
        const char* close = open;
        for (;;) {
            close =
                static_cast<const char*>(std::memchr(close + 1, '"', static_cast<size_t>(end - close - 1)));
            if (!close) {
                return false;
            }
            size_t backslashes = 0;
            for (const char* b = close - 1; b > open && *b == '\\'; --b) {
                ++backslashes;
            }
            if (backslashes % 2 == 0) {
                break;
            }
        }
        at = close + 1;
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) {
            ++at;
        }
        if (at < end && *at != ',' && *at != ':' && *at != ']' && *at != '}') {
            return true;
        }
    }
    return false;
}

void repairSlashQuotes(std::string& text) {
    // Both forms turn one "/" into a backslash in place ("=/\"" and "/\">"),
    // so the repair is one pass from slash to slash.
    for (size_t slash = text.find('/'); slash != std::string::npos; slash = text.find('/', slash + 1)) {
        const std::string_view after = std::string_view(text).substr(slash + 1);
        const bool quotedValue = slash > 0 && text[slash - 1] == '=' && after.starts_with('"');
        if (quotedValue || after.starts_with("\">")) {
            text[slash] = '\\';
        }
    }
}

// A directions reply parsed as it stands; none when it fails, or when the
// page slash-quoted it, as it then can't parse: that one is repaired first
// instead of parsed twice.
std::optional<nlohmann::json> parseUnlessSlashQuoted(std::string_view text) {
    if (stringEndsBeforeText(text)) {
        return std::nullopt;
    }
    return LXBridgeReplyParser::parseJSONContainer(text);
}

}  // namespace

LXBridgeReplyParser::Reply LXBridgeReplyParser::parse(std::string_view urlText) {
    Reply reply;
    if (!startsWithIgnoringCase(urlText, kScheme)) {
        return reply;
    }
    // The scheme is removed where it stands in lower case: usually only in front.
    const size_t inside = urlText.find(kScheme, 1);
    if (inside == std::string_view::npos) {
        reply.command = urlText.starts_with(kScheme) ? urlText.substr(kScheme.size()) : urlText;
    } else {
        reply.madeCommand = std::make_shared<const std::string>(replaceAll(urlText, kScheme, ""));
        reply.command = *reply.madeCommand;
    }
    const std::string_view command = reply.command;
    if (command.starts_with("load_complete")) {
        reply.kind = Reply::Kind::LoadComplete;
        return reply;
    }
    if (!command.starts_with("runBlock")) {
        reply.kind = Reply::Kind::Unknown;
        return reply;
    }
    reply.kind = Reply::Kind::RunBlock;
    std::vector<std::string_view> parts = leadingPathComponents(command, 4);
    reply.blockCode = parts.size() > 1 ? parts[1] : "";
    reply.status = parts.size() > 2 ? parts[2] : "ERROR";
    reply.payload = parts.size() > 3 ? parts[3] : "";
    reply.success = reply.status == "SUCCESS";
    return reply;
}

std::vector<std::string> LXBridgeReplyParser::pathComponents(std::string_view text) {
    std::vector<std::string> parts;
    if (text.empty()) {
        return parts;
    }
    if (text.front() == '/') {
        parts.emplace_back("/");
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t slash = text.find('/', start);
        size_t end = slash == std::string_view::npos ? text.size() : slash;
        if (end > start) {
            parts.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    if (text.size() > 1 && text.back() == '/') {
        parts.emplace_back("/");
    }
    return parts;
}

std::optional<std::string> LXBridgeReplyParser::removePercentEncoding(std::string_view text) {
    // An escape makes three bytes one: the result fits the text's length, so
    // it is written in one pass into a buffer sized once. A page's JSON has
    // an escape every few bytes, so the pass goes a byte at a time rather
    // than from escape to escape.
    std::string out(text.size(), '\0');
    char* to = out.data();
    const char* from = text.data();
    const char* const end = from + text.size();
    while (from < end) {
        if (*from != '%') {
            *to++ = *from++;
            continue;
        }
        if (end - from < 3) {
            return std::nullopt;
        }
        const int high = kHexDigits.value[static_cast<unsigned char>(from[1])];
        const int low = kHexDigits.value[static_cast<unsigned char>(from[2])];
        if ((high | low) < 0) {
            return std::nullopt;
        }
        *to++ = static_cast<char>(high << 4 | low);
        from += 3;
    }
    out.resize(static_cast<size_t>(to - out.data()));
    if (!isValidUTF8(out)) {
        return std::nullopt;
    }
    return out;
}

std::optional<nlohmann::json> LXBridgeReplyParser::parseJSONContainer(std::string_view text) {
    nlohmann::json parsed = parseBoundedJSON(text);
    if (!(parsed.is_array() || parsed.is_object())) {
        return std::nullopt;
    }
    return parsed;
}

std::string LXBridgeReplyParser::repairDirectionsText(std::string_view text) {
    std::string out(text);
    repairSlashQuotes(out);
    return out;
}

std::optional<nlohmann::json> LXBridgeReplyParser::parseDirections(std::string_view text) {
    if (auto parsed = parseUnlessSlashQuoted(text)) {
        return parsed;
    }
    return parseJSONContainer(repairDirectionsText(text));
}

std::optional<nlohmann::json> LXBridgeReplyParser::parseDirectionsInPlace(std::string& text) {
    if (auto parsed = parseUnlessSlashQuoted(text)) {
        return parsed;
    }
    repairSlashQuotes(text);
    return parseJSONContainer(text);
}
