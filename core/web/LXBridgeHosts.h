#pragma once
// Where the hosted page lives and which addresses belong to its maker, from
// the settings "hosts.page" (the page's host as a base URL; https when a bare
// host name is given) and "hosts.pageDomain" (the maker's domain; the page's
// own host when unset). Hosts compare without regard to case or a final dot.
// Callable from any thread.

#include <optional>
#include <string>
#include <string_view>

class LXBridgeHosts {
public:
    LXBridgeHosts() = delete;

    static constexpr const char* kPageFileName = "javscriptapi2.html";

    // "hosts.page" without a final slash; nullopt (with one log line) when it
    // is missing or not an http or https address.
    static std::optional<std::string> pageBase();
    // The page's host name; "" without a page base.
    static std::string pageHost();
    static std::string pageDomain();
    // The page for a country: "<base>/javscriptapi2.html?region=CC&key=KEY", the values percent-escaped.
    static std::optional<std::string> pageAddress(std::string_view countryCode, std::string_view browserKey);

    // An http or https address on the maker's domain (itself or a subdomain) or on the page's host.
    static bool isMakersAddress(std::string_view url);
    // The host of an address, lower-cased and without a final dot; "" when it has none.
    static std::string hostOf(std::string_view url);
};
