/*
 * Keeps an alert's button titles and cancel index, and drives its delegate through presentation
 * and dismissal. show() hands a shared reference to AlertCenter and to the callbacks it posts, and
 * dismiss() removes the alert from AlertCenter, so an alert nobody else owns lives until
 * didDismissWithButtonIndex has run. m_visible is checked before delegate calls and again inside
 * posted callbacks, because a delegate call may press, cancel or dismiss the same alert.
 */
#include "platform/uikit/UIAlertView.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"
#include "platform/uikit/AlertCenter.h"

UIAlertView::UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : m_title(std::move(title)), m_message(std::move(message)), m_delegate(std::move(delegate)) {
    if (cancelButtonTitle) {
        // Added first, so a cancel button gets index 0 in a new alert; without one m_cancelIndex
        // stays -1.
        m_cancelIndex = addButtonWithTitle(std::move(*cancelButtonTitle));
    }
    for (auto& other : otherButtonTitles) {
        addButtonWithTitle(std::move(other));
    }
}

int UIAlertView::addButtonWithTitle(std::string title) {
    m_buttons.push_back(std::move(title));
    // Titles may repeat; the index is the new size minus one, e.g. 2 for the third button.
    return static_cast<int>(m_buttons.size()) - 1;
}

std::string UIAlertView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) {
        return {};
    }
    return m_buttons[static_cast<size_t>(index)];
}

int UIAlertView::firstOtherButtonIndex() const {
    // With cancel at 0 and three buttons this returns 1; with only a cancel button the loop finds
    // nothing and returns -1.
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i != m_cancelIndex) {
            return i;
        }
    }
    return -1;
}

void UIAlertView::show() {
    if (m_visible) {
        return;
    }
    // weak_from_this is empty for an alert on the stack or under a unique_ptr, so such an alert is
    // refused and never becomes visible.
    auto self = weak_from_this().lock();
    if (!self) {
        LXLog("alert \"{}\" is not owned by a shared_ptr: not shown", m_title);
        return;
    }
    if (auto d = delegate()) {
        d->willPresentAlertView(*this);
    }
    m_visible = true;
    AlertCenter::alertViewShown(self);
    RunLoop::main().post([self] {
        // Re-checks m_visible, so an alert dismissed before this turn never hears didPresent.
        if (auto d = self->delegate(); d && self->m_visible) {
            d->didPresentAlertView(*self);
        }
    });
}

bool UIAlertView::pressButton(int buttonIndex) {
    if (!m_visible || buttonIndex < 0 || buttonIndex >= numberOfButtons()) {
        return false;
    }
    // Keeps the alert alive through the click callback and dismiss.
    auto keep = shared_from_this();
    if (auto d = delegate()) {
        d->alertViewClickedButtonAtIndex(*this, buttonIndex);
    }
    dismiss(buttonIndex, true);
    return true;
}

bool UIAlertView::pressButtonWithTitle(const std::string& title) {
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (m_buttons[static_cast<size_t>(i)] == title) {
            // With duplicate titles the lowest index wins.
            return pressButton(i);
        }
    }
    return false;
}

bool UIAlertView::cancelBySystem() {
    if (!m_visible) {
        return false;
    }
    auto keep = shared_from_this();
    if (auto d = delegate()) {
        d->alertViewCancel(*this);
    }
    // With no cancel button this dismisses with -1; not animated, so didDismiss runs before this
    // returns.
    dismiss(m_cancelIndex, false);
    return true;
}

void UIAlertView::dismissWithClickedButtonIndex(int buttonIndex, bool animated) {
    if (m_visible) {
        dismiss(buttonIndex, animated);
    }
}

void UIAlertView::dismiss(int buttonIndex, bool animated) {
    // The delegate may drop its last reference to the alert in any of these calls.
    auto self = shared_from_this();
    if (!m_visible) {
        return;  // a delegate call already dismissed it
    }
    if (auto d = delegate()) {
        d->willDismissWithButtonIndex(*this, buttonIndex);
    }
    m_visible = false;
    // `self` still holds the alert here even if AlertCenter held the only other reference.
    AlertCenter::alertViewHidden(this);
    // finish captures self, so an animated dismissal keeps the alert alive until didDismiss runs
    // on a later turn.
    auto finish = [self, buttonIndex] {
        if (auto d = self->delegate()) {
            d->didDismissWithButtonIndex(*self, buttonIndex);
        }
    };
    if (animated) {
        RunLoop::main().post(finish);
    } else {
        finish();
    }
}
