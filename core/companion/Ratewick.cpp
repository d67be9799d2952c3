/*
 * Keeps the rating prompt's counters in the user defaults and decides, on a serial queue of its
 * own, when to show the rating alert. The public counting calls each queue one task; it bumps a
 * count (or restarts the counts for a new bundle version), checks the six conditions against a
 * snapshot of the configuration and the network flags, then claims the pending flag and hands the
 * alert to the main queue. The configuration, delegate and shared instance sit in one
 * mutex-guarded static, read only as copies. The alert's answers, the store link and the support
 * mail write their flags to the defaults on the main thread.
 */
#include "core/companion/Ratewick.h"

#include <atomic>
#include <limits>
#include <mutex>

#include "core/ui/LXAppServices.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/ui/UIViewController_additions.h"
#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringCompare.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/intl/ISO8601.h"
#include "platform/log/Log.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/NSURLConnection.h"
#include "platform/reachability/Reachability.h"
#include "platform/settings/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"

namespace {

// Configured day counts become seconds by this factor: 30 days are 2,592,000 seconds.
constexpr double kSecondsPerDay = 86400;
// An update gives users who had not declined a head start: three days and four uses.
constexpr double kUpdateHeadStart = 259200;
// Stored as the use count itself, this launch included: with usesUntilPrompt 20 the count must
// still climb from 4 past 20, so 17 more uses.
constexpr int64_t kUpdateUses = 4;
// Seconds; the request is started but never waited for, so this only bounds the request's own
// life.
constexpr double kNetworkTestTimeout = 20;
constexpr const char* kTable = "RatewickLocalizable";
// Both hosts are defaults, used when Settings has no "hosts.store" or "hosts.networkTest" value.
constexpr const char* kDefaultStoreHost = "itunes.apple.com";
constexpr const char* kDefaultNetworkTestServer = "http://captive.apple.com/";

// Every field is read and written under the mutex; the delegate is copied into the instance only
// when the instance is made.
struct ClassState {
    std::mutex mutex;
    Ratewick::Configuration configuration;
    std::weak_ptr<RatewickDelegate> delegate;
    std::shared_ptr<Ratewick> instance;
};

// A function-local static, so it is built once on first call, even when threads race to it.
ClassState& classState() {
    static ClassState s;
    return s;
}

// Counting, the conditions and the network test, one task at a time.
DispatchQueue& countingQueue() {
    // Serial: tasks run one after another in queue order, so each read, increment and store of a
    // count finishes before the next starts.
    static std::shared_ptr<DispatchQueue> queue = DispatchQueue::createSerial("com.brenlow.wayfel.ratewick");
    return *queue;
}

// Set from queuing an alert until it leaves the screen: one prompt at a time.
std::atomic<bool> g_alertPending{false};

// Stored dates are in this clock's seconds; 0 in the defaults means unset.
double now() {
    return RunLoop::main().now();
}

NSUserDefaults& defaults() {
    return NSUserDefaults::standardUserDefaults();
}

// Counts stop at the top of their range: a stored count may stand anywhere, its end included.
int64_t saturatingIncrement(int64_t count) {
    return count == std::numeric_limits<int64_t>::max() ? count : count + 1;
}

// Compared to the tracked version as exact strings, so any change of the build string starts a new
// count.
std::string bundleVersion() {
    return NSBundle::mainBundle().infoString("CFBundleVersion");
}

std::string localized(const std::string& key) {
    return NSBundle::mainBundle().localizedStringForKey(key, "", kTable);
}

std::string appNameForTexts(const Ratewick::Configuration& configuration) {
    return configuration.appName.empty() ? NSBundle::mainBundle().infoString("CFBundleName")
                                         : configuration.appName;
}

// One flag per prompt condition; all() needs all six. The seconds since first use are kept for the
// debug log and dumpState.
struct Conditions {
    double secondsSinceFirstUse = 0;
    bool days = false;
    bool uses = false;
    bool events = false;
    bool notDeclined = false;
    bool notRated = false;
    bool reminderPassed = false;

