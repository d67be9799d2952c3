/*
 * Drives the simulated UIApplication through launch, state transitions, URL handling, notification
 * permission and local notifications. It also covers the shake responder chain, UIDevice and
 * UIPasteboard. A recording delegate logs each callback with the application state at that moment.
 * The fixture observes the four lifecycle notifications into the same log, so expectations check
 * the order of delegate calls and notifications together. Shared singletons are reset before and
 * after each test, and timed behaviour is stepped with loop().runUntilIdle() or loop().advance().
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/log/Log.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/WayfelTest.h"

namespace {

// Returns "?" for a value outside the three listed states, so every value yields a printable name.
const char* stateName(UIApplicationState state) {
    switch (state) {
        case UIApplicationState::Active:
            return "active";
        case UIApplicationState::Inactive:
            return "inactive";
        case UIApplicationState::Background:
            return "background";
    }
    return "?";
}

// Writes down every call with the state the application was in during it.
class RecordingDelegate : public UIResponder, public UIApplicationDelegate {
public:
    std::vector<std::string> calls;
    std::vector<UIUserNotificationSettings> settings;
    std::vector<UILocalNotification> received;
    // Returned from applicationOpenURL, so a test can make the delegate refuse URLs.
    bool handlesURLs = true;

    void note(const std::string& what) {
        // The state is read from the shared application at call time, and that is what the
        // "(active)"-style suffixes in the expectations record.
        calls.push_back(what + " (" + stateName(UIApplication::sharedApplication().applicationState()) + ")");
    }
    bool willFinishLaunchingWithOptions(const nlohmann::json&) override {
        note("willFinish");
        return true;
    }
    bool didFinishLaunchingWithOptions(const nlohmann::json&) override {
        note("didFinish");
        return true;
    }
    void applicationWillResignActive() override { note("willResignActive"); }
    void applicationDidEnterBackground() override { note("didEnterBackground"); }
    void applicationWillEnterForeground() override { note("willEnterForeground"); }
    void applicationDidBecomeActive() override { note("didBecomeActive"); }
    bool applicationOpenURL(const std::string& url, const std::string& source,
                            const nlohmann::json&) override {
        note("openURL " + url + " from " + source);
        return handlesURLs;
    }
    void didRegisterUserNotificationSettings(const UIUserNotificationSettings& granted) override {
        note("didRegister " + std::to_string(granted.types));
        settings.push_back(granted);
    }
    void didReceiveLocalNotification(const UILocalNotification& notification) override {
        note("received " + notification.alertBody());
        received.push_back(notification);
    }
    // An unhandled shake ends up here after passing through the window and the application.
    void motionEnded(UIEventSubtype, const UIEvent&) override { note("delegate shaken"); }
};

class ApplicationTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        resetUIKit();
        m_delegate = std::make_shared<RecordingDelegate>();
        // Each notification is logged by its name through the delegate's note, so it lands in the
        // same list as the delegate calls. The expectations show each constant's value is its own
        // name.
        for (const char* name :
             {UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification,
              UIApplicationWillEnterForegroundNotification, UIApplicationDidBecomeActiveNotification}) {
            NSNotificationCenter::defaultCenter().addObserverForName(
                name, nullptr, [this](const NSNotification& n) { m_delegate->note(n.name); });
        }
    }
    void TearDown() override {
        resetUIKit();
        WayfelTest::TearDown();
    }
    // Each singleton keeps state between tests, so this runs both before and after every test.
    static void resetUIKit() {
        UIApplication::resetSharedApplication();
        AlertCenter::reset();
        UIGestureEnvironment::reset();
        UIDevice::resetCurrentDevice();
        UIPasteboard::resetGeneralPasteboard();
    }

    UIApplication& app() { return UIApplication::sharedApplication(); }
    // Returns the log so far and empties it, so each check sees only the calls made since the
    // previous check.
    std::vector<std::string> takeCalls() { return std::exchange(m_delegate->calls, {}); }

    std::shared_ptr<RecordingDelegate> m_delegate;
};

using Calls = std::vector<std::string>;

TEST_F(ApplicationTest, LifeCycleRunsInUIKitsOrderWithItsNotifications) {
    EXPECT_TRUE(app().launch(m_delegate));
    // Launching runs both finishing callbacks while still inactive, and only then becomes active.
    EXPECT_EQ(takeCalls(), (Calls{"willFinish (inactive)", "didFinish (inactive)", "didBecomeActive (active)",
                                  "UIApplicationDidBecomeActiveNotification (active)"}));

    // Each step calls a UIApplication member through a member pointer. It then checks whether the
    // transition was accepted, which callbacks and notifications it produced, and the state that
    // results.
    struct Step {
        const char* name;
        bool (UIApplication::*action)();
        bool accepted;
        Calls calls;
        UIApplicationState after;
    };
    // Rejected transitions produce no calls and leave the state unchanged: resigning twice,
    // becoming active straight from the background, and foregrounding an app that is already
    // active. Entering the background from active first goes through resigning active.
    const Step steps[] = {
        {"resign",
         &UIApplication::simulateResignActive,
         true,
         {"willResignActive (active)", "UIApplicationWillResignActiveNotification (active)"},
         UIApplicationState::Inactive},
        {"resign again", &UIApplication::simulateResignActive, false, {}, UIApplicationState::Inactive},
        {"become active",
         &UIApplication::simulateBecomeActive,
         true,
         {"didBecomeActive (active)", "UIApplicationDidBecomeActiveNotification (active)"},
         UIApplicationState::Active},
        {"background",
         &UIApplication::simulateEnterBackground,
         true,
         {"willResignActive (active)", "UIApplicationWillResignActiveNotification (active)",
          "didEnterBackground (background)", "UIApplicationDidEnterBackgroundNotification (background)"},
         UIApplicationState::Background},
        {"become active from the background",
         &UIApplication::simulateBecomeActive,
         false,
         {},
         UIApplicationState::Background},
        {"foreground",
         &UIApplication::simulateEnterForeground,
         true,
         {"willEnterForeground (background)", "UIApplicationWillEnterForegroundNotification (background)",
          "didBecomeActive (active)", "UIApplicationDidBecomeActiveNotification (active)"},
         UIApplicationState::Active},
        {"foreground again", &UIApplication::simulateEnterForeground, false, {}, UIApplicationState::Active},
    };
    for (const auto& step : steps) {
        EXPECT_EQ((app().*step.action)(), step.accepted) << step.name;
        EXPECT_EQ(takeCalls(), step.calls) << step.name;
        EXPECT_EQ(app().applicationState(), step.after) << step.name;
    }
    // A second launch is refused even after all these transitions.
    EXPECT_FALSE(app().launch(m_delegate)) << "launches once";
}

TEST_F(ApplicationTest, LaunchOptionsBringTheURLOrKeepTheAppInTheBackground) {
    // A launch URL reaches the delegate after didFinish and before the app becomes active, so
    // openURL sees the inactive state.
    app().launch(m_delegate, {{UIApplicationLaunchOptionsURLKey, "wayfel://x"},
                              {UIApplicationLaunchOptionsSourceApplicationKey, "com.apple.Maps"}});
    EXPECT_EQ(takeCalls(),
              (Calls{"willFinish (inactive)", "didFinish (inactive)",
                     "openURL wayfel://x from com.apple.Maps (inactive)", "didBecomeActive (active)",
                     "UIApplicationDidBecomeActiveNotification (active)"}));

    UIApplication::resetSharedApplication();
    // A launch in the background runs both finishing callbacks in the background state and never
    // becomes active.
    app().launchInBackground(m_delegate, {{UIApplicationLaunchOptionsLocationKey, true}});
    EXPECT_EQ(takeCalls(), (Calls{"willFinish (background)", "didFinish (background)"}));
    EXPECT_EQ(app().applicationState(), UIApplicationState::Background);
}

TEST_F(ApplicationTest, URLsOpenByInstalledSchemeAndIncomingOnesForegroundTheApp) {
    struct Case {
        const char* url;
        bool opens;
    };
    // Schemes match without regard to case, as the TEL: row shows. A string with no scheme, with a
    // leading colon or with a scheme starting with a digit opens nothing.
    const Case cases[] = {
        {"http://maps.google.com/?daddr=x", true},
        {"TEL:+44%20123", true},
        {"app-settings:", true},
        {UIApplicationOpenSettingsURLString, true},
        {"comgooglemaps://?saddr=a", false},
        {"no scheme", false},
        {"", false},
        {":nothing", false},
        {"1http://x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app().canOpenURL(c.url), c.opens) << c.url;
        EXPECT_EQ(app().openURL(c.url), c.opens) << c.url;
    }
    // Only successful opens are recorded. The settings constant is recorded as "app-settings:", so
    // that text appears twice.
    EXPECT_EQ(app().openedURLs(),
              (std::vector<std::string>{"http://maps.google.com/?daddr=x", "TEL:+44%20123",
                                        "app-settings:", "app-settings:"}));
    // This list replaces the openable schemes rather than adding to them. So tel stops opening,
    // while the uppercase HTTP entry still matches http.
    app().setOpenableSchemes({"comgooglemaps", "comgooglemaps-x-callback", "HTTP"});
    EXPECT_TRUE(app().canOpenURL("comgooglemaps-x-callback://?saddr=a"));
    EXPECT_TRUE(app().canOpenURL("http://x"));
    EXPECT_FALSE(app().canOpenURL("tel:1"));

    app().launch(m_delegate);
    app().simulateEnterBackground();
    takeCalls();
    // An incoming URL in the background first enters the foreground, then calls openURL while
    // inactive, then becomes active.
    EXPECT_TRUE(app().handleOpenURL("maps://?daddr=x", "com.apple.Maps"));
    EXPECT_EQ(takeCalls(),
              (Calls{"willEnterForeground (background)",
                     "UIApplicationWillEnterForegroundNotification (background)",
                     "openURL maps://?daddr=x from com.apple.Maps (inactive)", "didBecomeActive (active)",
                     "UIApplicationDidBecomeActiveNotification (active)"}));
    m_delegate->handlesURLs = false;
    // handleOpenURL passes on the delegate's answer, so a refusing delegate makes it return false.
    EXPECT_FALSE(app().handleOpenURL("maps://", "x"));
}

TEST_F(ApplicationTest, NotificationPermissionIsAnsweredLaterWithWhatTheUserAllows) {
    app().launch(m_delegate);
    takeCalls();
    const auto asked = UIUserNotificationSettings::settingsForTypes(UIUserNotificationTypeAlert |
                                                                    UIUserNotificationTypeSound);
    struct Case {
        std::optional<uint32_t> grant;
        uint32_t expected;
    };
    // With no scripted grant, the user allows exactly what was asked, Alert|Sound, which the
    // expectation gives as 6. A scripted grant is intersected with the request, so Alert|Badge
    // leaves only Alert.
    const Case cases[] = {
        {std::nullopt, 6},
        {UIUserNotificationTypeNone, 0},
        {UIUserNotificationTypeAlert | UIUserNotificationTypeBadge, UIUserNotificationTypeAlert},
    };
    for (const auto& c : cases) {
        app().setScriptedNotificationGrant(c.grant);
        app().registerUserNotificationSettings(asked);
        // The answer arrives on a later turn of the loop, not inside
        // registerUserNotificationSettings.
        EXPECT_TRUE(takeCalls().empty()) << "the answer comes on the run loop";
        loop().runUntilIdle();
        EXPECT_EQ(takeCalls(), (Calls{"didRegister " + std::to_string(c.expected) + " (active)"}));
        EXPECT_EQ(app().currentUserNotificationSettings().types, c.expected);
    }
    // Each of the three requests counts, including the one that was granted nothing.
    EXPECT_EQ(app().notificationRegistrationCount(), 3);
}

TEST_F(ApplicationTest, LocalNotificationsFireAtTheirDateToTheAppOrToTheUser) {
    app().launch(m_delegate);
    app().registerUserNotificationSettings(UIUserNotificationSettings::settingsForTypes(
        UIUserNotificationTypeAlert | UIUserNotificationTypeSound | UIUserNotificationTypeBadge));
    loop().runUntilIdle();
    takeCalls();

    UILocalNotification alarm;
    alarm.setAlertBody("Arriving");
    alarm.setSoundName(UILocalNotificationDefaultSoundName);
    alarm.setFireDate(loop().now() + 5);
    app().scheduleLocalNotification(alarm);
    // A copy with a different body is scheduled and then cancelled, leaving only the original, so
    // cancelling removes just the matching notification.
    UILocalNotification other = alarm;
    other.setAlertBody("Cancelled");
    app().scheduleLocalNotification(other);
    app().cancelLocalNotification(other);
    ASSERT_EQ(app().scheduledLocalNotifications(), std::vector<UILocalNotification>{alarm});
    // Advancing 4.9 of the 5 seconds fires nothing. The remaining 0.1 reaches the fire date
    // exactly.
    loop().advance(4.9);
    EXPECT_TRUE(takeCalls().empty());
    loop().advance(0.1);
    EXPECT_EQ(takeCalls(), (Calls{"received Arriving (active)"}));
    // Fired while the app is active, the notification goes to the delegate and is neither kept as
    // scheduled nor listed as delivered to the user.
    EXPECT_TRUE(app().scheduledLocalNotifications().empty());
    EXPECT_TRUE(app().deliveredNotifications().empty());

    // In the background, the notification is delivered to the user instead, and its badge number
    // is applied to the app icon.
    app().simulateEnterBackground();
    alarm.setFireDate(loop().now() + 5);
    alarm.setApplicationIconBadgeNumber(1);
    app().scheduleLocalNotification(alarm);
    loop().advance(5);
    takeCalls();
    ASSERT_EQ(app().deliveredNotifications(), std::vector<UILocalNotification>{alarm});
    EXPECT_EQ(app().applicationIconBadgeNumber(), 1);
    EXPECT_TRUE(m_delegate->received.size() == 1) << "not given to the app while in the background";

    // Only one notification has been delivered, so index 1 is out of range. Opening index 0 brings
    // the app to the foreground and hands the notification to the delegate while inactive.
    EXPECT_FALSE(app().openDeliveredNotification(1));
    EXPECT_TRUE(app().openDeliveredNotification(0));
    EXPECT_EQ(takeCalls(), (Calls{"willEnterForeground (background)",
                                  "UIApplicationWillEnterForegroundNotification (background)",
                                  "received Arriving (inactive)", "didBecomeActive (active)",
                                  "UIApplicationDidBecomeActiveNotification (active)"}));
    EXPECT_TRUE(app().deliveredNotifications().empty());
}

TEST_F(ApplicationTest, WithoutPermissionABackgroundNotificationReachesNoOne) {
    app().launch(m_delegate);
    app().simulateEnterBackground();
    UILocalNotification alarm;
    alarm.setAlertBody("Arriving");
    app().scheduleLocalNotification(alarm);  // no date: fires at once
    // Without granted permission, scheduling logs this warning.
    EXPECT_TRUE(Log::contains("haven't received permission from the user to display alerts"));
    app().cancelAllLocalNotifications();
    EXPECT_TRUE(app().scheduledLocalNotifications().empty());
    // Presenting at once also reaches neither the user nor the delegate, and the badge number
    // stays 0 when set.
    app().presentLocalNotificationNow(alarm);
    loop().runUntilIdle();
    EXPECT_TRUE(app().deliveredNotifications().empty());
    EXPECT_TRUE(m_delegate->received.empty());
    app().setApplicationIconBadgeNumber(3);
    EXPECT_EQ(app().applicationIconBadgeNumber(), 0);
}

// A shake goes to the first responder, else to the key window; unhandled, it
// travels up the responder chain through the window and the application to the delegate.
TEST_F(ApplicationTest, AShakeGoesToTheFirstResponderElseTheKeyWindow) {
    // Each override logs its entry and then calls its base implementation, so the event keeps
    // travelling up the chain.
    class ShakeWindow : public UIWindow {
    public:
        std::vector<std::string>* log = nullptr;
        void motionEnded(UIEventSubtype motion, const UIEvent& event) override {
            log->push_back(motion == UIEventSubtype::MotionShake ? "window shaken" : "window moved");
            UIWindow::motionEnded(motion, event);
        }
    };
    class Field : public UIView {
    public:
        std::vector<std::string>* log = nullptr;
        bool canBecomeFirstResponder() const override { return true; }
        void motionEnded(UIEventSubtype motion, const UIEvent& event) override {
            log->push_back("field shaken");
            UIView::motionEnded(motion, event);
        }
    };
    app().launch(m_delegate);
    // With no key window, the shake has no receiver and is reported as unhandled.
    EXPECT_FALSE(app().simulateShake()) << "no key window yet";
    takeCalls();

    auto window = std::make_shared<ShakeWindow>();
    window->log = &m_delegate->calls;
    window->makeKeyAndVisible();
    EXPECT_TRUE(app().simulateShake());
    EXPECT_EQ(takeCalls(), (Calls{"window shaken", "delegate shaken (active)"}));

    auto field = std::make_shared<Field>();
    field->log = &m_delegate->calls;
    window->addSubview(field);
    // Field returns true from canBecomeFirstResponder, which becomeFirstResponder needs. Once it
    // is first responder, it receives the shake before its window and the delegate.
    ASSERT_TRUE(field->becomeFirstResponder());
    app().simulateShake();
    EXPECT_EQ(takeCalls(), (Calls{"field shaken", "window shaken", "delegate shaken (active)"}));
    field->resignFirstResponder();
}

TEST_F(ApplicationTest, DeviceFollowsTheProfileAndKeepsItsVendorIdentifier) {
    struct Case {
        DeviceIdiom idiom;
        UIUserInterfaceIdiom expected;
        const char* model;
    };
    // An unspecified idiom stays unspecified in UIDevice but still reports the phone model.
    for (const Case& c : {Case{DeviceIdiom::Phone, UIUserInterfaceIdiom::Phone, "iPhone"},
                          Case{DeviceIdiom::Pad, UIUserInterfaceIdiom::Pad, "iPad"},
                          Case{DeviceIdiom::Unspecified, UIUserInterfaceIdiom::Unspecified, "iPhone"}}) {
        changeDevice([&](DeviceProfile& d) { d.idiom = c.idiom; });
        EXPECT_EQ(UIDevice::currentDevice().userInterfaceIdiom(), c.expected);
        EXPECT_EQ(UIDevice::currentDevice().model(), c.model);
    }
    EXPECT_EQ(UIDevice::currentDevice().systemVersion(), "8.4");

    // The identifier is a 36-character UUID string, and position 14 holds the version digit, which
    // is 4 for a random UUID.
    std::string id = UIDevice::currentDevice().identifierForVendor();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');
    // The identifier is stored under the data directory, so a relaunch followed by a fresh
    // UIDevice reads back the same value.
    relaunch();
    UIDevice::resetCurrentDevice();
    EXPECT_EQ(UIDevice::currentDevice().identifierForVendor(), id) << "stable across launches";

    // An unreadable identifier file is set aside as identifierForVendor.corrupt, and a new
    // identifier of the same length is generated.
    std::ofstream(dataDir() / "Library" / "identifierForVendor") << "garbage\n";
    UIDevice::resetCurrentDevice();
    std::string fresh = UIDevice::currentDevice().identifierForVendor();
    EXPECT_NE(fresh, id);
    EXPECT_EQ(fresh.size(), 36u);
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "Library" / "identifierForVendor.corrupt"));
}

TEST_F(ApplicationTest, ThePasteboardHoldsTextOrAURL) {
    auto& board = UIPasteboard::generalPasteboard();
    EXPECT_FALSE(board.string());
    // string and URL hold one value at a time, so setting one clears the other.
    board.setString("http://goo.gl/maps/x");
    EXPECT_EQ(board.string(), "http://goo.gl/maps/x");
    EXPECT_FALSE(board.URL());
    board.setURL("http://goo.gl/maps/y");
    EXPECT_EQ(board.URL(), "http://goo.gl/maps/y");
    EXPECT_FALSE(board.string());
    // Items that are not objects are skipped, so only the entry with a plain-text value yields a
    // string. The three setter calls bring changeCount to 3.
    board.setItems(nlohmann::json::array({"not an item", {{"public.utf8-plain-text", "a"}}}));
    EXPECT_EQ(board.strings(), std::vector<std::string>{"a"});
    EXPECT_EQ(board.changeCount(), 3);
}

}  // namespace
