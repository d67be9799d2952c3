#pragma once
// A response kept by the URL cache: what the server answered and when it was
// stored (main run loop time). A value; any thread.

#include <string>

#include "platform/net/NSURLRequest.h"

struct NSCachedURLResponse {
    NSHTTPURLResponse response;
    std::string data;
    double storedAt = 0;
};
