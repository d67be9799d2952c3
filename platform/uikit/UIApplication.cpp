/*
 * Implements the application singleton: a life-cycle state machine that tells the delegate and
 * posts notifications, URL scheme checks, badge and status-bar settings, interaction locks, and
 * local-notification timers on the main run loop. The public simulate*, handle* and open* entry
 * points decide from the current state which of the private becomeActive, resignActive,
 * enterBackground and enterForeground steps to run. Work posted with `this` as target is cancelled
 * by the destructor, while the system-alert callbacks are posted without a target and look up
 * sharedApplication() when they run. Interaction holds reach the InteractionState through weak
 * pointers, so a hold can outlive the application.
 */
#include "platform/uikit/UIApplication.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringCompare.h"
#include "platform/json/JSONText.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// Never destroyed at exit: the delegate's windows and views must not outlive the run loop they touch.
UIApplication* g_application = nullptr;

// Lower case and without colons, the form schemeOf produces, so canOpenURL can match them
// directly; copied into each new application's m_schemes.
const std::set<std::string> kDefaultSchemes = {"http", "https",     "tel",  "mailto",      "sms",
                                               "maps", "itms-apps", "itms", "app-settings"};

// The URL's scheme in lower case, or "" when the text has none.
std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return {};
    }
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        auto c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return {};
        }
        scheme.push_back(static_cast<char>(std::tolower(c)));
    }
    return scheme;
}

