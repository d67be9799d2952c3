#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/log/Log.h"
#include "platform/web/JSContextHost.h"
#include "platform/web/UIWebView.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/WayfelTest.h"

namespace {

constexpr const char* kBase = "http://127.0.0.1:9/dir/page.html?region=US";

class RecordingDelegate : public UIWebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request,
                                           UIWebViewNavigationType type) override {
        events.push_back("should " + request.url);
        types.push_back(type);
        return allow ? allow(request.url) : true;
    }
    void webViewDidStartLoad(UIWebView&) override { events.push_back("start"); }
    void webViewDidFinishLoad(UIWebView&) override { events.push_back("finish"); }
    void webViewDidFailLoadWithError(UIWebView&, const NSError& error) override {
        events.push_back(fmt::format("fail {} {}", error.domain, error.code));
    }

    std::function<bool(const std::string& url)> allow;
    std::vector<std::string> events;
    std::vector<UIWebViewNavigationType> types;
};

class UIWebViewTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        m_delegate = std::make_shared<RecordingDelegate>();
        m_view = std::make_shared<UIWebView>(CGRect{{0, 0}, {1, 1}});
        m_view->setDelegate(m_delegate);
    }
    void TearDown() override {
        m_view.reset();
        WayfelTest::TearDown();
    }

    void loadPage(const std::string& html, const std::string& baseURL = kBase) {
        m_view->loadHTMLString(html, baseURL);
        loop().runUntilIdle();
    }
    std::string eval(const std::string& script) {
        return m_view->stringByEvaluatingJavaScriptFromString(script);
    }

    std::shared_ptr<RecordingDelegate> m_delegate;
    std::shared_ptr<UIWebView> m_view;
};

using Events = std::vector<std::string>;

TEST_F(UIWebViewTest, InlineScriptsRunInDocumentOrderAndAnExceptionDoesNotStopTheRest) {
    m_view->loadHTMLString(R"(<html><head><title>  Bridge
        page </title>
        <script>var order = ["first"];
            window.addEventListener("load", function () {
                order.push("load:" + document.readyState);
            });</script>
        <script type="text/template">order.push("template");</script>
        </head><body><p>unclosed<div>
        <script>order.push("second " + (1 < 2)); missingFunction();</script>
        <script>order.push("third"); document.title = document.title + "!";</script>)",
                           kBase);
    EXPECT_TRUE(m_view->isLoading());
    EXPECT_EQ(m_view->request()->url, kBase);
    EXPECT_EQ(eval("typeof order"), "") << "no page yet: the text arrives on a later turn";
    EXPECT_EQ(m_delegate->events, Events{"start"}) << "a page given as text is not put to the delegate";

    loop().runUntilIdle();
    EXPECT_EQ(m_delegate->events, (Events{"start", "finish"}));
    EXPECT_FALSE(m_view->isLoading());
    EXPECT_EQ(eval("order.join()"), "first,second true,third,load:complete");
    EXPECT_EQ(m_view->title(), "Bridge page!");
    EXPECT_TRUE(Log::contains("ReferenceError"));
    EXPECT_TRUE(Log::contains("missingFunction"));
}

TEST_F(UIWebViewTest, EvaluationGivesTextOnlyForStringsNumbersAndBooleans) {
    EXPECT_EQ(eval("1 + 1"), "") << "no page loaded";
    loadPage("<script>var x = 5;</script>");
    const std::pair<const char*, const char*> cases[] = {
        {"x * 2", "10"},
        {"'a' + x", "a5"},
        {"x > 1", "true"},
        {"0.5", "0.5"},
        {"'\xC3\xA9 \xF0\x9F\x98\x80'", "\xC3\xA9 \xF0\x9F\x98\x80"},
        {"undefined", ""},
        {"null", ""},
        {"({a: 1})", ""},
        {"[1, 2]", ""},
        {"var y = 3;", ""},
        {"y", "3"},
        {"throw new Error('boom')", ""},
        {"syntax error here", ""},
        {"autocompleteService.toString();", ""},
    };
    for (const auto& [script, expected] : cases) {
        EXPECT_EQ(eval(script), expected) << script;
    }
    EXPECT_EQ(eval("'nul\\u0000inside'"), std::string("nul\0inside", 10));
    EXPECT_TRUE(Log::contains("Error: boom"));

    const std::deque<std::string>& history = m_view->evaluatedScripts();
    ASSERT_EQ(history.size(), std::size(cases) + 2);
    EXPECT_EQ(history.front(), "1 + 1");
    EXPECT_EQ(history[1], "x * 2");
    for (size_t i = 0; i < UIWebView::kHistoryLimit; ++i) {
        eval(std::to_string(i));
    }
    EXPECT_EQ(history.size(), UIWebView::kHistoryLimit);
    EXPECT_EQ(history.front(), "0");
    EXPECT_EQ(history.back(), std::to_string(UIWebView::kHistoryLimit - 1));
}

