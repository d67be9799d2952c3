#pragma once
// The overlay manager's entry points that the life cycle calls. Markers,
// routes, the track and alarm circles follow with the manager. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/location/CLLocationCoordinate2D.h"

class LXRouteTrackerRoute;

class LXMapOverlayManager {
public:
    static LXMapOverlayManager& sharedManager();
    static void resetSharedManager();

    // Redraws the recorded track of `route` (nothing drawn when null).
    void updateTrackedRoute(const std::shared_ptr<LXRouteTrackerRoute>& route);

    // Directions and search results. Until the map's markers and lines are
    // built these only log the call; the overlay manager's own work completes them.
    // Draws every route of the directions manager as grey lines.
    void updateForDirections();
    // Draws the directions manager's selected route over the others, with its
    // step markers, and fits the camera to it.
    void updateForCurrentRoute();
    // Moves the camera to step `index` of the selected route.
    void zoomForDirectionsStepAtIndex(int64_t index);
    // Removes every route line and step marker.
    void removeAllDirectionsOverlays();
    // Removes every search-result marker.
    void removeAllSearchMarkers();

    // The current-location marker's position; none until a first fix is known.
    std::optional<CLLocationCoordinate2D> currentLocationMarkerPosition() const { return m_currentLocation; }
    void setCurrentLocationMarkerPosition(std::optional<CLLocationCoordinate2D> position);

private:
    std::optional<CLLocationCoordinate2D> m_currentLocation;
};
