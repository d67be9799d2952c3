#pragma once
// Where a login applies: one realm of one server, reached by one scheme on one
// port. Credentials are kept per protection space and are offered only to a
// server whose space matches in every field. A value; any thread.

#include <compare>
#include <string>

inline constexpr const char* kNSURLAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";

struct NSURLProtectionSpace {
    std::string host;      // lower-cased
    int port = 0;          // the URL's port, or its scheme's default
    std::string protocol;  // "http" or "https"
    std::string realm;
    std::string authenticationMethod = kNSURLAuthenticationMethodHTTPBasic;

    auto operator<=>(const NSURLProtectionSpace&) const = default;
};
