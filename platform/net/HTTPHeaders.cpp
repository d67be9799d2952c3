#include "platform/net/HTTPHeaders.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(std::string_view text, const char* space = " \t") {
    size_t begin = text.find_first_not_of(space);
    if (begin == std::string_view::npos) {
        return {};
    }
    size_t end = text.find_last_not_of(space);
    return std::string(text.substr(begin, end - begin + 1));
}

std::string unquoted(std::string_view value) {
    std::string text = trimmed(value);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

}  // namespace

void HTTPHeaders::addLine(std::string_view line, Fields& fields) {
    if (line.rfind("HTTP/", 0) == 0) {
        fields.clear();
        return;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return;
    }
    // A name of white space only (" : x", a stray "\r: x") is no name.
    std::string name = lowered(trimmed(line.substr(0, colon), " \t\r\n"));
    if (!name.empty()) {
        fields.emplace_back(std::move(name), trimmed(line.substr(colon + 1), " \t\r\n"));
    }
}

std::map<std::string, std::string> HTTPHeaders::folded(const Fields& fields) {
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : fields) {
        auto [it, inserted] = out.emplace(name, value);
        if (!inserted) {
            it->second += ", " + value;
        }
    }
    return out;
}

HTTPHeaders::ContentType HTTPHeaders::contentType(std::string_view type) {
    ContentType out;
    size_t semicolon = type.find(';');
    out.mimeType = lowered(trimmed(type.substr(0, semicolon)));
    while (semicolon != std::string_view::npos) {
        size_t next = type.find(';', semicolon + 1);
        std::string parameter =
            trimmed(type.substr(semicolon + 1, next == std::string_view::npos ? next : next - semicolon - 1));
        size_t equals = parameter.find('=');
        if (equals != std::string::npos && lowered(trimmed(parameter.substr(0, equals))) == "charset") {
            out.charset = lowered(unquoted(std::string_view(parameter).substr(equals + 1)));
        }
        semicolon = next;
    }
    return out;
}

std::optional<std::string> HTTPHeaders::basicRealm(const Fields& fields) {
    for (const auto& [name, value] : fields) {
        if (name != "www-authenticate") {
            continue;
        }
        std::string lower = lowered(value);
        size_t at = 0;
        while ((at = lower.find("basic", at)) != std::string::npos) {
            bool starts = at == 0 || lower[at - 1] == ' ' || lower[at - 1] == ',';
            size_t after = at + 5;
            bool ends = after == lower.size() || lower[after] == ' ';
            if (!starts || !ends) {
                at = after;
                continue;
            }
            size_t realm = after;
            while ((realm = lower.find("realm", realm)) != std::string::npos && lower[realm - 1] != ' ' &&
                   lower[realm - 1] != ',') {
                realm += 5;
            }
            if (realm == std::string::npos) {
                return std::string();
            }
            size_t equals = lower.find_first_not_of(' ', realm + 5);
            if (equals == std::string::npos || lower[equals] != '=') {
                return std::string();
            }
            size_t start = lower.find_first_not_of(' ', equals + 1);
            if (start == std::string::npos) {
                return std::string();
            }
            std::string out;
            if (value[start] == '"') {
                for (size_t i = start + 1; i < value.size() && value[i] != '"'; ++i) {
                    if (value[i] == '\\' && i + 1 < value.size()) {
                        ++i;
                    }
                    out += value[i];
                }
            } else {
                size_t end = value.find_first_of(", ", start);
                out = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
            }
            return out;
        }
    }
    return std::nullopt;
}
