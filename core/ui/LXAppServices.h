#pragma once
// What core and the screens ask of the running application, as the
// application delegate offers it: the window, the main navigation stack, the
// screen on top, the reachability monitor, the notification-permission flow,
// the background location services and help. Core owns this interface so
// that neither core nor the screens above it ever reach up into the app: the
// application delegate hands itself in at launch, tests hand in a fake
// (tests/support/FakeAppServices.h). Main thread only.

#include <memory>

class Reachability;
class UINavigationController;
class UIViewController;
class UIWindow;

class LXAppServices {
public:
    virtual ~LXAppServices() = default;

    // The services handed in, while they live; null before launch and once
    // the application is gone (they are held weakly).
    static std::shared_ptr<LXAppServices> shared();
    static void setShared(std::weak_ptr<LXAppServices> services);

    virtual const std::shared_ptr<UIWindow>& window() const = 0;
    virtual const std::shared_ptr<UINavigationController>& navigationController() const = 0;
    // The monitor of the general internet connection.
    virtual const std::shared_ptr<Reachability>& internetReachable() const = 0;
    // The controller on which an alert can be presented now.
    virtual UIViewController* determineTopViewController() const = 0;
    // Back to a bare map screen: the main stack popped to its root and every
    // presented screen dismissed, not animated.
    virtual void popMainNavigationControllerToRootAndDismissModals() = 0;
    virtual void requestNotificationPermissionsOrError() = 0;
    virtual void updateLocationServicesForBackground() = 0;

    // --- Help ---
    // Help over the main stack (the sibling edition's help alert), unless
    // something is presented there already: the help item and the more-tools
    // screen's help tile.
    virtual void showHelp() = 0;
    // The map screen's first appearance in a process: help on the first
    // launch, else what's new when there is news.
    virtual void showHelpOrNewFeaturesIfFirstLaunch() = 0;
};
