#include "core/ui/UIViewController_additions.h"

#include <utility>

#include "platform/foundation/NSStringCompare.h"
#include "platform/log/Log.h"
#include "platform/uikit/AssociatedObjects.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIView.h"

namespace {

// Addresses that name the two attached values.
constexpr char kModalWidthKey[] = "modalWidth";
constexpr char kModalHeightKey[] = "modalHeight";

// Installed when this file is linked in, as the platform loads a category.
// The fix only acts on a size set by setSizeForModalPresentation(), which
// lives here too, so it is always in place where it can matter.
[[maybe_unused]] const bool kFormSheetSizeFixInstalled = (installFormSheetSizeFix(), true);

}  // namespace

void presentViewController(UIViewController& presenter, std::shared_ptr<UIViewController> controller,
                           bool animated, bool dismissCurrent, std::function<void()> completion) {
    UIViewController* presented = presenter.presentedViewController();
    if (!dismissCurrent || !presented) {
        presenter.presentViewController(std::move(controller), animated, std::move(completion));
        return;
    }
    // A popover slides away badly while the next screen comes in, so it goes at once.
    bool animateDismissal =
        animated && presented->modalPresentationStyle() != UIModalPresentationStyle::Popover;
    std::weak_ptr<UIViewController> weakPresenter = presenter.weak_from_this();
    presenter.dismissViewControllerAnimated(
        animateDismissal, [weakPresenter, controller = std::move(controller), animated,
                           completion = std::move(completion)]() mutable {
            auto presenter = weakPresenter.lock();
            if (!presenter) {
                LXLog("presenter went away while dismissing; not presenting {}", controller->className());
                return;
            }
            presenter->presentViewController(std::move(controller), animated, std::move(completion));
        });
}

void dismissPresentedViewControllerWhenSettled(UIViewController& presenter, bool animated) {
    std::shared_ptr<UIViewController> presented = presenter.sharedPresentedViewController();
    if (!presented) {
        return;
    }
    std::shared_ptr<UIViewControllerTransitionCoordinator> running;
    for (UIViewController* c = presented.get(); c && !running; c = c->presentedViewController()) {
        running = c->transitionCoordinator();
    }
    if (!running) {
        presenter.dismissViewControllerAnimated(animated);
        return;
    }
    std::weak_ptr<UIViewController> weakPresenter = presenter.weak_from_this();
    std::weak_ptr<UIViewController> weakPresented = presented;
    running->animateAlongsideTransition(nullptr, [weakPresenter, weakPresented, animated] {
        auto again = weakPresenter.lock();
        auto still = weakPresented.lock();
        if (again && still && again->presentedViewController() == still.get()) {
            dismissPresentedViewControllerWhenSettled(*again, animated);
        }
    });
}

bool isOnScreenAndStaying(const UIViewController& controller) {
    UIView* view = controller.viewIfLoaded();
    if (!view || !view->window()) {
        return false;
    }
    for (const UIViewController* c = &controller; c; c = c->parentViewController()) {
        if (c->isBeingDismissed()) {
            return false;
        }
    }
    return true;
}

void setSizeForModalPresentation(UIViewController& controller, CGSize size) {
    std::weak_ptr<const void> lifetime = controller.weak_from_this();
    AssociatedObjects::set(&controller, lifetime, kModalWidthKey, static_cast<float>(size.width));
    AssociatedObjects::set(&controller, lifetime, kModalHeightKey, static_cast<float>(size.height));
    controller.setPreferredContentSize(size);
}

CGSize modalSize(const UIViewController& controller) {
    const float* width = AssociatedObjects::getAs<float>(&controller, kModalWidthKey);
    const float* height = AssociatedObjects::getAs<float>(&controller, kModalHeightKey);
    if (!width || !height) {
        return CGSizeZero;
    }
    return CGSizeMake(*width, *height);
}

void applyFormSheetSizeFix(UIViewController& controller) {
    UIDevice& device = UIDevice::currentDevice();
    if (compareNumeric(device.systemVersion(), "9.0") != NSComparisonResult::OrderedAscending ||
        device.userInterfaceIdiom() != UIUserInterfaceIdiom::Pad ||
        controller.modalPresentationStyle() != UIModalPresentationStyle::FormSheet) {
        return;
    }
    CGSize size = modalSize(controller);
    if (size == CGSizeZero) {
        return;
    }
    UIView* view = controller.viewIfLoaded();
    UIView* sheet = view ? view->superview() : nullptr;
    if (sheet) {
        sheet->setBounds(CGRectMake(0, 0, size.width, size.height));
    }
}

void installFormSheetSizeFix() {
    UIViewController::setViewWillLayoutSubviewsExtension(applyFormSheetSizeFix);
}
