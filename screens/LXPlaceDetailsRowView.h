#pragma once
// One row of the place-details screen. A row adds itself to the view it is
// made with and sets its own tag; resizeInCurrentSuperView() gives it its
// size for the superview's width (kMargin narrower, so that the screen's x of
// half the margin leaves the same margin on either side), and the screen
// then moves its origin. Rows nested in rows keep their parent's tag.
//
// The shared looks of the rows live here: the row background, the action
// buttons (kButtonHeight high at y kButtonInset in a row kRowHeight high)
// and the thin divider between two buttons.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UIView.h"

class UIButton;

class LXPlaceDetailsRowView : public UIView {
public:
    static constexpr double kMargin = 10;
    static constexpr double kRowHeight = 32;
    static constexpr double kButtonHeight = 26;
    static constexpr double kButtonInset = 3;

    virtual void resizeInCurrentSuperView() = 0;

protected:
    // The row background and `tag`; the subclass's maker adds the row to its superview.
    explicit LXPlaceDetailsRowView(int tag);

    // The row's width for its superview's current width.
    double rowWidth() const;
    static UIColor rowBackground() { return UIColor::colorWithWhite(0.98, 1); }

    static std::shared_ptr<UIButton> makeActionButton();
    static std::shared_ptr<UIView> makeDivider();
    // Frame (0, 0, 1, row height - 4) centred at (x, row height / 2); hidden when `shown` is false.
    void placeDivider(UIView& divider, double x, bool shown) const;
    // Two buttons side by side with the divider in the gap, or one across the row.
    void layoutTwoButtons(UIButton& left, UIButton& right, UIView& divider) const;
    void layoutOneButton(UIButton& button, UIView& divider) const;
    // Replaces the button's touch-up-inside action with `action`.
    void setButtonAction(UIButton& button, std::function<void()> action);
};
