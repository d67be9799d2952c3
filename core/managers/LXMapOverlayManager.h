#pragma once
// The one owner of what the services draw on the main map: search markers,
// directions lines with the step dots and end pin, the recorded track, alarm
// circles and the current-location arrow, with the camera rules that go with
// them. It draws on the map screen's main map (LXMapScreen), or on one set
// with setMapView (tests, tools). Main thread only.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/managers/LXMarker.h"
#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/mapview/CoordinateBounds.h"
#include "platform/mapview/MapCameraPosition.h"
#include "platform/mapview/MapCircle.h"
#include "platform/mapview/MapMutablePath.h"
#include "platform/mapview/MapPolyline.h"

class LXMapScreen;
struct LXRouteFix;
class LXRouteTrackerRoute;
class MapCameraUpdate;
class MapView;

class LXMapOverlayManager {
public:
    static constexpr float kCenteringZoom = 16.5f;
    static constexpr float kStepMinZoom = 13;
    static constexpr float kStepMaxZoom = 16;
    static constexpr double kSingleResultZoomDelay = 0.01;
    static constexpr double kFitBoundsInset = 10;
    static constexpr double kTrackFitPadding = 50;
    static constexpr double kRouteWidth = 3;
    static constexpr double kTrackWidth = 6;
    static constexpr const char* kCurrentLocationImage = "current_location_arrow_blank";

    static LXMapOverlayManager& sharedManager();
    static void resetSharedManager();

    // The map drawn on: the one set here, else the map screen's; none logs a line.
    std::shared_ptr<MapView> mapView() const;
    void setMapView(std::shared_ptr<MapView> mapView) { m_mapView = std::move(mapView); }

    // --- Search results ---
    // `records`: a list of place records ("title", "description", "position",
    // "bounds", "types", "placesKey"); anything else is ignored with a log line.
    void addMarkersForSearchResults(const nlohmann::json& records);
    std::shared_ptr<LXMarker> searchMarkerAtIndex(int64_t index) const;
    void zoomForSearchResultAtIndex(int64_t index);
    void removeAllSearchMarkers();
    const std::vector<std::shared_ptr<LXMarker>>& searchMarkers() const { return m_searchMarkers; }

    // --- Camera ---
    void centerOnMarker(const std::shared_ptr<LXMarker>& marker);
    // Animates to `zoom` only when the map is zoomed out further.
    void zoomToMinimumZoomLevel(double zoom);

    // --- Directions (reads the directions manager's routes) ---
    void updateForDirections();
    void updateForCurrentRoute();
    std::shared_ptr<LXMarker> directionsMarkerAtIndex(int64_t index) const;
    void zoomForDirectionsStepAtIndex(int64_t index);
    void removeAllDirectionsOverlays();
    const std::vector<std::shared_ptr<MapPolyline>>& deselectedRoutePolylines() const {
        return m_deselectedRoutePolylines;
    }
    const std::shared_ptr<MapPolyline>& selectedRoutePolyline() const { return m_selectedRoutePolyline; }
    const std::vector<std::shared_ptr<LXMarker>>& directionsMarkers() const { return m_directionsMarkers; }

    // --- Alarms ---
    void addOverlayForRegion(CLLocationCoordinate2D center, double radius);
    void removeAllAlarmOverlays();
    const std::vector<std::shared_ptr<MapCircle>>& alarmOverlays() const { return m_alarmOverlays; }

    // --- Current location ---
    // The current-location marker's position; none until a first fix is known.
    std::optional<CLLocationCoordinate2D> currentLocationMarkerPosition() const;
    // Makes the arrow on the first fix and moves it on later ones; none leaves it.
    // While `followLocation` (the location service tracks the user) the camera
    // keeps its zoom, bearing and tilt and centres on the arrow.
    void updateCurrentLocation(std::optional<CLLocationCoordinate2D> fix, bool followLocation);
    // Turns the arrow to `heading` degrees (cut to whole degrees, brought into
    // [0, 360]); while `followHeading` the camera also turns to it. The map
    // screen calls this on every camera change, so a move the manager already
    // asked for is not asked for again.
    void updateCurrentHeading(double heading, bool followHeading = false);
    const std::shared_ptr<LXMarker>& currentLocationMarker() const { return m_currentLocationMarker; }

