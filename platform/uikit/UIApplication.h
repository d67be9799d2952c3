#pragma once
// The application: its life cycle and delegate, URLs handed to and from
// other apps, the status bar and badge, background tasks, shakes, and user
// and local notifications. Tests and the host drive what the system would
// (launch, going to the background, the user's answer to the notification
// prompt, an incoming URL) through the simulate*/handle* members.
// Main thread only.
//
// Life-cycle order, as UIKit runs it (the delegate is told first, then the
// notification is posted with no object):
//   launch: willFinishLaunchingWithOptions, didFinishLaunchingWithOptions,
//           "UIApplicationDidFinishLaunchingNotification", the launch URL
//           (applicationOpenURL) if any, then becoming active
//   becoming active: state Active, applicationDidBecomeActive, "UIApplicationDidBecomeActiveNotification"
//   resigning active: applicationWillResignActive, "UIApplicationWillResignActiveNotification", state
//   Inactive entering the background: (resigning active first,) state Background,
//           applicationDidEnterBackground, "UIApplicationDidEnterBackgroundNotification"
//   entering the foreground: applicationWillEnterForeground,
//           "UIApplicationWillEnterForegroundNotification", state Inactive, then becoming active
//
// Local notifications fire on the run loop's clock: while active the
// delegate receives them; otherwise they are shown to the user (when the
// user allows any notification) and wait in deliveredNotifications() until
// the user opens one (openDeliveredNotification).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UILocalNotification.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIUserNotificationSettings.h"
#include "platform/uikit/UIViewController.h"

class UIWindow;

enum class UIApplicationState { Active = 0, Inactive = 1, Background = 2 };

// Whether the user lets the app work in the background (Settings, General, Background App Refresh).
enum class UIBackgroundRefreshStatus { Restricted = 0, Denied = 1, Available = 2 };

using UIBackgroundTaskIdentifier = uint64_t;
inline constexpr UIBackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

inline constexpr const char* UIApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillTerminateNotification =
    "UIApplicationWillTerminateNotification";
inline constexpr const char* UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";

inline constexpr const char* UIApplicationLaunchOptionsLocationKey = "UIApplicationLaunchOptionsLocationKey";
inline constexpr const char* UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
inline constexpr const char* UIApplicationLaunchOptionsSourceApplicationKey =
    "UIApplicationLaunchOptionsSourceApplicationKey";
inline constexpr const char* UIApplicationLaunchOptionsAnnotationKey =
    "UIApplicationLaunchOptionsAnnotationKey";

// Opens this application's page in the system settings.
inline constexpr const char* UIApplicationOpenSettingsURLString = "app-settings:";

class UIApplication : public UIResponder {
public:
    static UIApplication& sharedApplication();
    // Tests: a new application, not launched, with the default schemes and no notifications.
    static void resetSharedApplication();

    ~UIApplication() override;
    UIApplication(const UIApplication&) = delete;
    UIApplication& operator=(const UIApplication&) = delete;

