#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/net/NSURLError.h"
#include "tests/platform/net/NetTest.h"

namespace {

const std::string kRealm = "Wayfel Pages";
const std::string kGoodLogin = "Basic ZGVmYXVsdDpzZWNyZXQ=";  // default:secret
const NSURLCredential kGood{"default", "secret", NSURLCredentialPersistence::Permanent};
const NSURLCredential kWrong{"default", "wrong", NSURLCredentialPersistence::Permanent};

// Serves "/private" (and "/other-realm") behind Basic login, "/open" to
// anyone, "/hop" behind the login redirecting to another server's "/open",
// and "/to" redirecting anyone to another server's "/private".
void addLoginRoutes(LoopbackServer& server, const std::string& realm,
                    std::function<std::string(const std::string&)> elsewhere) {
    auto guarded = [](const std::string& realm, std::function<void(httplib::Response&)> page) {
        return [realm, page](const httplib::Request& request, httplib::Response& response) {
            if (request.get_header_value("Authorization") != kGoodLogin) {
                response.status = 401;
                response.set_header("WWW-Authenticate", "Basic realm=\"" + realm + "\", charset=\"UTF-8\"");
                response.set_content("login needed", "text/plain");
                return;
            }
            page(response);
        };
    };
    auto& routes = server.routes();
    routes.Get("/private", guarded(realm, [](httplib::Response& r) { r.set_content("page", "text/html"); }));
    routes.Get("/other-realm",
               guarded("Another Realm", [](httplib::Response& r) { r.set_content("x", "text/plain"); }));
    routes.Get("/hop",
               guarded(realm, [elsewhere](httplib::Response& r) { r.set_redirect(elsewhere("/open")); }));
    routes.Get("/open",
               [](const httplib::Request&, httplib::Response& r) { r.set_content("open", "text/plain"); });
    routes.Get("/to", [elsewhere](const httplib::Request&, httplib::Response& r) {
        r.set_redirect(elsewhere("/private"));
    });
}

class NSURLConnectionLoginTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        addLoginRoutes(m_server, kRealm, [this](const std::string& path) { return m_second.url(path); });
        m_server.start();
        addLoginRoutes(m_second, kRealm, [this](const std::string& path) { return m_server.url(path); });
        m_second.start();
    }
    void TearDown() override {
        NetTest::TearDown();
        m_second.stop();
    }

    NSURLProtectionSpace space(const LoopbackServer& server) const {
        return {"127.0.0.1", server.port(), "http", kRealm, kNSURLAuthenticationMethodHTTPBasic};
    }
    static std::vector<std::string> authorizations(const LoopbackServer& server) {
        std::vector<std::string> out;
        for (const auto& seen : server.seen()) {
            out.push_back(seen.header("Authorization"));
        }
        return out;
    }

    LoopbackServer m_second;
};

TEST_F(NSURLConnectionLoginTest, DelegateStoresTheLoginAndTheRequestIsSentAgainWithIt) {
    auto delegate = std::make_shared<RecordingDelegate>();
    delegate->answer = kGood;
    NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL(m_server.url("/private")), delegate);
    loop().runUntilIdle();

    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"challenge 0", "response 200", "data page", "finish"}));
    ASSERT_EQ(delegate->challenges.size(), 1u);
    const NSURLAuthenticationChallenge& challenge = delegate->challenges[0];
    EXPECT_EQ(challenge.protectionSpace, space(m_server));
    EXPECT_EQ(challenge.protectionSpace.authenticationMethod, "NSURLAuthenticationMethodHTTPBasic");
    EXPECT_FALSE(challenge.proposedCredential);
    EXPECT_EQ(challenge.failureResponse.statusCode, 401);
    EXPECT_EQ(authorizations(m_server), (std::vector<std::string>{"", kGoodLogin}));
    EXPECT_EQ(NSURLCredentialStorage::sharedCredentialStorage().defaultCredentialForProtectionSpace(
                  space(m_server)),
              kGood);
}

