#pragma once
// What core's services and viewers need from the running app's screens, so
// that core never reaches up into the app: the main navigation stack, the
// map screen (notice banners go there), going back to the map, and opening
// the directions screen. The application delegate implements it; current()
// finds it through the platform's application object. Main thread only.

#include <memory>

class UINavigationController;
class UIViewController;

class LXAppNavigation {
public:
    virtual ~LXAppNavigation() = default;

    // The running application's delegate, or null before launch (or in a test without one).
    static LXAppNavigation* current();

    virtual std::shared_ptr<UINavigationController> mainNavigationController() const = 0;
    // The map screen, on which app-wide notices are shown.
    virtual std::shared_ptr<UIViewController> mainScreen() const = 0;
    // Pops the main stack to the map screen and dismisses every presented screen, not animated.
    virtual void popMainNavigationControllerToRootAndDismissModals() = 0;
    // The map screen opens the directions screen (dismissing whatever is presented first).
    virtual void openDirectionsScreen() = 0;
};