TEST_F(UIWebViewTest, LocationAssignmentsReachTheDelegateOnceEachInOrderAndUntouched) {
    m_delegate->allow = [](const std::string&) { return false; };
    loadPage(R"(<script>
        location.href = "wayfel+://runBlock/12/SUCCESS/%5B%5D";
        window.location = "wayfel+://runBlock/13/SUCCESS/a%2Fb+c%20d";
        location.assign("wayfel+://load_complete");
        document.location.href = "wayfel+://runBlock/12/SUCCESS/%5B%5D";
        location.href = "../other.html?q=a%2Fb";
        var after = "still running";
    </script>)");
    EXPECT_EQ(m_delegate->events, (Events{
                                      "start",
                                      "finish",
                                      "should wayfel+://runBlock/12/SUCCESS/%5B%5D",
                                      "should wayfel+://runBlock/13/SUCCESS/a%2Fb+c%20d",
                                      "should wayfel+://load_complete",
                                      "should wayfel+://runBlock/12/SUCCESS/%5B%5D",
                                      "should http://127.0.0.1:9/other.html?q=a%2Fb",
                                  }));
    for (UIWebViewNavigationType type : m_delegate->types) {
        EXPECT_EQ(type, UIWebViewNavigationType::Other);
    }
    // Refused: the page stays as it was.
    EXPECT_FALSE(m_view->isLoading());
    EXPECT_EQ(m_view->request()->url, kBase);
    EXPECT_EQ(eval("after"), "still running");
    EXPECT_EQ(eval("location.href"), kBase);
    EXPECT_EQ(eval("[location.protocol, location.host, location.pathname, location.search, "
                   "String(location)].join()"),
              std::string("http:,127.0.0.1:9,/dir/page.html,?region=US,") + kBase);

    m_delegate->events.clear();
    EXPECT_EQ(eval("location.href = 'wayfel+://runBlock/99/ERROR/ZERO_RESULTS'; 'sent'"), "sent");
    EXPECT_TRUE(m_delegate->events.empty()) << "asked on a later turn, not inside the script";
    loop().runUntilIdle();
    EXPECT_EQ(m_delegate->events, Events{"should wayfel+://runBlock/99/ERROR/ZERO_RESULTS"});
}

TEST_F(UIWebViewTest, TimersRunOnTheVirtualClock) {
    loadPage(R"JS(<script>
        var fired = [];
        setTimeout(function (tag) { fired.push(tag); }, 1000, "a");
        clearTimeout(setTimeout(function () { fired.push("never"); }, 500));
        var n = 0;
        var interval = setInterval(function () {
            if (++n == 3) clearInterval(interval);
            fired.push("i" + n);
        }, 250);
        setTimeout("fired.push('code')", 2000);
    </script>)JS");
    const std::pair<double, const char*> steps[] = {
        {0.125, ""},
        {0.125, "i1"},
        {0.5, "i1,i2,i3"},
        {0.25, "i1,i2,i3,a"},
        {1.0, "i1,i2,i3,a,code"},
        {10, "i1,i2,i3,a,code"},
    };
    for (const auto& [seconds, expected] : steps) {
        loop().advance(seconds);
        EXPECT_EQ(eval("fired.join()"), expected) << "after " << seconds;
    }

    // A zero timeout that keeps renewing itself is slowed after five levels, as in
    // browsers, so the loop still comes to rest.
    eval("var spins = 0; (function spin() { spins++; setTimeout(spin, 0); })();");
    loop().runUntilIdle();
    EXPECT_EQ(eval("spins"), "6");
    loop().advance(0.004);
    EXPECT_EQ(eval("spins"), "7");
}

