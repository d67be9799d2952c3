#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "core/companion/Ratewick.h"
#include "core/settings/LXGeneratedSettings.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "host/standins/StandInServer.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"
#include "platform/messageui/MFMailComposeViewController.h"
#include "platform/net/HostMap.h"
#include "platform/reachability/Reachability.h"
#include "platform/settings/Settings.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "tests/support/CoreTest.h"
#include "tests/support/FakeAppServices.h"

namespace {

constexpr double kDay = 86400;
constexpr const char* kWellKnownHost = "www.wayfel.test";

// Hears what the prompt tells its delegate.
class RecordingRatewickDelegate : public RatewickDelegate {
public:
    void ratewickDidDisplayAlert(Ratewick&) override { calls.push_back("display"); }
    void ratewickDidDeclineToRate(Ratewick&) override { calls.push_back("decline"); }
    void ratewickDidOptToRate(Ratewick&) override { calls.push_back("rate"); }
    void ratewickDidOptToRemindLater(Ratewick&) override { calls.push_back("remind"); }
    std::vector<std::string> calls;
};

class RatewickTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        for (const auto& [key, value] : LXGeneratedSettings()) {
            Settings::shared().set(key, value);
        }
        // The network test's well-known server is a stand-in on loopback.
        m_server = std::make_unique<StandInServer>(
            StandInServer::Options{.password = "unused-but-not-empty", .wellKnownHost = kWellKnownHost});
        int port = m_server->start();
        ASSERT_GT(port, 0);
        HostMap::shared().map(kWellKnownHost, port, "127.0.0.1", port);
        Settings::shared().set("hosts.networkTest",
                               "http://" + std::string(kWellKnownHost) + ":" + std::to_string(port) + "/");
    }
    void TearDown() override {
        endProcess();
        m_server.reset();
        CoreTest::TearDown();
    }

    // The settings the app gives the prompt at launch, without the app.
    static void configureAsAtLaunch() {
        Ratewick::setAppId("912345678");
        Ratewick::setAppName("Wayfel");
        Ratewick::setSupportEmail("support@example.invalid");
        Ratewick::setDaysUntilPrompt(4);
        Ratewick::setUsesUntilPrompt(2);
        Ratewick::setSignificantEventsUntilPrompt(-1);
        Ratewick::setTimeBeforeReminding(7);
    }
    // What a launch does for the prompt: the settings, the delegate, a use counted (it never asks).
    FakeAppServices& launch() {
        m_app = FakeAppServices::install();
        configureAsAtLaunch();
        Ratewick::setSupportEmail("support+edition0@example.invalid");
        Ratewick::setDelegate(m_delegate);
        Ratewick::appLaunched(false);
        settle();
        return *m_app;
    }
    // Counting is queued: let it and the alert it may queue run.
    void settle() {
        Ratewick::waitUntilIdle();
        loop().runUntilIdle();
    }
    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }
    static int64_t count(const char* key) { return defaults().integerForKey(key); }
    // A user of this version for `days`, with `uses` uses so far.
    void seasoned(double days, int64_t uses) {
        defaults().setString(NSBundle::mainBundle().infoString("CFBundleVersion"), Ratewick::kCurrentVersion);
        defaults().setDouble(loop().now() - days * kDay, Ratewick::kFirstUseDate);
        defaults().setInteger(uses, Ratewick::kUseCount);
    }
    static std::vector<std::string> ratingAlertButtons() {
        auto alert = AlertCenter::frontmost();
        return alert ? alert->buttons : std::vector<std::string>{};
    }
    static size_t alertsShown() { return AlertCenter::history().size(); }

    std::unique_ptr<StandInServer> m_server;
    std::shared_ptr<FakeAppServices> m_app;
    std::shared_ptr<RecordingRatewickDelegate> m_delegate = std::make_shared<RecordingRatewickDelegate>();
};