TEST_F(NSURLConnectionLoginTest, DelegateGetsTheUnansweredOrRefusedLoginAsA401Response) {
    struct Case {
        std::string name;
        std::optional<NSURLCredential> answer;
        bool useStorage;
        std::vector<std::string> events;
        size_t requests;
    };
    const std::vector<std::string> unanswered{"challenge 0", "response 401", "data login needed", "finish"};
    const Case cases[] = {
        {"no answer", std::nullopt, true, unanswered, 1},
        // Sent once more and refused again: no third try.
        {"refused",
         kWrong,
         true,
         {"challenge 0", "challenge 1", "response 401", "data login needed", "finish"},
         2},
        {"storage not to be used", kGood, false, unanswered, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = m_server.seen().size();
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->answer = c.answer;
        delegate->useStorage = c.useStorage;
        NSURLConnection::connectionWithRequest(NSURLRequest::requestWithURL(m_server.url("/private")),
                                               delegate);
        loop().runUntilIdle();
        EXPECT_EQ(delegate->events, c.events);
        EXPECT_EQ(m_server.seen().size() - before, c.requests);
        NSURLCredentialStorage::sharedCredentialStorage().removeCredential(kGood, space(m_server));
    }
}

TEST_F(NSURLConnectionLoginTest, CompletionFormUsesTheStoredLoginOrFailsWithUserCancelledAuthentication) {
    Log::clear();
    Outcome none = fetch(m_server.url("/private"));
    EXPECT_EQ(none.errorCode(), NSURLErrorUserCancelledAuthentication);
    EXPECT_FALSE(none.response);

    auto& storage = NSURLCredentialStorage::sharedCredentialStorage();
    storage.setCredential(kWrong, space(m_server));
    Outcome refused = fetch(m_server.url("/private"));
    EXPECT_EQ(refused.errorCode(), NSURLErrorUserCancelledAuthentication);

    storage.setCredential(kGood, space(m_server));
    Outcome good = fetch(m_server.url("/private"));
    ASSERT_FALSE(good.error);
    EXPECT_EQ(good.response->statusCode, 200);
    EXPECT_EQ(good.data, "page");
    EXPECT_EQ(authorizations(m_server),
              (std::vector<std::string>{"", "", "Basic ZGVmYXVsdDp3cm9uZw==", "", kGoodLogin}));
    EXPECT_FALSE(Log::contains("secret"));
    EXPECT_FALSE(Log::contains("wrong"));
}

TEST_F(NSURLConnectionLoginTest, TheLoginGoesOnlyToTheHostPortSchemeAndRealmItWasStoredFor) {
    NSURLCredentialStorage::sharedCredentialStorage().setCredential(kGood, space(m_server));
    std::string otherName = "other.wayfel.test:" + std::to_string(m_server.port());
    ASSERT_TRUE(HostMap::shared().map("other.wayfel.test", m_server.port(), "127.0.0.1", m_server.port()));
    struct Case {
        std::string name;
        std::string url;
        const LoopbackServer* server;
    };
    const Case cases[] = {
        {"another port", m_second.url("/private"), &m_second},
        {"another host name for the same server", "http://" + otherName + "/private", &m_server},
        {"another realm", m_server.url("/other-realm"), &m_server},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = c.server->seen().size();
        Outcome outcome = fetch(c.url);
        EXPECT_EQ(outcome.errorCode(), NSURLErrorUserCancelledAuthentication);
        auto seen = c.server->seen();
        ASSERT_EQ(seen.size(), before + 1) << "asked once, never retried";
        EXPECT_FALSE(seen.back().has("Authorization"));
    }

    // Logged in on the first server, redirected to the second: the login stays behind.
    Outcome hop = fetch(m_server.url("/hop"));
    ASSERT_FALSE(hop.error);
    EXPECT_EQ(hop.data, "open");
    EXPECT_EQ(authorizations(m_server).back(), kGoodLogin);
    EXPECT_EQ(m_second.seen().back().target, "/open");
    EXPECT_FALSE(m_second.seen().back().has("Authorization"));

    // Redirected to a server that asks for its own login: the retry goes to that server alone.
    NSURLCredentialStorage::sharedCredentialStorage().setCredential(kGood, space(m_second));
    size_t before = m_server.seen().size();
    Outcome redirected = fetch(m_server.url("/to"));
    ASSERT_FALSE(redirected.error);
    EXPECT_EQ(redirected.data, "page");
    EXPECT_EQ(redirected.response->url, m_second.url("/private"));
    auto first = m_server.seen();
    ASSERT_EQ(first.size(), before + 1);
    EXPECT_FALSE(first.back().has("Authorization"));
    EXPECT_EQ(authorizations(m_second).back(), kGoodLogin);
}

}  // namespace
