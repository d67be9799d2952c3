#pragma once
// The route recorder's list. So far an empty screen under its own name; the
// list, the toggle and the naming screen follow with the screen itself. Main
// thread only.

#include "platform/uikit/UIViewController.h"

class LXRouteTrackerViewController : public UIViewController {
public:
    std::string className() const override { return "LXRouteTrackerViewController"; }
};
