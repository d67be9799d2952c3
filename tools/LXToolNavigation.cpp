/*
 * Holds helpers the tool screens share. toolBarItem makes a bar item that runs a closure, and
 * isFirstInNavigationController decides whether a screen gets a close or a back item.
 * configureToolNavigationBar styles the bar and hides the system back button, and dismissToolSheet
 * closes the presented sheet.
 */
#include "tools/LXToolNavigation.h"

#include "core/ui/UINavigationBar_additions.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"

std::shared_ptr<LXBarButtonItem> toolBarItem(LXBarButtonSystemType type, std::function<void()> action) {
    auto item = LXBarButtonItem::buttonWithSystemType(type);
    // An item without a custom button is returned with no action attached.
    if (auto button = item->customButton()) {
        button->addTarget(
            item.get(), [action = std::move(action)](UIControl&, const UIEvent*) { action(); },
            UIControlEventTouchUpInside);
    }
    return item;
}

bool isFirstInNavigationController(const UIViewController& controller) {
    UINavigationController* navigation = controller.navigationController();
    // False when there is no navigation controller or its stack is empty.
    return navigation && !navigation->viewControllers().empty() &&
           navigation->viewControllers().front().get() == &controller;
}

void configureToolNavigationBar(UIViewController& controller) {
    if (UINavigationController* navigation = controller.navigationController()) {
        configureColourSchemeWithTranslucency(navigation->navigationBar(), false);
    }
    controller.navigationItem().setHidesBackButton(true);
}

bool dismissToolSheet(UIViewController& controller, std::function<void()> completion) {
    UINavigationController* navigation = controller.navigationController();
    // The sheet is the navigation controller that was presented, so its presenter dismisses it.
    // The completion is passed on, and it never runs when nothing is presented.
    UIViewController* presenter = navigation ? navigation->presentingViewController() : nullptr;
    if (!presenter) {
        LXLog("{} is not in a presented sheet; nothing to close", controller.className());
        return false;
    }
    presenter->dismissViewControllerAnimated(true, std::move(completion));
    return true;
}