    // The application keeps its delegate for its whole life.
    std::shared_ptr<UIApplicationDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) { m_delegate = std::move(delegate); }

    // --- Life cycle ---
    // Launches once (false, with a log line, when already launched); returns
    // what didFinishLaunchingWithOptions answered. `launchOptions` is an
    // object keyed by the UIApplicationLaunchOptions*Key names.
    bool launch(std::shared_ptr<UIApplicationDelegate> delegate,
                const nlohmann::json& launchOptions = nlohmann::json::object());
    // A launch by the system with the app kept in the background (a region event).
    bool launchInBackground(std::shared_ptr<UIApplicationDelegate> delegate,
                            const nlohmann::json& launchOptions = nlohmann::json::object());
    bool isLaunched() const { return m_launched; }
    UIApplicationState applicationState() const { return m_state; }
    // Each is refused (false) from a state where it cannot happen.
    bool simulateResignActive();
    bool simulateBecomeActive();
    bool simulateEnterBackground();
    bool simulateEnterForeground();
    void simulateTerminate();

    // --- The system's own alerts (permission prompts) ---
    // An alert of the system's over the app takes an active app out of the
    // active state, as on a device: it resigns active on a later run-loop
    // turn, and once the last such alert has gone it becomes active again on
    // a later turn (unless it left the foreground meanwhile). Platform layers
    // call these around the question they show; the id ends that alert only.
    using SystemAlertId = uint64_t;
    SystemAlertId systemAlertWillShow(std::string what);
    void systemAlertDidHide(SystemAlertId alert);
    // What the system's alerts on screen ask about, oldest first.
    std::vector<std::string> systemAlertsShown() const;

    // --- Background work allowed by the user ---
    UIBackgroundRefreshStatus backgroundRefreshStatus() const { return m_backgroundRefreshStatus; }
    void simulateBackgroundRefreshStatus(UIBackgroundRefreshStatus status) {
        m_backgroundRefreshStatus = status;
    }
    // Low-power mode exists from system version 9 on; before that it can't be asked about.
    bool offersLowPowerMode() const;
    // False wherever the system has no low-power mode.
    bool isLowPowerModeEnabled() const { return offersLowPowerMode() && m_lowPowerMode; }
    void simulateLowPowerMode(bool enabled) { m_lowPowerMode = enabled; }

    // --- URLs ---
    // Hands the URL to the app that opens its scheme: true and recorded when
    // there is one, else false with a log line.
    bool openURL(const std::string& url);
    // Whether some installed app opens the URL's scheme (case-insensitive).
    bool canOpenURL(const std::string& url) const;
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }
    // The schemes installed apps open (lower case, without the colon).
    void setOpenableSchemes(std::set<std::string> schemes);
    const std::set<std::string>& openableSchemes() const { return m_schemes; }
    // Another app opens a URL in this one; the app comes to the foreground
    // around it when it was in the background. Returns the delegate's answer.
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication,
                       const nlohmann::json& annotation = nullptr);
    // The watch asks something; passed to the delegate.
    void handleWatchKitExtensionRequest(const nlohmann::json& userInfo,
                                        std::function<void(nlohmann::json)> reply);

    // --- Status bar, badge and the like ---
    UIStatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(UIStatusBarStyle style, bool animated = false);
    bool isStatusBarHidden() const;
    void setStatusBarHidden(bool hidden, bool animated = false);
    UIInterfaceOrientation statusBarOrientation() const;
    bool isNetworkActivityIndicatorVisible() const { return m_networkActivityIndicatorVisible; }
    void setNetworkActivityIndicatorVisible(bool visible) { m_networkActivityIndicatorVisible = visible; }
    bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled) { m_idleTimerDisabled = disabled; }
    int applicationIconBadgeNumber() const { return m_badgeNumber; }
    // Needs the user's permission for badges; without it nothing changes (and a log line says so).
    void setApplicationIconBadgeNumber(int number);

    // --- Windows and events ---
    UIWindow* keyWindow() const;
    std::vector<UIWindow*> windows() const;
    // To the key window (log line and nothing when there is none).
    void sendEvent(UIEvent& event);

    // --- Interaction ---
    // New touches are refused while interaction is off: between
    // beginIgnoringInteractionEvents and as many endIgnoringInteractionEvents,
    // and while the UIKit layer runs an animated transition (a presentation,
    // a dismissal, a navigation push or pop), as on the platform.
    void beginIgnoringInteractionEvents();
    void endIgnoringInteractionEvents();
    bool isIgnoringInteractionEvents() const;
    // Why interaction is off, e.g. "interaction is off during the presentation
    // of LXHelpViewController"; "" while it is on.
    std::string interactionOffReason() const;
    // For the UIKit layer: interaction is off during `what` ("the presentation
    // of X") for as long as the returned hold lives.
    std::shared_ptr<void> holdInteractionOff(std::string what);
    // The device is shaken: motion began then ended, to the first responder
    // else the key window. false when there is no key window.
    bool simulateShake();
    // The system runs low on memory: the notification is posted, then every
    // controller with a loaded view in the windows (children and presented
    // ones included) gets didReceiveMemoryWarning, each once.
    void simulateMemoryWarning();
    UIResponder* nextResponder() const override;

    // --- User notifications ---
    // The system asks the user; the answer comes on the run loop to the
    // delegate's didRegisterUserNotificationSettings.
    void registerUserNotificationSettings(const UIUserNotificationSettings& settings);
    UIUserNotificationSettings currentUserNotificationSettings() const { return m_notificationSettings; }
    // The user's answer to the prompts: the types allowed (of those asked
    // for); none means everything asked for is allowed.
    void setScriptedNotificationGrant(std::optional<uint32_t> types) { m_scriptedGrant = types; }
    int notificationRegistrationCount() const { return m_registrations; }

    // --- Local notifications ---
    void scheduleLocalNotification(const UILocalNotification& notification);
    // Fires on the next run-loop turn.
    void presentLocalNotificationNow(const UILocalNotification& notification);
    // Every scheduled and delivered notification equal to this one.
    void cancelLocalNotification(const UILocalNotification& notification);
    void cancelAllLocalNotifications();
    // In the order they were scheduled.
    std::vector<UILocalNotification> scheduledLocalNotifications() const;
    // Shown to the user while the app was not active, oldest first.
    const std::vector<UILocalNotification>& deliveredNotifications() const { return m_delivered; }
    // The user opens a delivered notification: the app comes to the
    // foreground and the delegate receives it (before becoming active). false for a bad index.
    bool openDeliveredNotification(size_t index);

    // --- Background tasks (recorded; they never expire here) ---
    UIBackgroundTaskIdentifier beginBackgroundTaskWithName(const std::string& name,
                                                           std::function<void()> expirationHandler = nullptr);
    UIBackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(
        std::function<void()> expirationHandler);
    void endBackgroundTask(UIBackgroundTaskIdentifier identifier);
    // The names of the tasks begun and not yet ended ("" for unnamed ones), in the order begun.
    std::vector<std::string> activeBackgroundTasks() const;