    bool all() const { return days && uses && events && notDeclined && notRated && reminderPassed; }
};

// Reads the defaults directly; an unset first-use or reminder date reads as 0, so its difference
// is the clock value itself.
Conditions evaluate(const Ratewick::Configuration& c) {
    NSUserDefaults& d = defaults();
    const double at = now();
    Conditions out;
    out.secondsSinceFirstUse = at - d.doubleForKey(Ratewick::kFirstUseDate);
    out.days = out.secondsSinceFirstUse >= c.daysUntilPrompt * kSecondsPerDay;
    // Strictly greater: with usesUntilPrompt 20 the 21st counted use is the first that passes.
    out.uses = d.integerForKey(Ratewick::kUseCount) > c.usesUntilPrompt;
    // With the default of -1, a count of 0 already passes, so events never hold the prompt back.
    out.events = d.integerForKey(Ratewick::kSignificantEventCount) > c.significantEventsUntilPrompt;
    out.notDeclined = !d.boolForKey(Ratewick::kDeclinedToRate);
    out.notRated = !d.boolForKey(Ratewick::kRatedCurrentVersion);
    // After "Remind me later" with timeBeforeReminding 1, this stays false for 86,400 seconds.
    out.reminderPassed =
        at - d.doubleForKey(Ratewick::kReminderRequestDate) >= c.timeBeforeReminding * kSecondsPerDay;
    return out;
}

// The version the counters belong to; stored as the current one when none is.
std::string trackingVersion(const std::string& version, bool debug) {
    NSUserDefaults& d = defaults();
    std::optional<std::string> tracking = d.stringForKey(Ratewick::kCurrentVersion);
    // On the very first count no version is stored, so the current one is stored and the caller
    // takes its same-version branch.
    if (!tracking) {
        d.setString(version, Ratewick::kCurrentVersion);
        tracking = version;
    }
    if (debug) {
        LXLog("RATEWICK Tracking version: {}", *tracking);
    }
    return *tracking;
}

}  // namespace

// --- Settings ---

void Ratewick::setAppId(const std::string& appId) {
    // Each setter locks so the counting queue, which takes configuration() snapshots, never reads
    // a half-written field.
    std::lock_guard lock(classState().mutex);
    classState().configuration.appId = appId;
}
void Ratewick::setAppName(const std::string& appName) {
    std::lock_guard lock(classState().mutex);
    classState().configuration.appName = appName;
}
void Ratewick::setSupportEmail(const std::string& email) {
    std::lock_guard lock(classState().mutex);
    classState().configuration.supportEmail = email;
}
void Ratewick::setDaysUntilPrompt(double days) {
    std::lock_guard lock(classState().mutex);
    classState().configuration.daysUntilPrompt = days;
}
void Ratewick::setUsesUntilPrompt(int64_t uses) {
    std::lock_guard lock(classState().mutex);
    classState().configuration.usesUntilPrompt = uses;
}
void Ratewick::setSignificantEventsUntilPrompt(int64_t events) {
    std::lock_guard lock(classState().mutex);
    classState().configuration.significantEventsUntilPrompt = events;
}
void Ratewick::setTimeBeforeReminding(double days) {
    std::lock_guard lock(classState().mutex);
    classState().configuration.timeBeforeReminding = days;
}
void Ratewick::setDebug(bool debug) {
    std::lock_guard lock(classState().mutex);
    classState().configuration.debug = debug;
}
void Ratewick::setDelegate(std::weak_ptr<RatewickDelegate> delegate) {
    std::lock_guard lock(classState().mutex);
    classState().delegate = std::move(delegate);
}
// A copy: callers use a fixed snapshot without holding the lock, and a later setter affects only
// later snapshots.
Ratewick::Configuration Ratewick::configuration() {
    std::lock_guard lock(classState().mutex);
    return classState().configuration;
}

// --- The shared instance ---

std::shared_ptr<Ratewick> Ratewick::sharedInstance() {
    ClassState& s = classState();
    std::lock_guard lock(s.mutex);
    // Made under the lock, so concurrent first callers all get the same instance.
    if (!s.instance) {
        s.instance = std::make_shared<Ratewick>();
        s.instance->m_delegate = s.delegate;
        // The token is kept for the destructor to remove; the closure goes through the static
        // call, so it captures no instance pointer.
        s.instance->m_resignObserver = NSNotificationCenter::defaultCenter().addObserverForName(
            UIApplicationWillResignActiveNotification, nullptr,
            [](const NSNotification&) { Ratewick::appWillResignActive(); });
    }
    return s.instance;
}

Ratewick::~Ratewick() {
    // 0 means no observer was registered.
    if (m_resignObserver != 0) {
        NSNotificationCenter::defaultCenter().removeObserver(m_resignObserver);
    }
}

// --- Counting ---