TEST_F(UIWebViewTest, ThePageTellsTimeByTheVirtualClock) {
    loadPage("<script>var loaded = Date.now();</script>");
    EXPECT_EQ(eval("String(loaded)"), "1433160000000");  // 2015-06-01T12:00:00Z, the loop's start
    loop().advance(90.5);
    const std::pair<const char*, const char*> cases[] = {
        {"String(Date.now())", "1433160090500"},
        {"new Date().toISOString()", "2015-06-01T12:01:30.500Z"},
        {"new Date(Date()).getTime() === Math.floor(Date.now() / 1000) * 1000", "true"},
        // Dates with arguments, subclasses and the rest of Date are the language's own.
        {"new Date(0).toISOString()", "1970-01-01T00:00:00.000Z"},
        {"String(Date.UTC(2015, 5, 1))", "1433116800000"},
        {"new Date() instanceof Date && new Date().constructor === Date", "true"},
        {"(class extends Date {}).prototype instanceof Date && new (class extends Date {})().getTime() === "
         "Date.now()",
         "true"},
    };
    for (const auto& [script, expected] : cases) {
        EXPECT_EQ(eval(script), expected) << script;
    }
}

TEST_F(UIWebViewTest, TimersEndWithTheirPage) {
    loadPage(R"(<script>
        setTimeout(function () { console.log("old page timer"); }, 1000);
        setInterval(function () { console.log("old page interval"); }, 100);
    </script>)");
    loadPage("<script>setTimeout(function () { console.log('orphan timer'); }, 500);</script>");
    loop().advance(2);
    EXPECT_FALSE(Log::contains("old page"));
    EXPECT_TRUE(Log::contains("orphan timer"));

    eval("setTimeout(function () { console.log('late timer'); }, 500); location.href = 'wayfel+://x';");
    m_view.reset();
    EXPECT_EQ(loop().pendingCount(), 0u);
    loop().advance(2);
    EXPECT_FALSE(Log::contains("late timer"));
    EXPECT_EQ(m_delegate->events, (Events{"start", "finish", "start", "finish"}));
}

TEST_F(UIWebViewTest, ConsoleWritesToTheLog) {
    loadPage("<script>console.log('hello', 42, {a: [1, 'x']}, null); console.error('bad');</script>");
    EXPECT_TRUE(Log::contains(R"(console.log: hello 42 {"a":[1,"x"]} null)"));
    EXPECT_TRUE(Log::contains("console.error: bad"));
}

TEST_F(UIWebViewTest, LoadsALocalFileWithItsScripts) {
    std::string url = "file://" + (testData() / "page.html").string();
    m_view->loadRequest(NSURLRequest::requestWithURL(url));
    loop().runUntilIdle();
    EXPECT_EQ(m_delegate->events, (Events{"should " + url, "start", "finish"}));
    EXPECT_EQ(m_view->title(), "Local page");
    EXPECT_EQ(eval("order.join()"), "head,file Local page,body");
}

TEST_F(UIWebViewTest, APageFromTheNetworkNeverReachesFiles) {
    const std::string file = "file://" + (testData() / "page.html").string();
    const std::string script = "file://" + (testData() / "scripts" / "page.js").string();
    // kBase is an http address: the page given as text lives there.
    loadPage("<title>Web</title><script>var order = [];</script><script src=\"" + script +
             "\"></script><script>order.push('after');</script>");
    EXPECT_EQ(eval("order.join()"), "after") << "the file's script is not read";
    m_delegate->events.clear();

    eval("location.href = '" + file + "'");
    loop().runUntilIdle();
    EXPECT_FALSE(m_view->simulateLinkTap(file));
    EXPECT_TRUE(m_delegate->events.empty()) << "refused before the delegate is asked";
    EXPECT_EQ(m_view->request()->url, kBase);
    EXPECT_EQ(m_view->title(), "Web");

    // The app itself may still show a file, and a file page may open another.
    m_view->loadRequest(NSURLRequest::requestWithURL(file));
    loop().runUntilIdle();
    EXPECT_EQ(m_view->title(), "Local page");
    EXPECT_TRUE(m_view->simulateLinkTap(file));
}

