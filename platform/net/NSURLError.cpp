/*
 * Turns a loading error code into an NSError of kNSURLErrorDomain, taking its description from a
 * fixed table and carrying the failing URL along.
 */
#include "platform/net/NSURLError.h"

namespace {

// The switch covers every NSURLErrorCode except NSURLErrorUnknown; that code and any other number
// get "unknown error".
const char* descriptionFor(long code) {
    switch (code) {
        case NSURLErrorCancelled:
            return "cancelled";
        case NSURLErrorBadURL:
            return "bad URL";
        case NSURLErrorTimedOut:
            return "The request timed out.";
        case NSURLErrorUnsupportedURL:
            return "unsupported URL";
        case NSURLErrorCannotFindHost:
            return "A server with the specified hostname could not be found.";
        case NSURLErrorCannotConnectToHost:
            return "Could not connect to the server.";
        case NSURLErrorNetworkConnectionLost:
            return "The network connection was lost.";
        case NSURLErrorHTTPTooManyRedirects:
            return "too many HTTP redirects";
        case NSURLErrorResourceUnavailable:
            return "resource unavailable";
        case NSURLErrorBadServerResponse:
            return "bad server response";
        case NSURLErrorUserCancelledAuthentication:
            // Unlike the other entries, this description quotes the error's own domain and code.
            return "The operation couldn\u2019t be completed. (NSURLErrorDomain error -1012.)";
        case NSURLErrorDataLengthExceedsMaximum:
            return "resource exceeds maximum size";
        case NSURLErrorSecureConnectionFailed:
            return "An SSL error has occurred and a secure connection to the server cannot be made.";
        case NSURLErrorServerCertificateUntrusted:
            return "The certificate for this server is invalid.";
        default:
            return "unknown error";
    }
}

}  // namespace

NSError NSURLErrorMake(long code, const std::string& failingURL) {
    // Any long is accepted, and the code is stored as given even when the table has no text for
    // it.
    return NSError{kNSURLErrorDomain, code, descriptionFor(code), failingURL};
}