void Ratewick::appLaunched(bool canPromptForRating) {
    LXLog("use counted at launch (may prompt: {})", canPromptForRating);
    std::shared_ptr<Ratewick> instance = sharedInstance();
    // The task holds the instance by shared_ptr, so it stays alive until the task has run.
    countingQueue().async([instance, canPromptForRating] { instance->incrementAndRate(canPromptForRating); });
}

void Ratewick::appEnteredForeground(bool canPromptForRating) {
    LXLog("use counted on return (may prompt: {})", canPromptForRating);
    std::shared_ptr<Ratewick> instance = sharedInstance();
    countingQueue().async([instance, canPromptForRating] { instance->incrementAndRate(canPromptForRating); });
}

void Ratewick::userDidSignificantEvent(bool canPromptForRating) {
    LXLog("significant event (may prompt: {})", canPromptForRating);
    std::shared_ptr<Ratewick> instance = sharedInstance();
    countingQueue().async(
        [instance, canPromptForRating] { instance->incrementSignificantEventAndRate(canPromptForRating); });
}

void Ratewick::incrementAndRate(bool canPromptForRating) {
    incrementUseCount();
    promptIfAllowed(canPromptForRating);
}

void Ratewick::incrementSignificantEventAndRate(bool canPromptForRating) {
    incrementSignificantEventCount();
    promptIfAllowed(canPromptForRating);
}

void Ratewick::promptIfAllowed(bool canPromptForRating) {
    // The cheap checks go first; the network check runs last because it starts a request whenever
    // the flags allow.
    if (!canPromptForRating || g_alertPending || !ratingConditionsHaveBeenMet() || !connectedToNetwork()) {
        return;
    }
    // Only one prompt may be on screen or on its way there.
    bool expected = false;
    // Checking and setting the flag is one atomic step, so the flag cannot be claimed twice before
    // the alert is queued.
    if (!g_alertPending.compare_exchange_strong(expected, true)) {
        return;
    }
    // Weak, so a dropped instance does not get an alert; the flag is then released, or no later
    // prompt could ever pass.
    std::weak_ptr<Ratewick> weak = weak_from_this();
    DispatchQueue::main().async([weak] {
        if (auto self = weak.lock()) {
            self->showRatingAlert();
        } else {
            g_alertPending = false;
        }
    });
}

void Ratewick::incrementUseCount() {
    const Configuration c = configuration();
    NSUserDefaults& d = defaults();
    const std::string version = bundleVersion();
    // Same version: only the use count moves, and a first-use date is stamped if unset.
    if (trackingVersion(version, c.debug) == version) {
        if (d.doubleForKey(kFirstUseDate) == 0) {
            d.setDouble(now(), kFirstUseDate);
        }
        int64_t uses = saturatingIncrement(d.integerForKey(kUseCount));
        d.setInteger(uses, kUseCount);
        if (c.debug) {
            LXLog("RATEWICK Use count: {}", uses);
        }
    } else {
        // New version. With the head start, a count at time T dates first use T−259,200, so with
        // daysUntilPrompt 30 only 27 more days are needed.
        double firstUse = now();
        int64_t uses = 1;
        if (d.boolForKey(kDeclinedToRate)) {
            LXLog("RATEWICK Refused Reset");
        } else {
            LXLog("RATEWICK Advanced Reset");
            firstUse -= kUpdateHeadStart;
            uses = kUpdateUses;
        }
        // Every key is rewritten, so no answer, reminder or event count carries over from the
        // previous version; the declined flag is cleared too.
        d.setString(version, kCurrentVersion);
        d.setDouble(firstUse, kFirstUseDate);
        d.setInteger(uses, kUseCount);
        d.setInteger(0, kSignificantEventCount);
        d.setBool(false, kRatedCurrentVersion);
        d.setBool(false, kDeclinedToRate);
        d.setDouble(0, kReminderRequestDate);
        if (c.debug) {
            LXLog("RATEWICK Use count: {}", uses);
        }
    }
    // Persisted before the task ends, so the next task reads the stored values.
    d.synchronize();
}

