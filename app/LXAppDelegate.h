#pragma once
// The application delegate: brings the services up in order, builds the one
// navigation stack with the map screen at its root, answers the life-cycle
// calls, routing hand-overs, watch requests and the notification-permission
// flow, and shows help. Other parts reach the map screen, the navigation
// controller, the window and the reachability monitor through it.
// Main thread only.

#include <memory>
#include <string>

#include "core/companion/Ratewick.h"
#include "core/ui/LXAppNavigation.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIResponder.h"

class LXMapViewController;
class LXShakeWindow;
class Reachability;
struct NSNotification;

class LXAppDelegate : public UIResponder,
                      public UIApplicationDelegate,
                      public UINavigationControllerDelegate,
                      public UIAlertViewDelegate,
                      public RatewickDelegate,
                      public LXAppNavigation,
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

    // --- LXAppNavigation ---
    std::shared_ptr<UINavigationController> mainNavigationController() const override;
    std::shared_ptr<UIViewController> mainScreen() const override;
    void openDirectionsScreen() override;

    // --- Offered to the rest of the app ---
    const std::shared_ptr<Reachability>& internetReachable() const { return m_internetReachable; }
    const std::shared_ptr<LXShakeWindow>& window() const { return m_window; }
    const std::shared_ptr<UINavigationController>& navigationController() const { return m_navigationController; }
    const std::shared_ptr<LXMapViewController>& viewController() const { return m_viewController; }

    UIViewController* determineTopViewController() const;
    void popMainNavigationControllerToRootAndDismissModals() override;
    void requestNotificationPermissionsOrError();
    void updateLocationServicesForBackground();
    void showHelpOrNewFeaturesIfFirstLaunch();
    void showHelp();
    void showHelpOnFirstRun(bool firstLaunch);
    void deviceShaken();
    void checkNetworkStatus(const NSNotification* notification);

    static constexpr int kNotificationExplanationAlertTag = 12;

private:
    void setUpServices();
    void configureCache();
    void registerUserNotificationSettings();

    std::shared_ptr<Reachability> m_internetReachable;
    std::shared_ptr<LXShakeWindow> m_window;
    std::shared_ptr<UINavigationController> m_navigationController;
    std::shared_ptr<LXMapViewController> m_viewController;
    uint64_t m_reachabilityObserver = 0;
};
