#pragma once
// The shortcut to the route recorder, shown on the main map while a route is
// recorded or a recorded route is drawn. Main thread only.

#include <string>

#include "map/LXMapViewElement.h"

class LXRouteTrackerActiveShortcutButton : public LXMapViewElement {
public:
    LXRouteTrackerActiveShortcutButton();

    std::string className() const override { return "LXRouteTrackerActiveShortcutButton"; }

    // Tells the map (which tells the map screen to open the recorder or the route's statistics).
    void routeShortcutTapped();
};