TEST_F(RatewickTest, TheConditionsHoldFromTheirBoundariesOn) {
    configureAsAtLaunch();
    const struct {
        const char* what;
        double days;
        int64_t uses;
        int64_t events;
        int64_t eventsNeeded;
        bool declined;
        bool rated;
        double reminderDaysAgo;  // 0: never asked to remind
        bool met;
    } cases[] = {
        {"all met", 4, 3, 0, -1, false, false, 0, true},
        {"a second short of the days", 4 - 1 / kDay, 3, 0, -1, false, false, 0, false},
        {"uses must exceed the setting", 4, 2, 0, -1, false, false, 0, false},
        {"events must exceed the setting", 4, 3, 1, 1, false, false, 0, false},
        {"enough events", 4, 3, 2, 1, false, false, 0, true},
        {"declined", 40, 30, 0, -1, true, false, 0, false},
        {"rated", 40, 30, 0, -1, false, true, 0, false},
        {"reminded seven days ago", 40, 30, 0, -1, false, false, 7, true},
        {"reminded a second less", 40, 30, 0, -1, false, false, 7 - 1 / kDay, false},
    };
    auto ratewick = Ratewick::sharedInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seasoned(c.days, c.uses);
        defaults().setInteger(c.events, Ratewick::kSignificantEventCount);
        Ratewick::setSignificantEventsUntilPrompt(c.eventsNeeded);
        defaults().setBool(c.declined, Ratewick::kDeclinedToRate);
        defaults().setBool(c.rated, Ratewick::kRatedCurrentVersion);
        defaults().setDouble(c.reminderDaysAgo == 0 ? 0 : loop().now() - c.reminderDaysAgo * kDay,
                             Ratewick::kReminderRequestDate);
        EXPECT_EQ(ratewick->ratingConditionsHaveBeenMet(), c.met);
    }
    Ratewick::setDebug(true);  // debug always asks
    EXPECT_TRUE(ratewick->ratingConditionsHaveBeenMet());
    EXPECT_TRUE(Log::contains("RATEWICK Time Ratio"));
}

TEST_F(RatewickTest, ANewVersionRestartsTheCountsWithAHeadStartUnlessTheUserHadDeclined) {
    configureAsAtLaunch();
    auto ratewick = Ratewick::sharedInstance();
    ratewick->incrementUseCount();
    EXPECT_EQ(count(Ratewick::kUseCount), 1);
    EXPECT_EQ(defaults().doubleForKey(Ratewick::kFirstUseDate), loop().now());
    EXPECT_EQ(defaults().stringForKey(Ratewick::kCurrentVersion), "4.1.0.1");

    const struct {
        bool declined;
        double firstUseBack;
        int64_t uses;
        const char* log;
    } cases[] = {
        {false, 3 * kDay, 4, "RATEWICK Advanced Reset"},
        {true, 0, 1, "RATEWICK Refused Reset"},
    };
    int version = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        defaults().setBool(c.declined, Ratewick::kDeclinedToRate);
        defaults().setBool(true, Ratewick::kRatedCurrentVersion);
        defaults().setInteger(9, Ratewick::kSignificantEventCount);
        defaults().setDouble(loop().now(), Ratewick::kReminderRequestDate);
        NSBundle::mainBundle().setInfoDictionaryValueForTesting("CFBundleVersion", std::to_string(version));
        ratewick->incrementUseCount();
        EXPECT_TRUE(Log::contains(c.log));
        EXPECT_EQ(defaults().stringForKey(Ratewick::kCurrentVersion), std::to_string(version));
        EXPECT_EQ(defaults().doubleForKey(Ratewick::kFirstUseDate), loop().now() - c.firstUseBack);
        EXPECT_EQ(count(Ratewick::kUseCount), c.uses);
        EXPECT_EQ(count(Ratewick::kSignificantEventCount), 0);
        EXPECT_FALSE(defaults().boolForKey(Ratewick::kRatedCurrentVersion));
        EXPECT_FALSE(defaults().boolForKey(Ratewick::kDeclinedToRate));
        EXPECT_EQ(defaults().doubleForKey(Ratewick::kReminderRequestDate), 0);
        ++version;
    }
    // A significant event is the first thing counted for a new version.
    NSBundle::mainBundle().setInfoDictionaryValueForTesting("CFBundleVersion", "9");
    ratewick->incrementSignificantEventCount();
    EXPECT_EQ(count(Ratewick::kSignificantEventCount), 1);
    EXPECT_EQ(count(Ratewick::kUseCount), 0);
    EXPECT_EQ(defaults().doubleForKey(Ratewick::kFirstUseDate), 0);
}

