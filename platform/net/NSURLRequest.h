#pragma once
// URL requests, responses and errors as values. Any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

enum class NSURLRequestCachePolicy {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
};

struct NSURLRequest {
    std::string url;
    std::string httpMethod = "GET";
    std::map<std::string, std::string> headers;
    std::string body;
    NSURLRequestCachePolicy cachePolicy = NSURLRequestCachePolicy::UseProtocolCachePolicy;
    // Seconds; 0 or less means the platform's default (60 s).
    double timeoutInterval = 60;
    // Bytes of body (as received, after any content decoding) the load may
    // take in; a larger answer ends it with NSURLErrorDataLengthExceedsMaximum
    // as soon as its Content-Length or its bytes pass this. 0 means the
    // platform's default.
    uint64_t maximumBodySize = kDefaultMaximumBodySize;

    // Far above anything the app asks for without saying (a page and its
    // scripts, a service's reply, a street-level still), and low enough that a
    // broken or hostile server can take no more than this from memory per load.
    static constexpr uint64_t kDefaultMaximumBodySize = 16 * 1024 * 1024;

    static NSURLRequest requestWithURL(std::string url) {
        NSURLRequest r;
        r.url = std::move(url);
        return r;
    }
};

struct NSHTTPURLResponse {
    std::string url;
    int statusCode = 0;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string mimeType;
    std::string textEncodingName;
};

struct NSError {
    std::string domain;  // "NSURLErrorDomain" for loading errors
    long code = 0;  // NSURLError codes: -1001 timed out, -1003 host not found, -1004 cannot connect, -1012
                    // login refused, ...
    std::string localizedDescription;
    std::string failingURL;
};