private:
    UIApplication();
    bool launchInState(std::shared_ptr<UIApplicationDelegate> delegate, const nlohmann::json& launchOptions,
                       bool background);
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    void post(const char* name);
    void fire(uint64_t serial);
    void deliver(const UILocalNotification& notification);

    struct Scheduled {
        uint64_t serial;
        UILocalNotification notification;
        RunLoop::ItemId timer;
    };
    struct BackgroundTask {
        std::string name;
        std::function<void()> expirationHandler;
    };

    std::shared_ptr<UIApplicationDelegate> m_delegate;
    bool m_launched = false;
    UIApplicationState m_state = UIApplicationState::Inactive;
    UIBackgroundRefreshStatus m_backgroundRefreshStatus = UIBackgroundRefreshStatus::Available;
    bool m_lowPowerMode = false;

    std::set<std::string> m_schemes;
    std::vector<std::string> m_openedURLs;

    UIStatusBarStyle m_statusBarStyle = UIStatusBarStyle::Default;
    bool m_networkActivityIndicatorVisible = false;
    bool m_idleTimerDisabled = false;
    int m_badgeNumber = 0;

    // What keeps interaction off: the app's begin/end count and the layer's
    // holds by serial (newest last). Shared with the holds, which may outlive
    // the application.
    struct InteractionState {
        int ignoring = 0;
        uint64_t nextHold = 1;
        std::map<uint64_t, std::string> holds;
    };
    std::shared_ptr<InteractionState> m_interaction = std::make_shared<InteractionState>();

    UIUserNotificationSettings m_notificationSettings;
    std::optional<uint32_t> m_scriptedGrant;
    int m_registrations = 0;

    std::vector<Scheduled> m_scheduled;
    std::vector<UILocalNotification> m_delivered;
    uint64_t m_nextSerial = 1;

    std::map<SystemAlertId, std::string> m_systemAlerts;
    // The app resigned active for the system's alerts and has not come back.
    bool m_resignedForSystemAlerts = false;

    std::map<UIBackgroundTaskIdentifier, BackgroundTask> m_backgroundTasks;
    UIBackgroundTaskIdentifier m_nextTask = 1;
};
