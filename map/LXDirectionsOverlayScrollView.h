#pragma once
// The directions strip's scrolling row: a drag that starts on a button
// scrolls the row instead of pressing the button. Main thread only.

#include "platform/uikit/UIScrollView.h"

class LXDirectionsOverlayScrollView : public UIScrollView {
public:
    LXDirectionsOverlayScrollView();
    std::string className() const override { return "LXDirectionsOverlayScrollView"; }

    // Always: the row's buttons give their touch up to a drag.
    bool touchesShouldCancelInContentView(UIView* view) override;
};
