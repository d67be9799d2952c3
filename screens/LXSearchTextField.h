#pragma once
// The search box. Two work together: the map screen's field in its
// navigation bar (the remote field) and the search screen's own field in
// full-screen presentation (the local field); the search screen copies what
// is typed into one into the other. A magnifier on the left, the clear button
// always, the search return key.
//
// While locked as first responder the field refuses to give the status up
// (a table or bar tapped meanwhile would otherwise take it);
// forceResignFirstResponder unlocks it first. Main thread only.

#include "platform/uikit/UITextField.h"

class LXSearchTextField : public UITextField {
public:
    explicit LXSearchTextField(const CGRect& frame = CGRectZero);

    std::string className() const override { return "LXSearchTextField"; }

    bool isLockedAsFirstResponder() const { return m_lockedAsFirstResponder; }
    void setLockedAsFirstResponder(bool locked) { m_lockedAsFirstResponder = locked; }
    bool canResignFirstResponder() const override { return !m_lockedAsFirstResponder; }
    // Unlocks, then gives up first responder; answers what that answers.
    bool forceResignFirstResponder();

    CGRect leftViewRectForBounds(const CGRect& bounds) const override;
    CGRect textRectForBounds(const CGRect& bounds) const override;
    CGRect editingRectForBounds(const CGRect& bounds) const override;
    CGRect clearButtonRectForBounds(const CGRect& bounds) const override;
    // The field reaches this far past the bar's right margin: more on a dense phone screen.
    UIEdgeInsets alignmentRectInsets() const override;

private:
    // The platform's rectangle moved right and narrowed by the field's inset.
    static CGRect insetTextRect(const CGRect& rect, const CGRect& bounds);

    bool m_lockedAsFirstResponder = false;
};
