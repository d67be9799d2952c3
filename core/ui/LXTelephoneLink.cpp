#include "core/ui/LXTelephoneLink.h"

#include <algorithm>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isKept(char c) {
    switch (c) {
        case '+':
        case '*':
        case '#':
        case '-':
        case '.':
        case '(':
        case ')':
        case ' ':
            return true;
        default:
            return isDigit(c);
    }
}

}  // namespace

std::string dialableTelephoneNumber(std::string_view number) {
    std::string kept;
    for (char c : number) {
        if (isKept(c)) {
            kept += c;
        }
    }
    if (std::none_of(kept.begin(), kept.end(), isDigit)) {
        return "";
    }
    return kept;
}

std::optional<std::string> urlForDialTel(std::string_view number) {
    const std::string kept = dialableTelephoneNumber(number);
    if (kept.empty()) {
        return std::nullopt;
    }
    std::string url = "tel:";
    for (char c : kept) {
        if (c == '#') {
            url += "%23";
        } else if (c == ' ') {
            url += "%20";
        } else {
            url += c;
        }
    }
    return url;
}
