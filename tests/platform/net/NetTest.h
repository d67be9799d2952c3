#pragma once
// Fixture for URL loading tests: a loopback server, no host mappings, and
// helpers that load through the completion form and a delegate that writes
// down what it hears.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/net/HostMap.h"
#include "platform/net/NSURLCache.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLCredentialStorage.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/WayfelTest.h"

struct Outcome {
    int calls = 0;
    bool onMainThread = false;
    std::optional<NSHTTPURLResponse> response;
    std::string data;
    std::optional<NSError> error;
    long errorCode() const { return error ? error->code : 0; }
};

class RecordingDelegate : public NSURLConnectionDelegate {
public:
    std::vector<std::string> events;
    std::vector<NSURLAuthenticationChallenge> challenges;
    std::optional<NSURLCredential> answer;  // stored for the challenge's space when set
    bool useStorage = true;
    std::function<void(NSURLConnection&)> onResponse;

    void didReceiveResponse(NSURLConnection& connection, const NSHTTPURLResponse& response) override {
        events.push_back(fmt::format("response {}", response.statusCode));
        if (onResponse) {
            onResponse(connection);
        }
    }
    void didReceiveData(NSURLConnection&, const std::string& data) override {
        events.push_back("data " + data);
    }
    void didFinishLoading(NSURLConnection&) override { events.push_back("finish"); }
    void didFailWithError(NSURLConnection&, const NSError& error) override {
        events.push_back(fmt::format("fail {}", error.code));
    }
    void didReceiveAuthenticationChallenge(NSURLConnection&,
                                           const NSURLAuthenticationChallenge& challenge) override {
        events.push_back(fmt::format("challenge {}", challenge.previousFailureCount));
        challenges.push_back(challenge);
        if (answer) {
            NSURLCredentialStorage::sharedCredentialStorage().setCredential(*answer,
                                                                            challenge.protectionSpace);
        }
    }
    bool connectionShouldUseCredentialStorage(NSURLConnection&) override { return useStorage; }
};

class NetTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        HostMap::shared().reset();
        NSURLCache::setSharedURLCache(nullptr);
    }
    void TearDown() override {
        m_server.release();
        WayfelTest::TearDown();
        m_server.stop();
        HostMap::shared().reset();
        NSURLCache::setSharedURLCache(nullptr);
    }

    // Starts a completion-form load; the outcome fills in when the loop runs.
    std::shared_ptr<Outcome> send(const NSURLRequest& request,
                                  std::shared_ptr<NSURLConnection>* connection = nullptr) {
        auto outcome = std::make_shared<Outcome>();
        auto started = NSURLConnection::sendAsynchronousRequest(
            request, [outcome](const std::optional<NSHTTPURLResponse>& response, const std::string& data,
                               const std::optional<NSError>& error) {
                ++outcome->calls;
                outcome->onMainThread = RunLoop::main().isMainThread();
                outcome->response = response;
                outcome->data = data;
                outcome->error = error;
            });
        if (connection) {
            *connection = started;
        }
        return outcome;
    }
    Outcome fetch(const NSURLRequest& request) {
        auto outcome = send(request);
        loop().runUntilIdle();
        return *outcome;
    }
    Outcome fetch(const std::string& url) { return fetch(NSURLRequest::requestWithURL(url)); }

    LoopbackServer m_server;
};