// A page whose script passes its limits is stopped and let go; the app goes on.
class UIWebViewScriptLimitsTest : public UIWebViewTest {
protected:
    void TearDown() override {
        JSContextHost::setScriptLimits({});
        UIWebViewTest::TearDown();
    }
};

TEST_F(UIWebViewScriptLimitsTest, AScriptPastItsLimitsStopsThePage) {
    constexpr JSContextHost::ScriptLimits kShort{0.2, uint64_t{1} << 30};
    constexpr JSContextHost::ScriptLimits kSmall{30, uint64_t{32} << 20};
    const std::string stopped = "fail WebKitErrorDomain " + std::to_string(UIWebView::kPageStoppedErrorCode);
    struct Case {
        const char* name;
        JSContextHost::ScriptLimits limits;
        const char* html;
        const char* reason;
        Events events;
    };
    const Case cases[] = {
        {"a script that never ends",
         kShort,
         "<script>while (true) {}</script><script>console.log('next script');</script>",
         "its script ran for more than 0.2 s",
         {"start", stopped}},
        {"a handler that never ends",
         kShort,
         "<script>addEventListener('load', function () { for (;;) {} });</script>",
         "ran for more than",
         {"start", stopped}},
        {"a timer that never ends",
         kShort,
         "<script>setTimeout(function () { while (true) {} }, 100);"
         "setInterval(function () { console.log('next timer'); }, 500);</script>",
         "ran for more than",
         {"start", "finish", stopped}},
        {"a script that allocates in a loop",
         kSmall,
         "<script>var kept = []; for (;;) kept.push(new Array(100000).fill(1));</script>",
         "its scripts took more than 32 MiB of memory",
         {"start", stopped}},
        {"a timer that allocates a little each time",
         kSmall,
         "<script>var kept = []; setInterval(function () {"
         "  for (var i = 0; i < 10; i++) kept.push(new Array(100000).fill(1)); }, 10);</script>",
         "took more than 32 MiB",
         {"start", "finish", stopped}},
        // The limit is the page's, over all its runs: work split into short
        // runs adds up, however it is split.
        {"a chain of promise jobs",
         kShort,
         "<script>function f() { Promise.resolve().then(f); } f();</script>"
         "<script>console.log('next script');</script>",
         "its script ran for more than 0.2 s",
         {"start", stopped}},
        {"a chain of rejections",
         kShort,
         "<script>function f() { Promise.reject(new Error('again')).catch(f); } f();</script>",
         "ran for more than",
         {"start", stopped}},
        {"a promise job that never ends",
         kShort,
         "<script>Promise.resolve().then(function () { while (true) {} });</script>",
         "ran for more than",
         {"start", stopped}},
        {"promise jobs chained from a timer",
         kShort,
         "<script>setTimeout(function () { function f() { Promise.resolve().then(f); } f(); }, 100);"
         "setInterval(function () { console.log('next timer'); }, 500);</script>",
         "ran for more than",
         {"start", "finish", stopped}},
        {"a timer that keeps the CPU busy a little at a time",
         kShort,
         "<script>var sum = 0; setInterval(function () { for (var i = 0; i < 1e7; i++) sum += i; }, "
         "4);</script>",
         "ran for more than",
         {"start", "finish", stopped}},
    };
    // Another page, whose runs before and after must not be touched by a stop.
    UIWebView other(CGRect{{0, 0}, {1, 1}});
    other.loadHTMLString("<script>var answer = 42;</script>", kBase);
    loop().runUntilIdle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JSContextHost::setScriptLimits(c.limits);
        Log::clear();
        m_delegate->events.clear();
        loadPage(c.html);
        loop().advance(1);
        EXPECT_EQ(m_delegate->events, c.events);
        EXPECT_TRUE(Log::contains(c.reason));
        EXPECT_FALSE(m_view->isLoading());
        EXPECT_EQ(eval("1 + 1"), "") << "the page is gone";
        EXPECT_EQ(other.stringByEvaluatingJavaScriptFromString("answer"), "42") << "the other page runs on";
        loop().advance(2);
        EXPECT_FALSE(Log::contains("console.log: next")) << "nothing of it runs again";
        EXPECT_EQ(loop().pendingCount(), 0u);
    }

    // What the app evaluates is held to the same limits, in one run or in many,
    // and the view can load again.
    JSContextHost::setScriptLimits(kShort);
    loadPage("<title>Again</title>");
    m_delegate->events.clear();
    EXPECT_EQ(eval("while (true) {}"), "");
    loop().runUntilIdle();
    EXPECT_EQ(m_delegate->events, Events{stopped});
    loadPage("<title>Again</title>");
    m_delegate->events.clear();
    for (int i = 0; i < 200 && m_delegate->events.empty(); ++i) {
        eval("var sum = 0; for (var i = 0; i < 1e7; i++) sum += i;");
        loop().runUntilIdle();
    }
    EXPECT_EQ(m_delegate->events, Events{stopped});
    loadPage("<title>Again</title>");
    EXPECT_EQ(eval("document.title"), "Again");
}

