#pragma once
// URL text as a page sees it: split into its parts and resolve a reference
// against the page's address (RFC 3986, section 5). The text is never
// normalised or unescaped: a reference that has a scheme comes back exactly
// as written. Pure functions, any thread.

#include <string>
#include <string_view>

class WebURL {
public:
    struct Parts {
        std::string scheme;  // without ':', as written
        bool hasAuthority = false;
        std::string authority;  // user info, host and port
        std::string path;
        bool hasQuery = false;
        std::string query;  // without '?'
        bool hasFragment = false;
        std::string fragment;  // without '#'
    };

    static Parts split(std::string_view url);
    static std::string compose(const Parts& parts);

    // The scheme in lower case, "" for a relative reference.
    static std::string scheme(std::string_view url);
    // `reference` resolved against `base`; a reference with a scheme is returned unchanged.
    static std::string resolve(std::string_view base, std::string_view reference);

    // The host of an authority ("user@host:8080" -> "host", "[::1]:80" -> "[::1]") and its port text.
    static std::string host(const Parts& parts);
    static std::string port(const Parts& parts);

    // The address without user info, query and fragment, for log lines: a query may carry a key.
    static std::string redacted(std::string_view url);

    // Percent escapes decoded byte by byte ("%2F" -> "/"); a '+' stays a '+'.
    static std::string percentDecode(std::string_view text);

private:
    static std::string removeDotSegments(std::string_view path);
};
