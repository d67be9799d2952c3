/*
 * Implements alerts and action sheets as view controllers that AlertCenter tracks from
 * construction to destruction and on each appearance. A press marks the controller as dismissing,
 * asks the presenter to dismiss it, and runs the action's handler only in that dismissal's
 * completion. On a pad, an action sheet becomes a popover. If it still has no anchor when its
 * appearance transition begins, it is flagged as refused so it is neither reported nor pressable.
 * It then withdraws itself through the main run loop once the presentation transition has
 * finished.
 */
#include "platform/uikit/UIAlertController.h"

#include <algorithm>

#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIPresentationManager.h"

std::shared_ptr<UIAlertController> UIAlertController::alertControllerWithTitle(
    std::string title, std::string message, UIAlertControllerStyle preferredStyle) {
    return std::make_shared<UIAlertController>(std::move(title), std::move(message), preferredStyle);
}

UIAlertController::UIAlertController(std::string title, std::string message,
                                     UIAlertControllerStyle preferredStyle)
    : m_message(std::move(message)), m_style(preferredStyle) {
    UIViewController::setTitle(title);
    if (preferredStyle == UIAlertControllerStyle::ActionSheet &&
        DeviceProfile::current().idiom == DeviceIdiom::Pad) {
        setModalPresentationStyle(UIModalPresentationStyle::Popover);
    }
    // Registered by raw pointer; the destructor's matching call keeps AlertCenter from holding a
    // dead controller.
    AlertCenter::alertControllerCreated(this);
}

UIAlertController::~UIAlertController() {
    AlertCenter::alertControllerDestroyed(this);
}

void UIAlertController::addAction(std::shared_ptr<UIAlertAction> action) {
    if (!action) {
        return;
    }
    // Null actions are ignored, and any number of Default or Destructive actions may be added;
    // only a second Cancel is rejected.
    if (action->style() == UIAlertActionStyle::Cancel &&
        std::any_of(m_actions.begin(), m_actions.end(),
                    [](const auto& a) { return a->style() == UIAlertActionStyle::Cancel; })) {
        LXLog(
            "UIAlertController can only have one action with a style of UIAlertActionStyleCancel: \"{}\" not "
            "added",
            action->title());
        return;
    }
    m_actions.push_back(std::move(action));
}

bool UIAlertController::isShown() const {
    // m_refused hides an anchorless sheet during its withdrawal, and m_dismissing covers a press
    // whose dismissal has not completed yet.
    return presentingViewController() && !m_dismissing && !m_refused && !isBeingDismissed();
}

bool UIAlertController::pressAction(size_t index) {
    if (index >= m_actions.size() || !m_actions[index]->isEnabled() || !isShown()) {
        return false;
    }
    // The copies let the completion keep both the action and the controller alive even if the
    // presenter releases it. shared_from_this requires that the controller is owned by a
    // shared_ptr.
    auto action = m_actions[index];
    auto self = std::static_pointer_cast<UIAlertController>(shared_from_this());
    // Set before dismissing so a second press fails in isShown until the completion clears it.
    m_dismissing = true;
    presentingViewController()->dismissViewControllerAnimated(true, [self, action] {
        self->m_dismissing = false;
        if (action->handler()) {
            action->handler()(*action);
        }
    });
    return true;
}

bool UIAlertController::pressAction(const std::string& title) {
    // With duplicate titles, the first matching action is pressed.
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (m_actions[i]->title() == title) {
            return pressAction(i);
        }
    }
    return false;
}

void UIAlertController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (!m_refused) {
        AlertCenter::alertControllerPresented(this);
    }
}

bool UIAlertController::lacksPopoverAnchor() const {
    if (m_style != UIAlertControllerStyle::ActionSheet ||
        presentedStyle() != UIModalPresentationStyle::Popover) {
        return false;
    }
    UIPopoverPresentationController* popover = popoverPresentationController();
    return !popover || (!popover->sourceView() && !popover->barButtonItem());
}

// The presentation has begun but the popover's anchor is still missing (the
// delegate's prepareForPopoverPresentation has had its chance): where the
// platform raises, this sheet is never listed or pressable and withdraws.
void UIAlertController::appearanceTransitionWillBegin(bool appearing) {
    UIViewController::appearanceTransitionWillBegin(appearing);
    // The check runs only once per refusal; m_refused stays set until the withdrawal's dismissal
    // completes.
    if (!appearing || m_refused || !lacksPopoverAnchor()) {
        return;
    }
    LXLog(
        "Your application has presented a UIAlertController ({}) of style UIAlertControllerStyleActionSheet. "
        "The "
        "modalPresentationStyle of a UIAlertController with this style is UIModalPresentationPopover. You "
        "must "
        "provide location information for this popover through the alert controller's "
        "popoverPresentationController. You must provide either a sourceView and sourceRect or a "
        "barButtonItem.  If "
        "this information is not known when you present the alert controller, you may provide it in the "
        "UIPopoverPresentationControllerDelegate method -prepareForPopoverPresentation.",
        UIPresentationManager::describe(this));
    // Setting the flag before withdrawing makes isShown false and keeps viewWillAppear from
    // reporting the sheet to AlertCenter.
    m_refused = true;
    withdraw();
}

void UIAlertController::withdraw() {
    // A weak pointer, so a pending withdrawal does not keep a released controller alive.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    RunLoop::main().postAfter(isBeingPresented() ? kWithdrawRetrySeconds : 0, [weak] {
        auto self = std::static_pointer_cast<UIAlertController>(weak.lock());
        if (!self || !self->presentingViewController()) {
            return;
        }
        // Polls every kWithdrawRetrySeconds (0.05 s) until the presentation's transition ends,
        // because dismissing during it is not possible.
        if (self->isBeingPresented()) {
            self->withdraw();  // the presentation's transition is still running
            return;
        }
        // Unanimated, and m_refused is cleared only on completion, so a later presentation is
        // checked afresh.
        self->dismissViewControllerAnimated(false, [self] { self->m_refused = false; });
    });
}
