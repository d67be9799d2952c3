#pragma once
// Modal presentation behind UIViewController::presentViewController and
// dismissViewControllerAnimated: who presents, which style a controller
// shows in for the window's traits, the views that hold a presented
// controller in the window, and the appearance callbacks of both sides.
// Not for app code. Main thread only.
//
// Each presented controller sits in a container view added on top of the
// window: full screen fills the window; a form sheet on a regular-width
// window takes its controller's preferred content size (kFormSheetSize in
// each dimension it leaves at zero), centred over a dimming view; a page
// sheet is as wide as the screen held upright; a popover is placed next to
// its anchor (UIPopoverPresentationController) over a clear view that
// catches taps outside it. Form sheets and popovers follow changes of the
// preferred content size. At compact width, sheets and popovers show full
// screen unless a popover's delegate answers None. The "Over" and context
// styles are shown full screen in the window, the presenter staying in place.
//
// The presenter is told it disappears only when the controller covers it
// (full screen, also by adaptation, or the current-context style); once a
// full-screen presentation has finished, the presenter's view leaves the
// window, as on the platform, and comes back when the dismissal starts.

#include <functional>
#include <memory>
#include <string>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/UITraitCollection.h"
#include "platform/uikit/UIViewController.h"

class UIView;
class UIWindow;

// What a presented controller keeps about its presentation.
struct UIPresentationRecord {
    std::shared_ptr<UIView> container;
    std::shared_ptr<UIView> dimmingView;  // sheets and popovers; null otherwise
    UIModalPresentationStyle style = UIModalPresentationStyle::FullScreen;  // after adapting
    bool presenterDisappeared = false;
    // The presenter's view while a full-screen presentation keeps it out of the window.
    std::shared_ptr<UIView> removedPresenterView;
    std::weak_ptr<UIView> removedPresenterSuperview;
};

class UIPresentationManager {
public:
    static void present(UIViewController& requester, std::shared_ptr<UIViewController> controller,
                        bool animated, std::function<void()> completion);
    static void dismiss(UIViewController& requester, bool animated, std::function<void()> completion);

    // The style `controller` shows in for `traits` (a popover asks its delegate).
    static UIModalPresentationStyle adaptedStyle(UIViewController& controller,
                                                 const UITraitCollection& traits);
    // Adapts and places again every presentation in the window (its size changed).
    static void windowDidChangeSize(UIWindow& window);
    // Places one presented controller's container again (its popover's anchor or size changed).
    static void updateLayout(UIViewController& presented);
    // The presented controller's preferred content size changed: a form sheet
    // or popover takes the new size.
    static void preferredContentSizeDidChange(UIViewController& presented);
    // The container's frame in the window for a presented controller.
    static CGRect containerFrame(UIViewController& presented, UIWindow& window);

    // "<LXHelpViewController: 0x...>", as the platform's warnings name controllers.
    static std::string describe(const UIViewController* controller);

    static constexpr CGSize kFormSheetSize{540, 620};
    static constexpr double kDimmingAlpha = 0.4;
};
