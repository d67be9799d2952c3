// Feeds arbitrary text to the page's URL handling and to the bridge's host
// matching: the first line is a base address, the second a reference. Checks
// what must hold for any input: nothing throws or crashes, a reference with
// a scheme resolves to itself, splitting and composing gives the text back,
// percent-decoding never grows a text, and hosts come out lower-cased
// without their final dot.

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/web/LXBridgeHosts.h"
#include "fuzz/FuzzCheck.h"
#include "platform/settings/Settings.h"
#include "platform/web/WebURL.h"

namespace {

bool hasUpper(std::string_view text) {
    for (char c : text) {
        if (std::isupper(static_cast<unsigned char>(c))) {
            return true;
        }
    }
    return false;
}

void checkURL(std::string_view url) {
    WebURL::Parts parts = WebURL::split(url);
    check(WebURL::compose(parts) == url, "split and compose give the text back");
    check(!hasUpper(WebURL::scheme(url)), "schemes are lower-cased");
    (void)WebURL::host(parts);
    (void)WebURL::port(parts);
    std::string redacted = WebURL::redacted(url);
    check(redacted.size() <= url.size(), "redaction never grows an address");
    check(WebURL::percentDecode(url).size() <= url.size(), "decoding never grows a text");

    std::string host = LXBridgeHosts::hostOf(url);
    check(!hasUpper(host), "bridge hosts are lower-cased");
    // The host in lower case less one final dot: "example.com.." stays a different (invalid) host.
    if (parts.hasAuthority) {
        std::string written = WebURL::host(parts);
        for (char& c : written) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        check(host == written || host + "." == written, "bridge hosts drop one final dot");
    } else {
        check(host.empty(), "only an authority has a host");
    }
    if (LXBridgeHosts::isMakersAddress(url)) {
        std::string scheme = WebURL::scheme(url);
        check(scheme == "http" || scheme == "https", "the maker's addresses are web addresses");
        check(!host.empty(), "the maker's addresses have a host");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    static const bool hosts = [] {
        Settings::shared().set("hosts.page", "https://Pages.Example.com/api");
        Settings::shared().set("hosts.pageDomain", "example.com");
        return true;
    }();
    (void)hosts;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t newline = text.find('\n');
    std::string_view base = text.substr(0, newline);
    std::string_view reference =
        newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    checkURL(base);
    checkURL(reference);
    std::string resolved = WebURL::resolve(base, reference);
    if (!WebURL::scheme(reference).empty()) {
        check(resolved == reference, "a reference with a scheme resolves to itself");
    }
    checkURL(resolved);
    return 0;
}