void Ratewick::incrementSignificantEventCount() {
    const Configuration c = configuration();
    NSUserDefaults& d = defaults();
    const std::string version = bundleVersion();
    if (trackingVersion(version, c.debug) == version) {
        if (d.doubleForKey(kFirstUseDate) == 0) {
            d.setDouble(now(), kFirstUseDate);
        }
        int64_t events = saturatingIncrement(d.integerForKey(kSignificantEventCount));
        d.setInteger(events, kSignificantEventCount);
        if (c.debug) {
            LXLog("RATEWICK Significant event count: {}", events);
        }
    } else {
        // New version seen through an event: no head start, first use left unset (0) until the
        // next same-version count stamps it, and this event counted as 1.
        d.setString(version, kCurrentVersion);
        d.setDouble(0, kFirstUseDate);
        d.setInteger(0, kUseCount);
        d.setInteger(1, kSignificantEventCount);
        d.setBool(false, kRatedCurrentVersion);
        d.setBool(false, kDeclinedToRate);
        d.setDouble(0, kReminderRequestDate);
    }
    d.synchronize();
}

bool Ratewick::ratingConditionsHaveBeenMet() {
    const Configuration c = configuration();
    Conditions conditions = evaluate(c);
    // Debug reports the timings and answers true whatever the conditions, so the prompt then waits
    // only on the caller, the pending flag and the network.
    if (c.debug) {
        double until = c.daysUntilPrompt * kSecondsPerDay;
        LXLog("RATEWICK Time Since First Launch : {:f}", conditions.secondsSinceFirstUse);
        LXLog("RATEWICK Time Until Rate : {:f}", until);
        // A daysUntilPrompt of 0 would divide by zero, so the ratio is logged as 0.
        LXLog("RATEWICK Time Ratio : {:f}", until != 0 ? conditions.secondsSinceFirstUse / until : 0.0);
        return true;
    }
    return conditions.all();
}

bool Ratewick::connectedToNetwork() {
    // Without flags the network counts as down and no prompt is shown.
    std::optional<uint32_t> flags = Reachability::shared().reachabilityFlags();
    if (!flags) {
        LXLog("Error. Could not recover network reachability flags");
        return false;
    }
    const bool reachable = (*flags & kSCNetworkReachabilityFlagsReachable) != 0;
    const bool needsConnection = (*flags & kSCNetworkReachabilityFlagsConnectionRequired) != 0;
    const bool transient = (*flags & kSCNetworkReachabilityFlagsTransientConnection) != 0;
    // Passes when reachable with no connection required, or when the transient flag is set on its
    // own.
    if (!((reachable && !needsConnection) || transient)) {
        return false;
    }
    // The well-known server is asked, but its answer is not waited for: the
    // flags decide, once the request could be started. Connections start on
    // the main thread; this runs on the counting queue.
    NSURLRequest request = NSURLRequest::requestWithURL(
        Settings::shared().valueOr("hosts.networkTest", kDefaultNetworkTestServer));
    request.cachePolicy = NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData;
    request.timeoutInterval = kNetworkTestTimeout;
    // An address that does not parse as http or https stops the prompt here, before anything is
    // queued.
    if (!CurlTransport::parseURL(request.url, nullptr)) {
        LXLog("the network test's address is not an http or https address");
        return false;
    }
    // The completion ignores the response, body and error alike.
    DispatchQueue::main().async([request] {
        NSURLConnection::sendAsynchronousRequest(
            request, [](const std::optional<NSHTTPURLResponse>&, const std::string&,
                        const std::optional<NSError>&) {});
    });
    return true;
}

// --- The alert ---

void Ratewick::showRatingAlert() {
    const Configuration c = configuration();
    const std::string appName = appNameForTexts(c);
    // Button order fixes the indexes the click handler expects: "No, Thanks" as cancel is
    // kDeclineButton, then rate, remind and, only with a support address, report.
    std::vector<std::string> others = {stringWithFormat(localized("Rate %@"), {appName}),
                                       localized("Remind me later")};
    if (!c.supportEmail.empty()) {
        others.push_back(localized("Report Bug / Issue"));
    }
    // A new alert each time; its delegate is weak, so the alert does not keep the instance alive.
    m_ratingAlert = std::make_shared<UIAlertView>(
        stringWithFormat(localized("Rate %@"), {appName}),
        stringWithFormat(
            localized("If you enjoy using %@, would you mind taking a moment to rate it? It won't "
                      "take more than a minute. Thanks for your support!"),
            {appName}),
        weak_from_this(), localized("No, Thanks"), others);
    m_ratingAlert->show();
    if (auto delegate = m_delegate.lock()) {
        delegate->ratewickDidDisplayAlert(*this);
    }
}

void Ratewick::hideRatingAlert() {
    // -1 is no button's index, so it records none of the answers the click handler keeps.
    if (m_ratingAlert && m_ratingAlert->isVisible()) {
        if (configuration().debug) {
            LXLog("RATEWICK Hiding Alert");
        }
        m_ratingAlert->dismissWithClickedButtonIndex(-1, false);
    }
}