// A page earns back a tenth of the time it stays open: one that works now and
// then (as the bridge's page answers the app's requests all day) is never
// stopped, though its work adds up to far more than the limit.
TEST_F(UIWebViewScriptLimitsTest, APageThatWorksNowAndThenKeepsRunning) {
    JSContextHost::setScriptLimits({0.2, uint64_t{1} << 30});
    loadPage(
        "<script>var ticks = 0, sum = 0; setInterval(function () {"
        "  for (var i = 0; i < 1e6; i++) sum += i; ticks++; }, 1000);</script>");
    m_delegate->events.clear();
    for (int i = 0; i < 100; ++i) {
        eval("for (var j = 0; j < 1e6; j++) sum += j;");
        loop().advance(2);
    }
    EXPECT_EQ(m_delegate->events, Events{});
    EXPECT_EQ(eval("ticks"), "200");
}

// Pages served over HTTP by a loopback server on a free port.
class UIWebViewHTTPTest : public UIWebViewTest {
protected:
    void SetUp() override {
        UIWebViewTest::SetUp();
        auto serve = [this](const char* path, std::string body, const char* type) {
            m_server.routes().Get(path, [body, type](const httplib::Request&, httplib::Response& response) {
                response.set_content(body, type);
            });
        };
        serve("/dir/page.html", R"(<html><head><title>Served</title>
            <script>var order = ["inline1"];</script>
            <script src="js/app.js"></script>
            <script src="/nope.js"></script>
            <script>order.push("inline2");</script></head></html>)",
              "text/html; charset=utf-8");
        serve("/dir/js/app.js", "order.push('external');", "application/javascript");
        serve("/dir/next.html", "<title>Next</title><script>var nextPage = 'yes';</script>", "text/html");
        serve("/refused.html", "<title>Refused</title>", "text/html");
        ASSERT_GT(m_server.start(), 0);
    }
    void TearDown() override {
        m_server.stop();
        UIWebViewTest::TearDown();
    }

    std::string url(const std::string& path) const { return m_server.url(path); }
    // Requests are noted before their answers go out, so a request is on the list by the time its answer
    // arrives.
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const LoopbackServer::Seen& seen : m_server.seen()) {
            out.push_back(seen.target);
        }
        return out;
    }

    LoopbackServer m_server;
};

TEST_F(UIWebViewHTTPTest, LoadsThePageAndItsScriptsInOrderThenFinishes) {
    m_view->loadRequest(NSURLRequest::requestWithURL(url("/dir/page.html")));
    EXPECT_EQ(m_delegate->events, (Events{"should " + url("/dir/page.html"), "start"}));
    EXPECT_TRUE(m_view->isLoading());
    loop().runUntilIdle();
    EXPECT_EQ(m_delegate->events, (Events{"should " + url("/dir/page.html"), "start", "finish"}));
    EXPECT_EQ(paths(), (std::vector<std::string>{"/dir/page.html", "/dir/js/app.js", "/nope.js"}));
    EXPECT_EQ(eval("order.join()"), "inline1,external,inline2") << "a missing script is skipped";
    EXPECT_TRUE(Log::contains("/nope.js"));
    EXPECT_EQ(m_view->title(), "Served");

    // An allowed navigation loads the new page in place of the old one.
    m_delegate->events.clear();
    eval("location.href = 'next.html'");
    loop().runUntilIdle();
    EXPECT_EQ(m_delegate->events, (Events{"should " + url("/dir/next.html"), "start", "finish"}));
    EXPECT_EQ(eval("typeof order"), "undefined");
    EXPECT_EQ(eval("nextPage + ' ' + location.href"), "yes " + url("/dir/next.html"));
    EXPECT_EQ(m_view->request()->url, url("/dir/next.html"));

    // A refused one does nothing.
    m_delegate->events.clear();
    m_delegate->allow = [](const std::string& address) {
        return address.find("refused") == std::string::npos;
    };
    eval("location.assign('/refused.html')");
    loop().runUntilIdle();
    EXPECT_EQ(m_delegate->events, (Events{"should " + url("/refused.html")}));
    EXPECT_EQ(paths().size(), 4u);
    EXPECT_EQ(m_view->title(), "Next");
    EXPECT_FALSE(m_view->isLoading());
}

