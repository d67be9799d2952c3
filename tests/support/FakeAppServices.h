#pragma once
// What core and the screens ask of the application, for tests in place of
// the application delegate: a key window holding a navigation stack over a
// plain root screen (or the one the test gives), the shared reachability
// monitor, and counts of the flows asked for. install() hands one in; it is
// LXAppServices::shared() while the test holds it. Main thread only.

#include <memory>

#include "core/ui/LXAppServices.h"
#include "platform/reachability/Reachability.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

class FakeAppServices : public LXAppServices {
public:
    static std::shared_ptr<FakeAppServices> install(std::shared_ptr<UIViewController> root = nullptr) {
        auto services = std::make_shared<FakeAppServices>(std::move(root));
        LXAppServices::setShared(services);
        return services;
    }

    explicit FakeAppServices(std::shared_ptr<UIViewController> root = nullptr)
        : m_window(std::make_shared<UIWindow>(UIScreen::mainScreen().bounds())),
          m_navigationController(std::make_shared<UINavigationController>(
              root ? std::move(root) : std::make_shared<UIViewController>())),
          m_internetReachable(Reachability::reachabilityForInternetConnection()) {
        m_window->setRootViewController(m_navigationController);
        m_window->makeKeyAndVisible();
    }

    const std::shared_ptr<UIWindow>& window() const override { return m_window; }
    const std::shared_ptr<UINavigationController>& navigationController() const override {
        return m_navigationController;
    }
    const std::shared_ptr<Reachability>& internetReachable() const override { return m_internetReachable; }
    // The end of the presented chain, or the top of the navigation controller it ends in.
    UIViewController* determineTopViewController() const override {
        UIViewController* top = m_navigationController.get();
        while (top->presentedViewController() != nullptr) {
            top = top->presentedViewController();
        }
        auto* navigation = dynamic_cast<UINavigationController*>(top);
        return navigation != nullptr && navigation->topViewController() != nullptr
                   ? navigation->topViewController()
                   : top;
    }
    void popMainNavigationControllerToRootAndDismissModals() override {
        ++popsToRoot;
        m_navigationController->popToRootViewControllerAnimated(false);
        if (m_navigationController->presentedViewController() != nullptr) {
            m_navigationController->dismissViewControllerAnimated(false);
        }
    }
    void requestNotificationPermissionsOrError() override { ++notificationPermissionRequests; }
    void updateLocationServicesForBackground() override { ++backgroundUpdates; }
    void showHelp() override { ++helpRequests; }
    void showHelpOrNewFeaturesIfFirstLaunch() override { ++firstAppearanceHelpRequests; }

    int popsToRoot = 0;
    int notificationPermissionRequests = 0;
    int backgroundUpdates = 0;
    int helpRequests = 0;
    int firstAppearanceHelpRequests = 0;

private:
    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<UINavigationController> m_navigationController;
    std::shared_ptr<Reachability> m_internetReachable;
};