    // --- Recorded track ---
    // Draws the route's fixes in time order, under the route's timestamp; null
    // takes the track off the map. Called after every recorded batch: when
    // the same route is already drawn and its new fixes follow the last drawn
    // one, only they are appended, so a redraw costs what is new, not the
    // route's length.
    void updateTrackedRoute(const std::shared_ptr<LXRouteTrackerRoute>& route);
    void zoomToTrackedRoute();
    const std::shared_ptr<MapPolyline>& trackedRoutePolyline() const { return m_trackedRoutePolyline; }
    double trackedRouteTimestampIdentifier() const { return m_trackedRouteTimestampIdentifier; }

    const std::shared_ptr<LXMarker>& bookmarkMarker() const { return m_bookmarkMarker; }
    void setBookmarkMarker(std::shared_ptr<LXMarker> marker) { m_bookmarkMarker = std::move(marker); }

    // The coordinate a quarter of `width` left of `coordinate` on screen: a
    // camera centred there shows `coordinate` beside an iPad's side panel.
    static CLLocationCoordinate2D shiftedLeftByQuarterWidth(const MapView& map,
                                                            CLLocationCoordinate2D coordinate, double width);

    // --- For tests and the host ---
    std::shared_ptr<LXMarker> dropSearchMarkerAtCoordinate(CLLocationCoordinate2D coordinate,
                                                           const std::string& title,
                                                           std::optional<std::string> annotation,
                                                           std::optional<CoordinateBounds> bounds);
    // A whole step zoom: cut toward zero and held to [kStepMinZoom, kStepMaxZoom]
    // in floating point, so NaN and infinities come out as kStepMaxZoom.
    static float clampedStepZoom(double zoom);
    const std::map<std::string, MapMutablePath>& routePathObjects() const { return m_routePathObjects; }
    void setCurrentLocationMarkerPosition(std::optional<CLLocationCoordinate2D> position) {
        updateCurrentLocation(position, false);
    }
    // The route's fixes sorted by timestamp (ties keep their stored order).
    MapMutablePath pathForRoute(const std::shared_ptr<LXRouteTrackerRoute>& route) const;

private:
    void zoomForAllSearchResults();
    void dropMarkersForRouteAtIndex(int64_t routeIndex);
    void addMarkerForStep(const nlohmann::json& step, int64_t index, int64_t count);
    void zoomForDirectionsRouteAtIndex(int64_t routeIndex);
    void removeDirectionsPolylines();
    void removeDirectionsMarkers();
    // The map screen, when `map` is its main map (which has the screen's own rules).
    static std::shared_ptr<LXMapScreen> screenOf(const MapView* map);
    static bool isPad();
    // Animates to `camera` unless the map is there or already on its way there at our request.
    void followWithCamera(MapView& map, const MapCameraPosition& camera);
    // The map screen's map fits and measures bounds by its own rules (a 10-point
    // fit, a whole zoom from its frame); a bare platform map set with setMapView
    // uses the platform's fit with the same insets for both.
    void animateCameraToFitBounds(MapView& map, const CoordinateBounds& bounds);
    static double zoomLevelRequiredForBounds(const MapView& map, const CoordinateBounds& bounds);
    std::shared_ptr<MapPolyline> ensureTrackPolyline(MapView* map);
    // The path of a route's fixes, in time order.
    static MapMutablePath pathOfFixes(const std::vector<LXRouteFix>& fixes);

    std::shared_ptr<MapView> m_mapView;
    std::vector<std::shared_ptr<MapCircle>> m_alarmOverlays;
    std::shared_ptr<LXMarker> m_bookmarkMarker;
    std::vector<std::shared_ptr<LXMarker>> m_directionsMarkers;
    std::vector<std::shared_ptr<MapPolyline>> m_deselectedRoutePolylines;
    std::map<std::string, MapMutablePath> m_routePathObjects;
    std::shared_ptr<MapPolyline> m_selectedRoutePolyline;
    std::shared_ptr<LXMarker> m_currentLocationMarker;
    std::shared_ptr<MapPolyline> m_trackedRoutePolyline;
    double m_trackedRouteTimestampIdentifier = 0;
    // What the track holds: the route object, how many of its fixes (in the
    // route's own order) and the time of the latest one.
    std::weak_ptr<LXRouteTrackerRoute> m_trackedRoute;
    size_t m_trackedFixCount = 0;
    double m_trackedLastFixTimestamp = -std::numeric_limits<double>::infinity();
    std::vector<std::shared_ptr<LXMarker>> m_searchMarkers;
    uint64_t m_searchGeneration = 0;
    std::optional<MapCameraPosition> m_followTarget;
};
