#include "core/web/LXBridgeReplyParser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "platform/foundation/HexDigit.h"
#include "platform/foundation/UTF8.h"
#include "platform/json/JSONNesting.h"

namespace {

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

// The first `count` of pathComponents(text), as views into `text` (or of a
// lone "/"), without copying the rest of a long address.
std::vector<std::string_view> leadingPathComponents(std::string_view text, size_t count) {
    static constexpr std::string_view kSlash = "/";
    std::vector<std::string_view> parts;
    if (text.empty()) {
        return parts;
    }
    if (text.front() == '/') {
        parts.push_back(kSlash);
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
        parts.push_back(kSlash);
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

}  // namespace

LXBridgeReplyParser::Reply LXBridgeReplyParser::parse(std::string_view urlText) {
    Reply reply;
    if (!startsWithIgnoringCase(urlText, kScheme)) {
        return reply;
    }
    reply.command = replaceAll(urlText, kScheme, "");
    std::string_view command = reply.command;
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
    std::string out;
    out.reserve(text.size());
    // The text between escapes is copied a run at a time.
    size_t at = 0;
    while (at < text.size()) {
        const size_t escape = text.find('%', at);
        if (escape == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, escape - at));
        if (text.size() - escape < 3) {
            return std::nullopt;
        }
        const int high = hexDigitValue(text[escape + 1]);
        const int low = hexDigitValue(text[escape + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(high * 16 + low));
        at = escape + 3;
    }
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
    // Both forms turn one "/" into a backslash in place ("=/\"" and "/\">"),
    // so the repair is one pass from slash to slash.
    std::string out(text);
    for (size_t slash = out.find('/'); slash != std::string::npos; slash = out.find('/', slash + 1)) {
        const std::string_view after = std::string_view(out).substr(slash + 1);
        const bool quotedValue = slash > 0 && out[slash - 1] == '=' && after.starts_with('"');
        if (quotedValue || after.starts_with("\">")) {
            out[slash] = '\\';
        }
    }
    return out;
}

std::optional<nlohmann::json> LXBridgeReplyParser::parseDirections(std::string_view text) {
    // A reply the page slash-quoted can't parse as it stands: repair it first
    // instead of parsing twice. Anything else is parsed as it stands first.
    if (!stringEndsBeforeText(text)) {
        if (auto parsed = parseJSONContainer(text)) {
            return parsed;
        }
    }
    return parseJSONContainer(repairDirectionsText(text));
}
