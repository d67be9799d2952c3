#include "platform/web/WebURL.h"

#include <cctype>
#include <vector>

#include "platform/foundation/HexDigit.h"

namespace {

bool isSchemeStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

}  // namespace

WebURL::Parts WebURL::split(std::string_view url) {
    Parts parts;
    std::string_view rest = url;
    size_t colon = rest.find_first_of(":/?#");
    if (colon != std::string_view::npos && colon > 0 && rest[colon] == ':' && isSchemeStart(rest[0])) {
        bool valid = true;
        for (size_t i = 1; i < colon; ++i) {
            valid = valid && isSchemeChar(rest[i]);
        }
        if (valid) {
            parts.scheme = std::string(rest.substr(0, colon));
            rest.remove_prefix(colon + 1);
        }
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        size_t end = rest.find_first_of("/?#");
        parts.hasAuthority = true;
        parts.authority = std::string(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        parts.hasFragment = true;
        parts.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        parts.hasQuery = true;
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    parts.path = std::string(rest);
    return parts;
}

std::string WebURL::compose(const Parts& parts) {
    std::string out;
    if (!parts.scheme.empty()) {
        out += parts.scheme + ":";
    }
    if (parts.hasAuthority) {
        out += "//" + parts.authority;
    }
    out += parts.path;
    if (parts.hasQuery) {
        out += "?" + parts.query;
    }
    if (parts.hasFragment) {
        out += "#" + parts.fragment;
    }
    return out;
}

std::string WebURL::scheme(std::string_view url) {
    std::string s = split(url).scheme;
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

std::string WebURL::removeDotSegments(std::string_view path) {
    std::vector<std::string_view> output;
    bool absolute = !path.empty() && path[0] == '/';
    std::string_view rest = absolute ? path.substr(1) : path;
    bool trailingSlash = false;
    while (true) {
        size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        bool last = slash == std::string_view::npos;
        if (segment == ".") {
            trailingSlash = last;
        } else if (segment == "..") {
            if (!output.empty()) {
                output.pop_back();
            }
            trailingSlash = last;
        } else {
            output.push_back(segment);
            trailingSlash = false;
        }
        if (last) {
            break;
        }
        rest.remove_prefix(slash + 1);
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < output.size(); ++i) {
        if (i > 0) {
            out += '/';
        }
        out += output[i];
    }
    if (trailingSlash && !output.empty()) {
        out += '/';
    }
    return out;
}

std::string WebURL::resolve(std::string_view base, std::string_view reference) {
    Parts ref = split(reference);
    if (!ref.scheme.empty()) {
        return std::string(reference);
    }
    Parts b = split(base);
    Parts target;
    target.scheme = b.scheme;
    target.hasFragment = ref.hasFragment;
    target.fragment = ref.fragment;
    if (ref.hasAuthority) {
        target.hasAuthority = true;
        target.authority = ref.authority;
        target.path = removeDotSegments(ref.path);
        target.hasQuery = ref.hasQuery;
        target.query = ref.query;
        return compose(target);
    }
    target.hasAuthority = b.hasAuthority;
    target.authority = b.authority;
    if (ref.path.empty()) {
        target.path = b.path;
        target.hasQuery = ref.hasQuery || b.hasQuery;
        target.query = ref.hasQuery ? ref.query : b.query;
        return compose(target);
    }
    if (ref.path[0] == '/') {
        target.path = removeDotSegments(ref.path);
    } else if (b.hasAuthority && b.path.empty()) {
        target.path = removeDotSegments("/" + ref.path);
    } else {
        size_t slash = b.path.rfind('/');
        std::string merged = slash == std::string::npos ? ref.path : b.path.substr(0, slash + 1) + ref.path;
        target.path = removeDotSegments(merged);
    }
    target.hasQuery = ref.hasQuery;
    target.query = ref.query;
    return compose(target);
}

std::string WebURL::host(const Parts& parts) {
    std::string_view authority = parts.authority;
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        return std::string(
            authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1));
    }
    return std::string(authority.substr(0, authority.find(':')));
}

std::string WebURL::port(const Parts& parts) {
    std::string_view authority = parts.authority;
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    // Only what directly follows the host after a ':', so that host and port
    // never repeat a part: an unclosed "[fe80::1" is all host, no port.
    std::string_view rest = authority.substr(host(parts).size());
    if (rest.empty() || rest[0] != ':') {
        return {};
    }
    return std::string(rest.substr(1));
}

std::string WebURL::redacted(std::string_view url) {
    Parts parts = split(url);
    if (parts.hasAuthority) {
        std::string port = WebURL::port(parts);
        parts.authority = host(parts) + (port.empty() ? "" : ":" + port);
    }
    parts.hasQuery = false;
    parts.hasFragment = false;
    return compose(parts);
}

std::string WebURL::percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
            hexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}