const char* stateName(UIApplicationState state) {
    switch (state) {
        case UIApplicationState::Active:
            return "active";
        case UIApplicationState::Inactive:
            return "inactive";
        case UIApplicationState::Background:
            return "background";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

}  // namespace

UIApplication& UIApplication::sharedApplication() {
    if (!g_application) {
        // Created on first use and kept until resetSharedApplication; any call after a reset
        // yields a fresh, unlaunched instance.
        g_application = new UIApplication;
    }
    return *g_application;
}

// The unique_ptr destroys the old instance when this scope ends, which runs the destructor's
// unregistering and run-loop cancelling.
void UIApplication::resetSharedApplication() {
    // Taken out of the global first, so that code run by the delegate's destructor finds no stale
    // application.
    std::unique_ptr<UIApplication> old(std::exchange(g_application, nullptr));
}

UIApplication::UIApplication() : m_schemes(kDefaultSchemes) {
    // Registered so UIWindow can reach the application as a responder; the destructor undoes it.
    UIWindow::setApplicationResponder(this);
}

UIApplication::~UIApplication() {
    UIWindow::setApplicationResponder(nullptr);
    // Cancels the notification timers and the settings answer posted with this as target, whose
    // lambdas hold a raw this.
    RunLoop::main().cancelTarget(this);
}

// --- Life cycle ---

bool UIApplication::launch(std::shared_ptr<UIApplicationDelegate> delegate,
                           const nlohmann::json& launchOptions) {
    return launchInState(std::move(delegate), launchOptions, false);
}

bool UIApplication::launchInBackground(std::shared_ptr<UIApplicationDelegate> delegate,
                                       const nlohmann::json& launchOptions) {
    return launchInState(std::move(delegate), launchOptions, true);
}

bool UIApplication::launchInState(std::shared_ptr<UIApplicationDelegate> delegate,
                                  const nlohmann::json& launchOptions, bool background) {
    if (m_launched) {
        LXLog("the application is already launched");
        return false;
    }
    // Set before any delegate call, so a launch attempted from inside the delegate's callbacks is
    // refused.
    m_launched = true;
    m_delegate = std::move(delegate);
    m_state = background ? UIApplicationState::Background : UIApplicationState::Inactive;
    // Anything but a JSON object (null, an array, a string) becomes an empty object, so find and
    // value below always work on an object.
    const nlohmann::json options = launchOptions.is_object() ? launchOptions : nlohmann::json::object();
    // The local copy keeps the same delegate alive through the callbacks even if one of them calls
    // setDelegate.
    auto d = m_delegate;
    bool willFinish = !d || d->willFinishLaunchingWithOptions(options);
    // didFinish is asked even when willFinish answered false; a missing delegate counts as true
    // for both.
    bool didFinish = !d || d->didFinishLaunchingWithOptions(options);
    NSNotificationCenter::defaultCenter().postNotificationName(UIApplicationDidFinishLaunchingNotification,
                                                               nullptr, options);
    // The launch URL reaches the delegate only when both answers were true and the value is a
    // string; its return value is ignored, a missing source becomes "" and a missing annotation
    // JSON null.
    if (auto url = options.find(UIApplicationLaunchOptionsURLKey);
        d && willFinish && didFinish && url != options.end() && url->is_string()) {
        auto source = options.value(UIApplicationLaunchOptionsSourceApplicationKey, std::string());
        auto annotation = options.value(UIApplicationLaunchOptionsAnnotationKey, nlohmann::json());
        d->applicationOpenURL(url->get<std::string>(), source, annotation);
    }
    if (!background) {
        becomeActive();
    }
    // The result is didFinish alone; willFinish only gates the launch URL.
    return didFinish;
}

void UIApplication::post(const char* name) {
    NSNotificationCenter::defaultCenter().postNotificationName(name);
}

void UIApplication::becomeActive() {
    m_state = UIApplicationState::Active;
    if (auto d = m_delegate) {
        d->applicationDidBecomeActive();
    }
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::resignActive() {
    if (auto d = m_delegate) {
        d->applicationWillResignActive();
    }
    post(UIApplicationWillResignActiveNotification);
    m_state = UIApplicationState::Inactive;
}

void UIApplication::enterBackground() {
    m_state = UIApplicationState::Background;
    if (auto d = m_delegate) {
        d->applicationDidEnterBackground();
    }
    post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground() {
    if (auto d = m_delegate) {
        d->applicationWillEnterForeground();
    }
    post(UIApplicationWillEnterForegroundNotification);
    m_state = UIApplicationState::Inactive;
}

bool UIApplication::simulateResignActive() {
    // Only Active can resign; from Inactive or Background this logs the state name and changes
    // nothing.
    if (m_state != UIApplicationState::Active) {
        LXLog("cannot resign active while {}", stateName(m_state));
        return false;
    }
    resignActive();
    return true;
}

bool UIApplication::simulateBecomeActive() {
    if (m_state != UIApplicationState::Inactive) {
        LXLog("cannot become active while {}", stateName(m_state));
        return false;
    }
    becomeActive();
    return true;
}

// --- The system's own alerts ---

UIApplication::SystemAlertId UIApplication::systemAlertWillShow(std::string what) {
    // Ids never repeat, so an alert of an application since replaced ends nothing here.
    static std::atomic<SystemAlertId> next{1};
    const SystemAlertId alert = next++;
    // Only the first alert of a run schedules the resign; alerts added while others are up just
    // join the map.
    const bool first = m_systemAlerts.empty();
    m_systemAlerts.emplace(alert, std::move(what));
    if (first) {
        // Reads the state when it runs, not now: if every alert was hidden again or the app is not
        // Active, nothing happens, so showing and hiding in one turn never resigns. Looking up
        // sharedApplication() instead of capturing this keeps it off an application a reset
        // destroyed.
        RunLoop::main().post([] {
            UIApplication& app = sharedApplication();
            if (!app.m_systemAlerts.empty() && app.m_state == UIApplicationState::Active) {
                app.resignActive();
                // Set only when this lambda made the app resign, so the hide path restores
                // activity only in that case.
                app.m_resignedForSystemAlerts = true;
            }
        });
    }
    return alert;
}

void UIApplication::systemAlertDidHide(SystemAlertId alert) {
    // An unknown or already hidden id (erase returns 0) and a hide that leaves other alerts up
    // both stop here.
    if (m_systemAlerts.erase(alert) == 0 || !m_systemAlerts.empty()) {
        return;
    }
    // On a later turn: an alert shown meanwhile leaves the flag set for its own hide; otherwise
    // the flag is cleared, and the app becomes active only if still Inactive, so one sent to the
    // background meanwhile stays there.
    RunLoop::main().post([] {
        UIApplication& app = sharedApplication();
        if (!app.m_systemAlerts.empty() || !std::exchange(app.m_resignedForSystemAlerts, false)) {
            return;
        }
        if (app.m_state == UIApplicationState::Inactive) {
            app.becomeActive();
        }
    });
}

std::vector<std::string> UIApplication::systemAlertsShown() const {
    std::vector<std::string> shown;
    for (const auto& [alert, what] : m_systemAlerts) {
        shown.push_back(what);
    }
    return shown;
}

bool UIApplication::simulateEnterBackground() {
    if (m_state == UIApplicationState::Background) {
        LXLog("already in the background");
        return false;
    }
    // From Inactive, e.g. during a system alert, the app goes straight to the background without
    // another resign.
    if (m_state == UIApplicationState::Active) {
        resignActive();
    }
    enterBackground();
    return true;
}

bool UIApplication::simulateEnterForeground() {
    if (m_state != UIApplicationState::Background) {
        LXLog("cannot enter the foreground while {}", stateName(m_state));
        return false;
    }
    // Always ends Active: enterForeground leaves the state Inactive, then becomeActive.
    enterForeground();
    becomeActive();
    return true;
}

// Changes no state and has no guard, so it runs in any state and may run more than once.
void UIApplication::simulateTerminate() {
    if (auto d = m_delegate) {
        d->applicationWillTerminate();
    }
    post(UIApplicationWillTerminateNotification);
}

// --- URLs ---

bool UIApplication::canOpenURL(const std::string& url) const {
    std::string scheme = schemeOf(url);
    // Matching ignores case because schemeOf lower-cases, e.g. "MAILTO:x" matches "mailto".
    return !scheme.empty() && m_schemes.count(scheme) > 0;
}

bool UIApplication::openURL(const std::string& url) {
    if (!canOpenURL(url)) {
        LXLog("no installed app opens {}", url);
        return false;
    }
    // Only recorded for openedURLs(); nothing is dispatched anywhere.
    m_openedURLs.push_back(url);
    return true;
}

void UIApplication::setOpenableSchemes(std::set<std::string> schemes) {
    // Replaces the whole set, defaults included.
    m_schemes.clear();
    for (const auto& scheme : schemes) {
        // Appending ':' lets schemeOf check and lower-case the bare name: "Tel" becomes "tel", "my
        // app" is rejected, and "tel:" yields "tel" since only the text before the first colon
        // counts.
        std::string lower = schemeOf(scheme + ":");
        if (lower.empty()) {
            LXLog("not a URL scheme: \"{}\"", scheme);
            continue;
        }
        m_schemes.insert(lower);
    }
}

bool UIApplication::handleOpenURL(const std::string& url, const std::string& sourceApplication,
                                  const nlohmann::json& annotation) {
    // A background app enters the foreground before the delegate sees the URL and becomes active
    // after; an Inactive app also becomes active afterwards, and an Active one goes through no
    // transition. Without a delegate the answer is false.
    bool wasBackground = m_state == UIApplicationState::Background;
    if (wasBackground) {
        enterForeground();
    }
    bool handled = m_delegate && m_delegate->applicationOpenURL(url, sourceApplication, annotation);
    if (wasBackground || m_state == UIApplicationState::Inactive) {
        becomeActive();
    }
    return handled;
}

void UIApplication::handleWatchKitExtensionRequest(const nlohmann::json& userInfo,
                                                   std::function<void(nlohmann::json)> reply) {
    // Without a delegate the request is dropped and reply is never called.
    if (auto d = m_delegate) {
        d->handleWatchKitExtensionRequest(userInfo, std::move(reply));
    }
}

// --- Status bar and badge ---

void UIApplication::setStatusBarStyle(UIStatusBarStyle style, bool /*animated*/) {
    // The animated flag is ignored; the style changes at once.
    m_statusBarStyle = style;
}

bool UIApplication::isStatusBarHidden() const {
    return UIScreen::mainScreen().isStatusBarHidden();
}

void UIApplication::setStatusBarHidden(bool hidden, bool /*animated*/) {
    // Windows are told only of a real change.
    if (UIScreen::mainScreen().isStatusBarHidden() == hidden) {
        return;
    }
    UIScreen::mainScreen().setStatusBarHidden(hidden);
    for (UIWindow* window : UIWindow::windows()) {
        window->statusBarAppearanceDidChange();
    }
}

bool UIApplication::offersLowPowerMode() const {
    // True unless compareNumeric orders the device's system version before "9.0".
    return compareNumeric(DeviceProfile::current().systemVersion, "9.0") !=
           NSComparisonResult::OrderedAscending;
}

UIInterfaceOrientation UIApplication::statusBarOrientation() const {
    return UIScreen::mainScreen().interfaceOrientation();
}

void UIApplication::setApplicationIconBadgeNumber(int number) {
    // Setting 0 is always accepted; a non-zero number needs the Badge type in the settings granted
    // so far, which registerUserNotificationSettings applies only on a later run-loop turn.
    if (number != 0 && !(m_notificationSettings.types & UIUserNotificationTypeBadge)) {
        LXLog(
            "Attempting to badge the application icon but haven't received permission from the user to badge "
            "the "
            "application");
        return;
    }
    m_badgeNumber = number;
}

// --- Windows and events ---

UIWindow* UIApplication::keyWindow() const {
    return UIWindow::keyWindow();
}

std::vector<UIWindow*> UIApplication::windows() const {
    return UIWindow::windows();
}

void UIApplication::sendEvent(UIEvent& event) {
    UIWindow* window = keyWindow();
    if (!window) {
        LXLog("an event with no key window to take it");
        return;
    }
    window->sendEvent(event);
}

// --- Interaction ---

void UIApplication::beginIgnoringInteractionEvents() {
    ++m_interaction->ignoring;
}

void UIApplication::endIgnoringInteractionEvents() {
    // An unmatched end is logged and ignored, so the count never drops below zero.
    if (m_interaction->ignoring == 0) {
        LXLog("endIgnoringInteractionEvents without a begin");
        return;
    }
    --m_interaction->ignoring;
}

bool UIApplication::isIgnoringInteractionEvents() const {
    return m_interaction->ignoring > 0 || !m_interaction->holds.empty();
}

std::string UIApplication::interactionOffReason() const {
    // Holds take precedence over the begin/end count; rbegin is the highest serial, the newest
    // hold's description.
    if (!m_interaction->holds.empty()) {
        return "interaction is off during " + m_interaction->holds.rbegin()->second;
    }
    if (m_interaction->ignoring > 0) {
        return "interaction is off: the app ignores interaction events";
    }
    return "";
}

std::shared_ptr<void> UIApplication::holdInteractionOff(std::string what) {
    // Serials are unique, so two holds with the same text stay separate entries and each release
    // removes only its own.
    const uint64_t serial = m_interaction->nextHold++;
    m_interaction->holds.emplace(serial, std::move(what));
    std::weak_ptr<InteractionState> state = m_interaction;
    // An empty shared_ptr with a deleter: the deleter runs when the last copy goes, and does
    // nothing once the InteractionState it points to is gone.
    return std::shared_ptr<void>(nullptr, [state, serial](void*) {
        if (auto alive = state.lock()) {
            alive->holds.erase(serial);
        }
    });
}

bool UIApplication::simulateShake() {
    UIWindow* window = keyWindow();
    if (!window) {
        LXLog("a shake with no key window to take it");
        return false;
    }
    // Two deliveries to the key window, the flag false then true.
    UIGestureEnvironment::deliverMotion(*window, UIEventSubtype::MotionShake, false);
    UIGestureEnvironment::deliverMotion(*window, UIEventSubtype::MotionShake, true);
    return true;
}

void UIApplication::simulateMemoryWarning() {
    // The notification goes out before any controller is warned.
    NSNotificationCenter::defaultCenter().postNotificationName(
        UIApplicationDidReceiveMemoryWarningNotification);
    std::set<UIViewController*> warned;
    std::function<void(UIViewController*)> warn = [&](UIViewController* controller) {
        // Null (no presented controller) and controllers already visited are skipped, so one
        // reachable both as a child and as presented is warned once and a cycle ends.
        if (controller == nullptr || !warned.insert(controller).second) {
            return;
        }
        // A controller without a loaded view is not warned, but its children and presented
        // controller are still visited.
        if (controller->isViewLoaded()) {
            controller->didReceiveMemoryWarning();
        }
        // Copied: a controller may let go of its children while it is warned.
        const std::vector<std::shared_ptr<UIViewController>> children = controller->childViewControllers();
        for (const auto& child : children) {
            warn(child.get());
        }
        warn(controller->presentedViewController());
    };
    for (UIWindow* window : windows()) {
        warn(window->rootViewController());
    }
}

UIResponder* UIApplication::nextResponder() const {
    // Null when there is no delegate or it is not a UIResponder.
    return dynamic_cast<UIResponder*>(m_delegate.get());
}

// --- User notifications ---

void UIApplication::registerUserNotificationSettings(const UIUserNotificationSettings& settings) {
    // Counts every request, repeated ones included.
    ++m_registrations;
    UIUserNotificationSettings granted = settings;
    // Worked case: asking Alert|Badge with a scripted grant of Badge|Sound gives Badge; without a
    // scripted grant everything asked is granted.
    granted.types = (m_scriptedGrant ? *m_scriptedGrant : settings.types) & settings.types;
    // The settings change only when this runs; it is posted with this as target so the destructor
    // cancels it.
    RunLoop::main().post(
        [this, granted] {
            m_notificationSettings = granted;
            if (auto d = m_delegate) {
                d->didRegisterUserNotificationSettings(granted);
            }
        },
        this, "notification settings");
}

// --- Local notifications ---

void UIApplication::scheduleLocalNotification(const UILocalNotification& notification) {
    uint32_t allowed = m_notificationSettings.types;
    // The missing alert permission is only logged; the notification is still scheduled.
    if (!notification.alertBody().empty() && !(allowed & UIUserNotificationTypeAlert)) {
        LXLog(
            "Attempting to schedule a local notification {} with an alert but haven't received permission "
            "from "
            "the user to display alerts",
            jsonText(notification.toJSON()));
    }
    double now = RunLoop::main().now();
    // With now at 100, a fireDate of 130 waits 30, and a fireDate of 90 or none waits 0.
    double delay = std::max(0.0, notification.fireDate().value_or(now) - now);
    // The serial, not the notification's value, identifies the entry, since equal notifications
    // may be scheduled more than once.
    uint64_t serial = m_nextSerial++;
    RunLoop::ItemId timer = RunLoop::main().postAfter(
        delay, [this, serial] { fire(serial); }, this, "notification");
    // Kept with its timer id so cancelLocalNotification can stop the timer.
    m_scheduled.push_back({serial, notification, timer});
}

void UIApplication::presentLocalNotificationNow(const UILocalNotification& notification) {
    // Not added to m_scheduled, so scheduledLocalNotifications never lists it and
    // cancelLocalNotification does not stop it.
    RunLoop::main().post([this, notification] { deliver(notification); }, this, "notification");
}

void UIApplication::fire(uint64_t serial) {
    auto it = std::find_if(m_scheduled.begin(), m_scheduled.end(),
                           [serial](const Scheduled& s) { return s.serial == serial; });
    // The entry is gone if it was cancelled before the timer ran.
    if (it == m_scheduled.end()) {
        return;
    }
    // Moved into a local before erase, so deliver works on its own copy whatever happens to
    // m_scheduled.
    UILocalNotification notification = std::move(it->notification);
    m_scheduled.erase(it);
    deliver(notification);
}

void UIApplication::deliver(const UILocalNotification& notification) {
    // An Active app hands it to the delegate only: it is not recorded and the badge is left alone.
    if (m_state == UIApplicationState::Active) {
        if (auto d = m_delegate) {
            d->didReceiveLocalNotification(notification);
        }
        return;
    }
    uint32_t allowed = m_notificationSettings.types;
    // Any allowed type, even sound alone, is enough to record it; with none it is dropped with a
    // log line.
    if (allowed == UIUserNotificationTypeNone) {
        LXLog("local notification not shown: the user allows no notifications");
        return;
    }
    m_delivered.push_back(notification);
    // The badge follows only non-zero numbers and only with Badge permission.
    if (notification.applicationIconBadgeNumber() != 0 && (allowed & UIUserNotificationTypeBadge)) {
        m_badgeNumber = notification.applicationIconBadgeNumber();
    }
}

void UIApplication::cancelLocalNotification(const UILocalNotification& notification) {
    std::erase_if(m_scheduled, [&](const Scheduled& s) {
        // Every equal entry goes, each with its timer cancelled, and equal delivered ones are
        // removed too.
        if (s.notification == notification) {
            RunLoop::main().cancel(s.timer);
            return true;
        }
        return false;
    });
    std::erase(m_delivered, notification);
}

void UIApplication::cancelAllLocalNotifications() {
    for (const auto& s : m_scheduled) {
        RunLoop::main().cancel(s.timer);
    }
    m_scheduled.clear();
    m_delivered.clear();
}

std::vector<UILocalNotification> UIApplication::scheduledLocalNotifications() const {
    std::vector<UILocalNotification> out;
    for (const auto& s : m_scheduled) {
        out.push_back(s.notification);
    }
    return out;
}

bool UIApplication::openDeliveredNotification(size_t index) {
    if (index >= m_delivered.size()) {
        return false;
    }
    // Copied before erase, which destroys the element.
    UILocalNotification notification = m_delivered[index];
    m_delivered.erase(m_delivered.begin() + static_cast<std::ptrdiff_t>(index));
    // A background app reaches Inactive first; the delegate then receives it, and an Inactive app
    // becomes active afterwards. An Active app only receives it.
    if (m_state == UIApplicationState::Background) {
        enterForeground();
    }
    if (auto d = m_delegate) {
        d->didReceiveLocalNotification(notification);
    }
    if (m_state == UIApplicationState::Inactive) {
        becomeActive();
    }
    return true;
}

// --- Background tasks ---

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTaskWithName(
    const std::string& name, std::function<void()> expirationHandler) {
    // Ids start at 1 and only grow, so none equals UIBackgroundTaskInvalid (0) and an ended id is
    // not reused. The expiration handler is stored but never called here.
    UIBackgroundTaskIdentifier id = m_nextTask++;
    m_backgroundTasks[id] = {name, std::move(expirationHandler)};
    return id;
}

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTaskWithExpirationHandler(
    std::function<void()> expirationHandler) {
    return beginBackgroundTaskWithName({}, std::move(expirationHandler));
}

void UIApplication::endBackgroundTask(UIBackgroundTaskIdentifier identifier) {
    // Ending an unknown or already ended id only logs.
    if (m_backgroundTasks.erase(identifier) == 0) {
        LXLog("Can't endBackgroundTask: no background task exists with identifier {}", identifier);
    }
}

std::vector<std::string> UIApplication::activeBackgroundTasks() const {
    std::vector<std::string> names;
    // The map is ordered by id and ids grow, so names come out in the order begun.
    for (const auto& [id, task] : m_backgroundTasks) {
        names.push_back(task.name);
    }
    return names;
}
