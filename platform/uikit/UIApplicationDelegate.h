#pragma once
// What the application tells its delegate. Every member has a default that
// does nothing (answering YES where an answer is asked), so a delegate
// implements only what it needs. Called on the main thread only.
//
// A delegate that is also a UIResponder follows the application in the
// responder chain.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/uikit/UILocalNotification.h"
#include "platform/uikit/UIUserNotificationSettings.h"

class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    // --- Launch and life cycle (UIApplication.h gives the order) ---
    virtual bool willFinishLaunchingWithOptions(const nlohmann::json& /*launchOptions*/) { return true; }
    virtual bool didFinishLaunchingWithOptions(const nlohmann::json& /*launchOptions*/) { return true; }
    virtual void applicationWillResignActive() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void applicationDidBecomeActive() {}
    virtual void applicationWillTerminate() {}

    // Another application hands over a URL; true when it was handled.
    virtual bool applicationOpenURL(const std::string& /*url*/, const std::string& /*sourceApplication*/,
                                    const nlohmann::json& /*annotation*/) {
        return false;
    }
    // A request from the watch; `reply` may be called later, on the main thread.
    virtual void handleWatchKitExtensionRequest(const nlohmann::json& /*userInfo*/,
                                                std::function<void(nlohmann::json)> /*reply*/) {}

    // --- Notifications ---
    // The user's answer to registerUserNotificationSettings.
    virtual void didRegisterUserNotificationSettings(const UIUserNotificationSettings& /*settings*/) {}
    // A local notification fired while active, or the user opened one.
    virtual void didReceiveLocalNotification(const UILocalNotification& /*notification*/) {}
};
