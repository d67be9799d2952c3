#include "app/LXShakeWindow.h"

#include "app/LXAppDelegate.h"

bool LXShakeWindow::pointInside(const CGPoint&, const UIEvent*) const {
    return true;
}

void LXShakeWindow::motionEnded(UIEventSubtype motion, const UIEvent&) {
    if (motion != UIEventSubtype::MotionShake) {
        return;
    }
    if (auto* app = LXAppDelegate::shared()) {
        app->deviceShaken();
    }
}
