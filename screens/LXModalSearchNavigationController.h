#pragma once
// The container of the search screen. So far the app's modal navigation
// controller under its own name; its popover rule follows with the search
// screen. Main thread only.

#include "core/ui/LXModalNavigationController.h"

class LXModalSearchNavigationController : public LXModalNavigationController {
public:
    using LXModalNavigationController::LXModalNavigationController;
    std::string className() const override { return "LXModalSearchNavigationController"; }
};
