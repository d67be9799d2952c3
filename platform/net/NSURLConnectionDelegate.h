#pragma once
// What a delegate-driven connection tells its delegate, on the main thread.
// A load ends with exactly one of didFinishLoading and didFailWithError,
// unless it is cancelled, after which the delegate hears nothing more.

#include <string>

#include "platform/net/NSURLAuthenticationChallenge.h"
#include "platform/net/NSURLRequest.h"

class NSURLConnection;

class NSURLConnectionDelegate {
public:
    virtual ~NSURLConnectionDelegate() = default;

    virtual void didReceiveResponse(NSURLConnection& /*connection*/, const NSHTTPURLResponse& /*response*/) {}
    virtual void didReceiveData(NSURLConnection& /*connection*/, const std::string& /*data*/) {}
    virtual void didFinishLoading(NSURLConnection& /*connection*/) {}
    virtual void didFailWithError(NSURLConnection& /*connection*/, const NSError& /*error*/) {}

    // The server asked for a login. The delegate answers by putting a
    // credential for the challenge's space into the shared credential
    // storage; when it returns, the request is sent again with the storage's
    // default credential for the space (once per connection), and when there
    // is none the server's 401 answer is delivered as the response.
    virtual void didReceiveAuthenticationChallenge(NSURLConnection& /*connection*/,
                                                   const NSURLAuthenticationChallenge& /*challenge*/) {}
    // false: stored credentials are neither proposed nor used for this connection.
    virtual bool connectionShouldUseCredentialStorage(NSURLConnection& /*connection*/) { return true; }
};
