#pragma once
// The rating prompt: its configuration and the events the life cycle sends.
// Counting uses and significant events and showing the prompt follow with the
// prompt itself. Main thread only.

#include <memory>
#include <string>

class RatewickDelegate {
public:
    virtual ~RatewickDelegate() = default;
    virtual void ratewickDidDisplayAlert() {}
    virtual void ratewickDidOptToRate() {}
    virtual void ratewickDidOptToRemindLater() {}
    virtual void ratewickDidDeclineToRate() {}
};

class Ratewick {
public:
    struct Configuration {
        std::string appId;
        std::string appName;
        double daysUntilPrompt = 30;
        int usesUntilPrompt = 20;
        int significantEventsUntilPrompt = -1;
        double timeBeforeReminding = 1;
        bool debug = false;
        std::string supportEmail;
    };

    static void setAppId(const std::string& appId);
    static void setAppName(const std::string& appName);
    static void setDaysUntilPrompt(double days);
    static void setUsesUntilPrompt(int uses);
    static void setSignificantEventsUntilPrompt(int events);
    static void setTimeBeforeReminding(double days);
    static void setDebug(bool debug);
    static void setSupportEmail(const std::string& email);
    static void setDelegate(std::weak_ptr<RatewickDelegate> delegate);
    static std::shared_ptr<RatewickDelegate> delegate();

    static void appLaunched(bool canPromptForRating);
    static void appEnteredForeground(bool canPromptForRating);
    static void userDidSignificantEvent(bool canPromptForRating);
    // The store's review page and the support mail (logged only, so far).
    static void rateApp();
    static void showModalEmailSupportPage();

    static const Configuration& configuration();
    static int launchCount();
    static int foregroundCount();
    static void reset();
};
