#pragma once
// What the directions screen and the options pushed onto it ask of the screen
// that opened them (the map screen): the popover they show in takes their
// size again, and the strip across the map follows the route the user chose
// in the list. Closing for routes and making room on the map go through the
// app's services (LXAppServices, LXMapScreen), as the services' own requests
// do. Main thread only.

#include <memory>

class LXDirectionsStrip;

class LXDirectionsViewControllerDelegate {
public:
    virtual ~LXDirectionsViewControllerDelegate() = default;
    // On a tablet, the directions popover takes the size of the screen on top of its stack.
    virtual void updateDirectionsPopoverSizeAnimated(bool animated) = 0;
    // The strip that shows the directions manager's routes and steps; null before the map has loaded.
    virtual std::shared_ptr<LXDirectionsStrip> directionsStrip() const = 0;
};