TEST_F(RatewickTest, UsesOnlyCountAndTheFirstEventAfterFourDaysAndThreeUsesAsks) {
    launch();  // use 1: launches and returns only count, they never ask
    seasoned(3.9, 2);
    Ratewick::appEnteredForeground(false);
    settle();
    EXPECT_EQ(count(Ratewick::kUseCount), 3);
    Ratewick::userDidSignificantEvent(true);
    settle();
    EXPECT_EQ(alertsShown(), 0u) << "not four days yet";

    defaults().setDouble(loop().now() - 4 * kDay, Ratewick::kFirstUseDate);
    Ratewick::userDidSignificantEvent(true);
    settle();
    auto alert = AlertCenter::frontmost();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "Rate Wayfel");
    EXPECT_EQ(
        alert->message,
        "If you enjoy using Wayfel, would you mind taking a moment to rate it? It won't take more than a "
        "minute. Thanks for your support!");
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"No, Thanks", "Rate Wayfel", "Remind me later",
                                                        "Report Bug / Issue"}));
    EXPECT_EQ(m_delegate->calls, std::vector<std::string>{"display"});

    // While one prompt shows, no other is put up; nor while one is on its way.
    Ratewick::userDidSignificantEvent(true);
    Ratewick::userDidSignificantEvent(true);
    settle();
    EXPECT_EQ(alertsShown(), 1u);

    // Leaving the foreground hides it; the next event may ask again.
    NSNotificationCenter::defaultCenter().postNotificationName(UIApplicationWillResignActiveNotification);
    loop().runUntilIdle();
    EXPECT_FALSE(AlertCenter::frontmost());
    Ratewick::userDidSignificantEvent(true);
    settle();
    EXPECT_EQ(alertsShown(), 2u);

    // Without a support address there is no report button.
    AlertCenter::press(Ratewick::kRemindButton);
    loop().runUntilIdle();
    Ratewick::setSupportEmail("");
    defaults().setDouble(0, Ratewick::kReminderRequestDate);
    Ratewick::userDidSignificantEvent(true);
    settle();
    EXPECT_EQ(ratingAlertButtons(),
              (std::vector<std::string>{"No, Thanks", "Rate Wayfel", "Remind me later"}));
}

