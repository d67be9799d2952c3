#pragma once
// Reading a response's header fields as a server sends them: the lines, the
// Content-Type's media type and charset, and the realm of a Basic login
// request in WWW-Authenticate. Outside text: nothing here trusts its shape.
// Pure functions, any thread.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class HTTPHeaders {
public:
    HTTPHeaders() = delete;

    // In the order received; names lower-cased, values without surrounding white space.
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // One received line. A status line ("HTTP/...") starts a fresh list, so
    // after redirects and "100 Continue" the last response's fields remain; a
    // line without a name is ignored.
    static void addLine(std::string_view line, Fields& fields);
    // By name, a repeated field folded into one comma-separated list.
    static std::map<std::string, std::string> folded(const Fields& fields);

    struct ContentType {
        std::string mimeType;  // lower-cased
        std::string charset;   // lower-cased, without quotes; "" when not given
    };
    static ContentType contentType(std::string_view value);

    // The realm of a Basic challenge among the WWW-Authenticate fields ("" when
    // it names none); nullopt when the server asks for no Basic login.
    static std::optional<std::string> basicRealm(const Fields& fields);
};
