#pragma once
// What the services ask of the map screen, the root screen that owns the one
// main map: the map they draw on with its own camera rules and info window,
// the directions strip they steer, and the place-details panel they make room
// for. Core owns this interface so that it never reaches up into the screen:
// the application delegate hands the map screen in at launch, tests hand in a
// fake (tests/support/FakeMapScreen.h). Main thread only.

#include <memory>

class CoordinateBounds;
class LXDirectionsStrip;
class LXMarker;
class MapView;

class LXMapScreen {
public:
    virtual ~LXMapScreen() = default;

    // The screen handed in, while it lives (it is held weakly); else null.
    static std::shared_ptr<LXMapScreen> shared();
    static void setShared(std::weak_ptr<LXMapScreen> screen);

    // --- The main map ---
    // Null until the screen's view is loaded.
    virtual std::shared_ptr<MapView> mainMapView() const = 0;
    // The main map's own rules: a fit with 10 points on every side, animated,
    // and the whole zoom at which the bounds fill the map's frame.
    virtual void animateMainMapToFitBounds(const CoordinateBounds& bounds) = 0;
    virtual double zoomLevelRequiredForBounds(const CoordinateBounds& bounds) const = 0;
    // Loads the main map's selected marker into its info window.
    virtual void renderInfoWindow() = 0;
    // Handles a tap on `marker` of the main map as if the user had made it.
    virtual void mainMapDidTapMarker(LXMarker& marker) = 0;
    // The screen's width in points.
    virtual double screenWidth() = 0;

    // --- The directions strip ---
    virtual std::shared_ptr<LXDirectionsStrip> directionsStrip() const = 0;

    // --- The place-details panel ---
    virtual bool detailViewShown() const = 0;
    // A child panel beside the map (a regular-width iPad) rather than a sheet.
    virtual bool detailViewIsChild() const = 0;
    virtual void hideDetailViewAnimated(bool animated) = 0;
    // Geocodes the current-location marker again when it is selected and due.
    virtual void updateDetailsForCurrentLocationMarker() = 0;
};
