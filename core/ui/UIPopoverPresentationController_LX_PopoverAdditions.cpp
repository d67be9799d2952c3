#include "core/ui/UIPopoverPresentationController_LX_PopoverAdditions.h"

#include "platform/log/Log.h"
#include "platform/uikit/AssociatedObjects.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIView.h"

namespace {

constexpr char kBarItemKey[] = "barItem";
// The arrow's tip sits this far below the bar that holds the item.
constexpr double kArrowGap = 2;

void anchorAtCustomView(UIPopoverPresentationController& popover,
                        const std::shared_ptr<UIBarButtonItem>& item, uint32_t arrowDirections) {
    UIView* view = item ? item->customView().get() : nullptr;
    UIView* bar = view ? view->superview() : nullptr;
    if (bar) {
        const CGRect frame = view->frame();
        popover.setSourceView(bar);
        popover.setSourceRect(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width,
                                         bar->bounds().size.height - frame.origin.y + kArrowGap));
    } else {
        LXLog("popover kept its anchor: the bar item has no custom view in a bar");
    }
    popover.setPermittedArrowDirections(arrowDirections);
    setBarItem(popover, item);
}

}  // namespace

void presentPopoverFromCustomBarButtonItem(UIPopoverPresentationController& popover,
                                           const std::shared_ptr<UIBarButtonItem>& item,
                                           uint32_t arrowDirections, bool /*animated*/) {
    anchorAtCustomView(popover, item, arrowDirections);
}

void presentPopoverFromCustomBarButtonItem(UIPopoverPresentationController& popover,
                                           const std::shared_ptr<UIBarButtonItem>& item,
                                           UINavigationBar* navigationBar, UIView* /*map*/,
                                           const std::vector<UIView*>& otherPassthroughViews,
                                           uint32_t arrowDirections, bool /*animated*/) {
    anchorAtCustomView(popover, item, arrowDirections);
    std::vector<UIView*> passthrough;
    if (UINavigationItem* top = navigationBar ? navigationBar->topItem() : nullptr) {
        for (const auto* items : {&top->leftBarButtonItems(), &top->rightBarButtonItems()}) {
            for (const auto& barItem : *items) {
                if (barItem && barItem->customView()) {
                    passthrough.push_back(barItem->customView().get());
                }
            }
        }
    }
    passthrough.insert(passthrough.end(), otherPassthroughViews.begin(), otherPassthroughViews.end());
    popover.setPassthroughViews(passthrough);
}

void presentPopoverFromCustomBarButtonItem(UIPopoverPresentationController& popover,
                                           const std::shared_ptr<UIBarButtonItem>& item,
                                           UINavigationBar* navigationBar, UIView* map,
                                           uint32_t arrowDirections, bool animated) {
    presentPopoverFromCustomBarButtonItem(popover, item, navigationBar, map, {}, arrowDirections, animated);
}

void repositionFromBarItem(UIPopoverPresentationController& popover) {
    if (auto item = barItem(popover)) {
        presentPopoverFromCustomBarButtonItem(popover, item, UIPopoverArrowDirectionUp, false);
    }
}

std::shared_ptr<UIBarButtonItem> barItem(const UIPopoverPresentationController& popover) {
    const auto* item = AssociatedObjects::getAs<std::shared_ptr<UIBarButtonItem>>(&popover, kBarItemKey);
    return item ? *item : nullptr;
}

void setBarItem(UIPopoverPresentationController& popover, std::shared_ptr<UIBarButtonItem> item) {
    // The popover belongs to its presented controller for that controller's whole life.
    std::weak_ptr<const void> lifetime = popover.presentedViewController()->weak_from_this();
    AssociatedObjects::set(&popover, lifetime, kBarItemKey, std::move(item));
}

void configureColourSchemeWithTranslucency(UIPopoverPresentationController& popover, bool translucent) {
    popover.setBackgroundColor(translucent ? UIColor::colorWithWhite(0.11, 0.85)
                                           : UIColor::colorWithWhite(0.21, 1.0));
}

bool popoverIsVisble(const UIPopoverPresentationController& popover) {
    UIViewController* presenting = popover.presentingViewController();
    return presenting && presenting->presentedViewController() == popover.presentedViewController();
}

void updatePopoverSize(UIPopoverPresentationController& popover) {
    if (UIViewController* presented = popover.presentedViewController()) {
        popover.preferredContentSizeDidChangeForChildContentContainer(presented);
    }
}