void Ratewick::appWillResignActive() {
    if (configuration().debug) {
        LXLog("RATEWICK appWillResignActive");
    }
    sharedInstance()->hideRatingAlert();
}

void Ratewick::alertViewClickedButtonAtIndex(UIAlertView& alertView, int buttonIndex) {
    // Clicks from any alert but the current one are ignored.
    if (&alertView != m_ratingAlert.get()) {
        return;
    }
    // Keeps this instance alive while the delegate runs, even if the shared pointer is dropped
    // meanwhile.
    auto keep = shared_from_this();
    NSUserDefaults& d = defaults();
    std::shared_ptr<RatewickDelegate> delegate = m_delegate.lock();
    switch (buttonIndex) {
        case kDeclineButton:
            // Declining fails notDeclined for the rest of this version, and the next version
            // starts without the head start.
            d.setBool(true, kDeclinedToRate);
            d.synchronize();
            if (delegate) {
                delegate->ratewickDidDeclineToRate(*this);
            }
            break;
        case kRateButton:
            rateApp();
            if (delegate) {
                delegate->ratewickDidOptToRate(*this);
            }
            break;
        case kRemindButton:
            // Starts the reminder wait: reminderPassed stays false for timeBeforeReminding days
            // from now.
            d.setDouble(now(), kReminderRequestDate);
            d.synchronize();
            if (delegate) {
                delegate->ratewickDidOptToRemindLater(*this);
            }
            break;
        case kReportButton: {
            // Reporting a problem counts as an answer only when the mail can actually be written.
            const bool canSend = MFMailComposeViewController::canSendMail();
            emailSupportPage();
            if (canSend) {
                d.setBool(true, kRatedCurrentVersion);
                d.synchronize();
            }
            break;
        }
        default:
            break;
    }
}

void Ratewick::willDismissWithButtonIndex(UIAlertView& alertView, int) {
    if (&alertView == m_ratingAlert.get()) {
        // Only the current alert releases the flag, letting a later promptIfAllowed claim it
        // again.
        g_alertPending = false;
    }
}

bool Ratewick::isAlertPending() const {
    return g_alertPending;
}

// --- The store and the support mail ---

std::string Ratewick::storeURL() {
    const std::string host = Settings::shared().valueOr("hosts.store", kDefaultStoreHost);
    // The app id is URL-encoded before it goes into either link.
    const std::string appId = urlEncodeUsingEncoding(configuration().appId);
    // Compared numerically, so "10.0" is after "8.0" and gets the https review page, while "7.1"
    // gets the itms-apps link.
    if (compareNumeric(DeviceProfile::current().systemVersion, "8.0") ==
        NSComparisonResult::OrderedAscending) {
        return "itms-apps://" + host + "/app/id" + appId;
    }
    return "https://" + host + "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?id=" + appId +
           "&pageNumber=0&sortOrdering=2&type=Purple+Software&mt=8";
}

void Ratewick::rateApp() {
    const std::string url = storeURL();
    NSUserDefaults& d = defaults();
    // The rated flag is stored before the store link is opened.
    d.setBool(true, kRatedCurrentVersion);
    d.synchronize();
    UIApplication::sharedApplication().openURL(url);
}

void Ratewick::showModalEmailSupportPage() {
    sharedInstance()->emailSupportPage();
}

void Ratewick::emailSupportPage() {
    std::shared_ptr<LXAppServices> app = LXAppServices::shared();
    std::shared_ptr<UINavigationController> navigation = app ? app->navigationController() : nullptr;
    if (!MFMailComposeViewController::canSendMail()) {
        // The notice goes on the map screen, the root of the main stack.
        if (navigation && !navigation->viewControllers().empty()) {
            presentErrorWithTitle(
                *navigation->viewControllers().front(),
                NSLocalizedString("ERROR_NOTICE_TEXT_EMAIL_ACCOUNT_REQUIRED_TO_SEND_FEEDBACK"));
        }
        return;
    }
    UIViewController* presenter = navigation ? navigation->topViewController() : nullptr;
    if (!presenter) {
        LXLog("no screen to show the support mail on");
        return;
    }
    const Configuration c = configuration();
    auto composer = std::make_shared<MFMailComposeViewController>();
    composer->setToRecipients({c.supportEmail});
    composer->setSubject(stringWithFormat(NSLocalizedString("SUPPORT_EMAIL_SUBJECT_FORMAT"),
                                          {appNameForTexts(c), bundleVersion()}));
    composer->setMailComposeDelegate(weak_from_this());
    composer->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    composer->setModalTransitionStyle(UIModalTransitionStyle::CoverVertical);
    // A controller already presenting something is dismissed first; the composer is presented in
    // the completion, only if the presenter still exists.
    if (presenter->presentedViewController()) {
        std::weak_ptr<UIViewController> weakPresenter = presenter->weak_from_this();
        presenter->dismissViewControllerAnimated(true, [weakPresenter, composer] {
            if (auto still = weakPresenter.lock()) {
                still->presentViewController(composer, true);
            }
        });
    } else {
        presenter->presentViewController(composer, true);
    }
}

