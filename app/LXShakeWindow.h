#pragma once
// The application window: takes every touch inside it and turns a shake into
// the delegate's deviceShaken. Main thread only.

#include "platform/uikit/UIWindow.h"

class LXShakeWindow : public UIWindow {
public:
    using UIWindow::UIWindow;
    std::string className() const override { return "LXShakeWindow"; }

    bool canBecomeFirstResponder() const override { return true; }
    bool pointInside(const CGPoint& point, const UIEvent* event) const override;
    void motionEnded(UIEventSubtype motion, const UIEvent& event) override;
};
