#include "core/web/LXBridgeReplyParser.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/HexDigit.h"
#include "platform/foundation/UTF8.h"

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

// Whether arrays and objects nest deeper than `limit`, counting only brackets outside strings.
bool nestsDeeperThan(std::string_view text, size_t limit) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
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
    std::vector<std::string> parts = pathComponents(command);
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
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (text.size() - i < 3) {
            return std::nullopt;
        }
        int high = hexDigitValue(text[i + 1]);
        int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    if (!isValidUTF8(out)) {
        return std::nullopt;
    }
    return out;
}

std::optional<nlohmann::json> LXBridgeReplyParser::parseJSONContainer(std::string_view text) {
    if (nestsDeeperThan(text, kMaxNesting)) {
        return std::nullopt;
    }
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !(parsed.is_array() || parsed.is_object())) {
        return std::nullopt;
    }
    return parsed;
}

std::string LXBridgeReplyParser::repairDirectionsText(std::string_view text) {
    return replaceAll(replaceAll(text, "=/\"", "=\\\""), "/\">", "\\\">");
}

std::optional<nlohmann::json> LXBridgeReplyParser::parseDirections(std::string_view text) {
    if (auto parsed = parseJSONContainer(text)) {
        return parsed;
    }
    return parseJSONContainer(repairDirectionsText(text));
}
