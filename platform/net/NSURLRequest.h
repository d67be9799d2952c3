#pragma once
// URL requests, responses and errors as values. Any thread.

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