void Ratewick::mailComposeControllerDidFinishWithResult(MFMailComposeViewController&, MFMailComposeResult,
                                                        const std::optional<NSError>&) {
    std::shared_ptr<LXAppServices> app = LXAppServices::shared();
    std::shared_ptr<UINavigationController> navigation = app ? app->navigationController() : nullptr;
    // Dismisses whatever the stack's top is presenting, which is the composer when it was shown on
    // that same top.
    if (UIViewController* top = navigation ? navigation->topViewController() : nullptr) {
        top->dismissViewControllerAnimated(true);
    }
}

// --- For tests and the host ---

nlohmann::json Ratewick::dumpState() {
    const Configuration c = configuration();
    NSUserDefaults& d = defaults();
    // Unset dates (0) become null; others become ISO 8601 text.
    auto date = [&](const char* key) -> nlohmann::json {
        double value = d.doubleForKey(key);
        return value == 0 ? nlohmann::json(nullptr) : nlohmann::json(formatISO8601(value));
    };
    Conditions conditions = evaluate(c);
    std::shared_ptr<Ratewick> instance;
    {
        // Only the instance is read under the lock; the defaults and configuration are read
        // outside it.
        std::lock_guard lock(classState().mutex);
        instance = classState().instance;
    }
    return {
        {"version", bundleVersion()},
        {"trackedVersion", d.stringForKey(kCurrentVersion) ? nlohmann::json(*d.stringForKey(kCurrentVersion))
                                                           : nlohmann::json(nullptr)},
        {"firstUseDate", date(kFirstUseDate)},
        {"useCount", d.integerForKey(kUseCount)},
        {"significantEventCount", d.integerForKey(kSignificantEventCount)},
        {"ratedCurrentVersion", d.boolForKey(kRatedCurrentVersion)},
        {"declinedToRate", d.boolForKey(kDeclinedToRate)},
        {"reminderRequestDate", date(kReminderRequestDate)},
        {"conditions",
         {{"daysSinceFirstUse", d.doubleForKey(kFirstUseDate) == 0
                                    ? nlohmann::json(nullptr)
                                    : nlohmann::json(conditions.secondsSinceFirstUse / kSecondsPerDay)},
          {"enoughDays", conditions.days},
          {"enoughUses", conditions.uses},
          {"enoughEvents", conditions.events},
          {"notDeclined", conditions.notDeclined},
          {"notRated", conditions.notRated},
          {"reminderPassed", conditions.reminderPassed},
          {"met", conditions.all()}}},
        {"settings",
         {{"daysUntilPrompt", c.daysUntilPrompt},
          {"usesUntilPrompt", c.usesUntilPrompt},
          {"significantEventsUntilPrompt", c.significantEventsUntilPrompt},
          {"timeBeforeReminding", c.timeBeforeReminding},
          {"supportEmail", !c.supportEmail.empty()}}},
        {"alertShown", instance && instance->ratingAlert() && instance->ratingAlert()->isVisible()},
        {"alertPending", g_alertPending.load()},
    };
}

void Ratewick::waitUntilIdle() {
    // Returns once every task queued before the call has run.
    countingQueue().drain();
}

void Ratewick::reset() {
    // Drained first, so tasks queued earlier finish with the old settings and instance before they
    // are cleared.
    countingQueue().drain();
    std::shared_ptr<Ratewick> old;
    {
        ClassState& s = classState();
        std::lock_guard lock(s.mutex);
        old = std::move(s.instance);
        s.configuration = Configuration{};
        s.delegate.reset();
    }
    // The process has ended: its alert went with it.
    old.reset();
    g_alertPending = false;
}
