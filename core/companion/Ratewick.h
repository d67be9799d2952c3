#pragma once
// The rating prompt. It counts uses (launches and returns to the foreground)
// and significant events per version of the app, in the user defaults, and
// once enough days, uses and events have gathered and the network is reachable,
// asks the user to rate the app: an alert with "No, Thanks", "Rate <app>",
// "Remind me later" and, with a support address, "Report Bug / Issue". The
// answer is kept per version; a new version starts counting again (with a
// head start for users who had not declined).
//
// Threads. The settings are set once at launch, on the main thread, before
// anything is counted. appLaunched, appEnteredForeground and
// userDidSignificantEvent may be called from any thread: each queues its work
// on the prompt's own serial queue, so counts read, change and store in
// order and none is lost; the conditions and the network test run there too.
// The alert, its answers, the store page and the support mail are main
// thread only. At most one prompt is on screen or on its way there.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/messageui/MFMailComposeViewController.h"
#include "platform/uikit/UIAlertView.h"

class Ratewick;

// Told about the prompt's alert and answers; every call is optional. Main thread.
class RatewickDelegate {
public:
    virtual ~RatewickDelegate() = default;
    virtual void ratewickDidDisplayAlert(Ratewick& /*ratewick*/) {}
    virtual void ratewickDidDeclineToRate(Ratewick& /*ratewick*/) {}
    virtual void ratewickDidOptToRate(Ratewick& /*ratewick*/) {}
    virtual void ratewickDidOptToRemindLater(Ratewick& /*ratewick*/) {}
};

class Ratewick : public UIAlertViewDelegate,
                 public MFMailComposeViewControllerDelegate,
                 public std::enable_shared_from_this<Ratewick> {
public:
    struct Configuration {
        std::string appId;
        std::string appName;  // empty: the bundle's CFBundleName
        std::string supportEmail;
        double daysUntilPrompt = 30;
        int64_t usesUntilPrompt = 20;
        int64_t significantEventsUntilPrompt = -1;
        double timeBeforeReminding = 1;  // days
        bool debug = false;
    };

    // User-defaults keys.
    static constexpr const char* kCurrentVersion = "kRatewickCurrentVersion";
    static constexpr const char* kFirstUseDate = "kRatewickFirstUseDate";
    static constexpr const char* kUseCount = "kRatewickUseCount";
    static constexpr const char* kSignificantEventCount = "kRatewickSignificantEventCount";
    static constexpr const char* kRatedCurrentVersion = "kRatewickRatedCurrentVersion";
    static constexpr const char* kDeclinedToRate = "kRatewickDeclinedToRate";
    static constexpr const char* kReminderRequestDate = "kRatewickReminderRequestDate";

    // Alert button indexes.
    static constexpr int kDeclineButton = 0;
    static constexpr int kRateButton = 1;
    static constexpr int kRemindButton = 2;
    static constexpr int kReportButton = 3;

    // --- Settings (launch, main thread) ---
    static void setAppId(const std::string& appId);
    static void setAppName(const std::string& appName);
    static void setSupportEmail(const std::string& email);
    static void setDaysUntilPrompt(double days);
    static void setUsesUntilPrompt(int64_t uses);
    static void setSignificantEventsUntilPrompt(int64_t events);
    static void setTimeBeforeReminding(double days);
    static void setDebug(bool debug);
    // Handed to the shared instance when it is made.
    static void setDelegate(std::weak_ptr<RatewickDelegate> delegate);
    static Configuration configuration();

    // --- Counting (any thread) ---
    static void appLaunched(bool canPromptForRating);
    static void appEnteredForeground(bool canPromptForRating);
    static void userDidSignificantEvent(bool canPromptForRating);

    // --- Main thread ---
    // Marks this version rated and opens the store's review page.
    static void rateApp();
    // The support mail (or, without a mail account, an error notice on the map screen).
    static void showModalEmailSupportPage();
    // Hides a visible rating alert (the app is leaving the foreground).
    static void appWillResignActive();
    // Made on first use, on the thread that first needs it.
    static std::shared_ptr<Ratewick> sharedInstance();

    // The store URL for the running system version (https for the review page).
    static std::string storeURL();

    // UIAlertViewDelegate, MFMailComposeViewControllerDelegate.
    void alertViewClickedButtonAtIndex(UIAlertView& alertView, int buttonIndex) override;
    void willDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) override;
    void mailComposeControllerDidFinishWithResult(MFMailComposeViewController& controller,
                                                  MFMailComposeResult result,
                                                  const std::optional<NSError>& error) override;

    // --- For tests and the host ---
    // On the prompt's queue in the app; callable directly from any one thread.
    void incrementUseCount();
    void incrementSignificantEventCount();
    bool ratingConditionsHaveBeenMet();
    bool connectedToNetwork();
    const std::shared_ptr<UIAlertView>& ratingAlert() const { return m_ratingAlert; }
    // True from queuing an alert until it leaves the screen.
    bool isAlertPending() const;
    // The stored counters and answers, and the conditions one by one.
    static nlohmann::json dumpState();
    // Waits until every counting task queued so far has run.
    static void waitUntilIdle();
    // Forgets the settings and the shared instance (the defaults stay).
    static void reset();

    Ratewick() = default;
    ~Ratewick() override;

private:
    void incrementAndRate(bool canPromptForRating);
    void incrementSignificantEventAndRate(bool canPromptForRating);
    void promptIfAllowed(bool canPromptForRating);
    void showRatingAlert();
    void hideRatingAlert();
    void emailSupportPage();

    std::weak_ptr<RatewickDelegate> m_delegate;
    std::shared_ptr<UIAlertView> m_ratingAlert;
    uint64_t m_resignObserver = 0;
};
