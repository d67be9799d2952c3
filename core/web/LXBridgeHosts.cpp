#include "core/web/LXBridgeHosts.h"

#include <algorithm>
#include <cctype>

#include "core/ui/NSString_LX_URLEncoding.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "platform/web/WebURL.h"

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trimmed(std::string_view text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        return {};
    }
    size_t end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(start, end - start + 1));
}

bool isWebScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

bool isInDomain(const std::string& host, const std::string& domain) {
    if (host.empty() || domain.empty()) {
        return false;
    }
    return host == domain || (host.size() > domain.size() && host.ends_with("." + domain));
}

}  // namespace

std::string LXBridgeHosts::hostOf(std::string_view url) {
    WebURL::Parts parts = WebURL::split(url);
    if (!parts.hasAuthority) {
        return {};
    }
    std::string host = lower(WebURL::host(parts));
    if (!host.empty() && host.back() == '.') {
        host.pop_back();
    }
    return host;
}

std::optional<std::string> LXBridgeHosts::pageBase() {
    auto configured = Settings::shared().require("hosts.page", "the hosted page (searches, directions)");
    if (!configured) {
        return std::nullopt;
    }
    std::string base = trimmed(*configured);
    if (base.find("://") == std::string::npos) {
        base = "https://" + base;
    }
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    if (!isWebScheme(WebURL::scheme(base)) || hostOf(base).empty()) {
        LXLog("hosts.page is not an http or https address: {}", *configured);
        return std::nullopt;
    }
    return base;
}

std::string LXBridgeHosts::pageHost() {
    auto base = pageBase();
    return base ? hostOf(*base) : std::string();
}

std::string LXBridgeHosts::pageDomain() {
    std::string domain = lower(trimmed(Settings::shared().valueOr("hosts.pageDomain", "")));
    while (!domain.empty() && (domain.front() == '.' || domain.back() == '.')) {
        domain.erase(domain.front() == '.' ? domain.begin() : domain.end() - 1);
    }
    return domain.empty() ? pageHost() : domain;
}

std::optional<std::string> LXBridgeHosts::pageAddress(std::string_view countryCode,
                                                      std::string_view browserKey) {
    auto base = pageBase();
    if (!base) {
        return std::nullopt;
    }
    return *base + "/" + kPageFileName + "?region=" + urlEncodeUsingEncoding(countryCode) +
           "&key=" + urlEncodeUsingEncoding(browserKey);
}

bool LXBridgeHosts::isMakersAddress(std::string_view url) {
    if (!isWebScheme(WebURL::scheme(url))) {
        return false;
    }
    std::string host = hostOf(url);
    return isInDomain(host, pageDomain()) || (!host.empty() && host == pageHost());
}