TEST_F(RatewickTest, EachAnswerIsKeptAndReported) {
    const struct {
        int button;
        bool canSendMail;
        const char* key;  // the defaults key the answer sets
        bool keySet;
        const char* call;  // the delegate's, or nullptr
        bool composerShown;
        bool noticeShown;
    } cases[] = {
        {Ratewick::kDeclineButton, true, Ratewick::kDeclinedToRate, true, "decline", false, false},
        {Ratewick::kRateButton, true, Ratewick::kRatedCurrentVersion, true, "rate", false, false},
        {Ratewick::kRemindButton, true, Ratewick::kReminderRequestDate, true, "remind", false, false},
        {Ratewick::kReportButton, true, Ratewick::kRatedCurrentVersion, true, nullptr, true, false},
        // Without a mail account the report is not made: the version stays unanswered.
        {Ratewick::kReportButton, false, Ratewick::kRatedCurrentVersion, false, nullptr, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        endProcess();
        for (const char* answer :
             {Ratewick::kDeclinedToRate, Ratewick::kRatedCurrentVersion, Ratewick::kReminderRequestDate}) {
            defaults().removeObjectForKey(answer);
        }
        MFMailComposeViewController::setCanSendMail(c.canSendMail);
        m_delegate->calls.clear();
        FakeAppServices& app = launch();
        seasoned(5, 3);
        Ratewick::userDidSignificantEvent(true);
        settle();
        ASSERT_TRUE(AlertCenter::frontmost());
        ASSERT_TRUE(AlertCenter::press(static_cast<size_t>(c.button)));
        loop().advance(1);
        EXPECT_EQ(defaults().objectForKey(c.key).has_value() && defaults().doubleForKey(c.key) != 0,
                  c.keySet);
        std::vector<std::string> expected{"display"};
        if (c.call) {
            expected.push_back(c.call);
        }
        EXPECT_EQ(m_delegate->calls, expected);
        UIViewController* mapScreen = app.navigationController()->viewControllers().front().get();
        auto* composer = dynamic_cast<MFMailComposeViewController*>(mapScreen->presentedViewController());
        EXPECT_EQ(composer != nullptr, c.composerShown);
        EXPECT_EQ(notificationShown(*mapScreen), c.noticeShown);
        if (composer) {
            EXPECT_EQ(composer->message().toRecipients,
                      std::vector<std::string>{"support+edition0@example.invalid"});
            EXPECT_EQ(composer->message().subject, "Wayfel Support (build 4.1.0.1)");
            EXPECT_EQ(composer->modalPresentationStyle(), UIModalPresentationStyle::FormSheet);
            composer->finish(MFMailComposeResult::Sent);
            loop().advance(1);
            EXPECT_EQ(mapScreen->presentedViewController(), nullptr) << "finished, it is dismissed";
            EXPECT_EQ(MFMailComposeViewController::outbox().size(), 1u);
        }
    }
}

TEST_F(RatewickTest, RatingOpensTheStoresReviewPageOverHttpsFromSystemEightOn) {
    configureAsAtLaunch();
    const struct {
        const char* system;
        const char* url;
    } cases[] = {
        {"8.4",
         "https://itunes.apple.com/WebObjects/MZStore.woa/wa/"
         "viewContentsUserReviews?id=912345678&pageNumber=0&"
         "sortOrdering=2&type=Purple+Software&mt=8"},
        {"7.1", "itms-apps://itunes.apple.com/app/id912345678"},
    };
    for (const auto& c : cases) {
        changeDevice([&](DeviceProfile& device) { device.systemVersion = c.system; });
        configureAsAtLaunch();
        Ratewick::rateApp();
        ASSERT_FALSE(UIApplication::sharedApplication().openedURLs().empty());
        EXPECT_EQ(UIApplication::sharedApplication().openedURLs().back(), c.url);
        EXPECT_TRUE(defaults().boolForKey(Ratewick::kRatedCurrentVersion));
    }
}

// The test asks the well-known server but answers from the flags alone: it
// never waits for the server, whatever the server does.
TEST_F(RatewickTest, TheNetworkTestAnswersFromTheFlagsAndOnlyStartsARequest) {
    configureAsAtLaunch();
    auto ratewick = Ratewick::sharedInstance();
    using Flags = Reachability::SimulatedFlags;
    const std::string server = Settings::shared().valueOr("hosts.networkTest", "");
    const struct {
        const char* what;
        NetworkStatus status;
        Flags flags;
        int serverStatus;  // 0: the server answers its page
        std::string address;
        bool connected;
        size_t requests;  // reaching the server
    } cases[] = {
        {"reachable, and the server answers", ReachableViaWiFi, {}, 0, server, true, 1},
        {"the flags cannot be read", ReachableViaWiFi, {false, false, true}, 0, server, false, 0},
        {"a connection would have to be made first",
         ReachableViaWiFi,
         {true, false, false},
         0,
         server,
         false,
         0},
        {"a transient connection will do", NotReachable, {false, true, false}, 0, server, true, 1},
        {"no network", NotReachable, {}, 0, server, false, 0},
        {"the server's answer is not used", ReachableViaWiFi, {}, 503, server, true, 1},
        {"a request that cannot start", ReachableViaWiFi, {}, 0, "not an address", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings::shared().set("hosts.networkTest", c.address);
        Reachability::shared().setSimulatedStatus(c.status);
        Reachability::shared().setSimulatedFlags(c.flags);
        m_server->clearFailures();
        if (c.serverStatus != 0) {
            m_server->failPath("/", c.serverStatus);
        }
        m_server->clearRequests();
        bool connected = false;
        std::thread([&] { connected = ratewick->connectedToNetwork(); }).join();
        EXPECT_EQ(connected, c.connected);
        loop().runUntilIdle();  // the request it started
        EXPECT_EQ(m_server->requestsForPath("/").size(), c.requests);
    }
    EXPECT_TRUE(Log::contains("Could not recover network reachability flags"));
}

TEST_F(RatewickTest, CountsFromManyThreadsAreNeverLost) {
    configureAsAtLaunch();
    seasoned(0, 0);
    constexpr int kPerThread = 200;
    auto report = [] {
        for (int i = 0; i < kPerThread; ++i) {
            Ratewick::userDidSignificantEvent(false);
            Ratewick::appEnteredForeground(false);
        }
    };
    std::thread first(report), second(report);
    first.join();
    second.join();
    Ratewick::waitUntilIdle();
    EXPECT_EQ(count(Ratewick::kSignificantEventCount), 2 * kPerThread);
    EXPECT_EQ(count(Ratewick::kUseCount), 2 * kPerThread);
}

// Stored counts may stand anywhere, the top of the range included: counting stops there.
TEST_F(RatewickTest, CountsStopAtTheTopOfTheirRange) {
    configureAsAtLaunch();
    constexpr int64_t kTop = std::numeric_limits<int64_t>::max();
    for (int64_t stored : {kTop - 1, kTop}) {
        SCOPED_TRACE(stored);
        seasoned(0, stored);
        defaults().setInteger(stored, Ratewick::kSignificantEventCount);
        Ratewick::appEnteredForeground(false);
        Ratewick::userDidSignificantEvent(false);
        Ratewick::waitUntilIdle();
        EXPECT_EQ(count(Ratewick::kUseCount), kTop);
        EXPECT_EQ(count(Ratewick::kSignificantEventCount), kTop);
    }
}

}  // namespace
