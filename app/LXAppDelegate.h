#pragma once
// The application delegate: brings the services up in order, builds the one
// navigation stack with the map screen at its root, answers the life-cycle
// calls, routing hand-overs, watch requests and the notification-permission
// flow, and shows help. Core reaches what it offers through the interfaces
// core owns, handed in at launch: LXAppServices (this delegate) and
// LXMapScreen (the map screen). Main thread only.

#include <memory>
#include <string>

#include "core/companion/Ratewick.h"
#include "core/ui/LXAppServices.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIResponder.h"

class LXMapViewController;
class Reachability;
struct NSNotification;

class LXAppDelegate : public UIResponder,
                      public UIApplicationDelegate,
                      public UINavigationControllerDelegate,
                      public UIAlertViewDelegate,
                      public RatewickDelegate,
                      public LXAppServices,
                      public std::enable_shared_from_this<LXAppDelegate> {
public:
    LXAppDelegate() = default;
    ~LXAppDelegate() override;

    // The running application's delegate, or null before launch.
    static LXAppDelegate* shared();

    // --- Platform calls ---
    bool didFinishLaunchingWithOptions(const nlohmann::json& launchOptions) override;
    void applicationWillResignActive() override;
    void applicationDidBecomeActive() override;
    void applicationWillEnterForeground() override;
    void applicationWillTerminate() override {}
    bool applicationOpenURL(const std::string& url, const std::string& sourceApplication,
                            const nlohmann::json& annotation) override;
    void handleWatchKitExtensionRequest(const nlohmann::json& userInfo,
                                        std::function<void(nlohmann::json)> reply) override;
    void didRegisterUserNotificationSettings(const UIUserNotificationSettings& settings) override;
    void willShowViewController(UINavigationController& navigationController, UIViewController& viewController,
                                bool animated) override;
    void alertViewClickedButtonAtIndex(UIAlertView& alertView, int buttonIndex) override;

    // --- Rating prompt events ---
    void ratewickDidDisplayAlert(Ratewick& ratewick) override;
    void ratewickDidOptToRate(Ratewick& ratewick) override;
    void ratewickDidOptToRemindLater(Ratewick& ratewick) override;
    void ratewickDidDeclineToRate(Ratewick& ratewick) override;

    // --- Offered to the rest of the app (LXAppServices) ---
    const std::shared_ptr<Reachability>& internetReachable() const override { return m_internetReachable; }
    // An LXShakeWindow.
    const std::shared_ptr<UIWindow>& window() const override { return m_window; }
    const std::shared_ptr<UINavigationController>& navigationController() const override {
        return m_navigationController;
    }
    const std::shared_ptr<LXMapViewController>& viewController() const { return m_viewController; }

    UIViewController* determineTopViewController() const override;
    void popMainNavigationControllerToRootAndDismissModals() override;
    void requestNotificationPermissionsOrError() override;
    void updateLocationServicesForBackground() override;
    void showHelpOrNewFeaturesIfFirstLaunch() override;
    void showHelp() override;
    void showHelpOnFirstRun(bool firstLaunch);
    void deviceShaken();
    void checkNetworkStatus(const NSNotification* notification);

    static constexpr int kNotificationExplanationAlertTag = 12;

private:
    void setUpServices();
    void configureCache();
    void registerUserNotificationSettings();

    std::shared_ptr<Reachability> m_internetReachable;
    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<UINavigationController> m_navigationController;
    std::shared_ptr<LXMapViewController> m_viewController;
    uint64_t m_reachabilityObserver = 0;
};
