#pragma once
// A server's request for a login, as URL loading hands it to a connection's
// delegate. A value; any thread.

#include <optional>

#include "platform/net/NSURLCredential.h"
#include "platform/net/NSURLProtectionSpace.h"
#include "platform/net/NSURLRequest.h"

struct NSURLAuthenticationChallenge {
    NSURLProtectionSpace protectionSpace;
    // The stored default credential for the space, when storage may be used.
    std::optional<NSURLCredential> proposedCredential;
    // 0 for the first challenge; 1 after a stored credential was refused.
    long previousFailureCount = 0;
    // The server's 401 answer.
    NSHTTPURLResponse failureResponse;
};
