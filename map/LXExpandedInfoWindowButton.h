#pragma once
// One row of the info window's own menu (directions, bookmark, share targets,
// removal, street level): a 190 x 30 translucent grey button with a white
// light title. Main thread only.

#include <string>

#include "platform/uikit/UIButton.h"

class LXExpandedInfoWindowButton : public UIButton {
public:
    static constexpr double kWidth = 190;
    static constexpr double kHeight = 30;

    // `action` runs on touch-up-inside, registered under `target`.
    LXExpandedInfoWindowButton(const void* target, UIControl::Action action, const std::string& title);

    std::string className() const override { return "LXExpandedInfoWindowButton"; }
};