TEST_F(UIWebViewHTTPTest, HTTPErrorsAndTransportErrorsFailTheLoad) {
    m_view->loadRequest(NSURLRequest::requestWithURL(url("/missing.html")));
    loop().runUntilIdle();
    EXPECT_EQ(m_delegate->events,
              (Events{"should " + url("/missing.html"), "start", "fail WebKitErrorDomain 404"}));
    EXPECT_FALSE(m_view->isLoading());
    EXPECT_EQ(m_view->title(), "");

    m_delegate->events.clear();
    m_view->loadRequest(NSURLRequest::requestWithURL("http://127.0.0.1:1/closed.html"));
    loop().runUntilIdle();
    ASSERT_EQ(m_delegate->events.size(), 3u);
    EXPECT_EQ(m_delegate->events[2].rfind("fail NSURLErrorDomain -", 0), 0u) << m_delegate->events[2];
    EXPECT_FALSE(m_view->isLoading());
}

TEST_F(UIWebViewHTTPTest, RefusalStopAndReload) {
    m_delegate->allow = [](const std::string&) { return false; };
    m_view->loadRequest(NSURLRequest::requestWithURL(url("/dir/next.html")));
    EXPECT_EQ(m_delegate->events, Events{"should " + url("/dir/next.html")});
    EXPECT_FALSE(m_view->isLoading());
    EXPECT_FALSE(m_view->request());

    m_delegate->allow = nullptr;
    m_delegate->events.clear();
    m_view->loadRequest(NSURLRequest::requestWithURL(url("/dir/next.html")));
    m_view->stopLoading();
    EXPECT_FALSE(m_view->isLoading());
    loop().runUntilIdle();
    EXPECT_EQ(m_delegate->events, (Events{"should " + url("/dir/next.html"), "start"}))
        << "stopping is silent";
    EXPECT_EQ(eval("typeof nextPage"), "");

    m_delegate->events.clear();
    m_view->reload();
    loop().runUntilIdle();
    EXPECT_EQ(m_delegate->events, (Events{"should " + url("/dir/next.html"), "start", "finish"}));
    EXPECT_EQ(m_delegate->types.back(), UIWebViewNavigationType::Reload);
    EXPECT_EQ(eval("nextPage"), "yes");
}

TEST_F(UIWebViewTest, ALinkTapIsAskedAsLinkClickedAndLoadsOnlyWhenAllowed) {
    loadPage("<html><head><title>Start</title></head></html>");
    m_delegate->events.clear();
    m_delegate->types.clear();
    m_delegate->allow = [](const std::string& url) { return url.find("refuse") == std::string::npos; };

    EXPECT_FALSE(m_view->simulateLinkTap("refuse.html"));
    EXPECT_EQ(m_delegate->events, Events{"should http://127.0.0.1:9/dir/refuse.html"})
        << "resolved against the page";
    EXPECT_EQ(m_delegate->types, std::vector<UIWebViewNavigationType>{UIWebViewNavigationType::LinkClicked});
    EXPECT_FALSE(m_view->isLoading());
    EXPECT_EQ(eval("document.title"), "Start") << "a refused link leaves the page";

    EXPECT_FALSE(m_view->simulateLinkTap("mailto:someone@example.invalid")) << "no way to load it here";
    EXPECT_TRUE(m_view->simulateLinkTap("https://127.0.0.1:9/other"));
    EXPECT_TRUE(m_view->isLoading());
    EXPECT_EQ(m_view->request()->url, "https://127.0.0.1:9/other");
    EXPECT_EQ(m_delegate->events.back(), "start");
}

}  // namespace
