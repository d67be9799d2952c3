#include "core/managers/LXMapOverlayManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapScreen.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "core/web/NSString_LX_CoordinateBounds.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapCameraUpdate.h"
#include "platform/mapview/MapView.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"

namespace {

std::unique_ptr<LXMapOverlayManager>& slot() {
    static std::unique_ptr<LXMapOverlayManager> manager;
    return manager;
}

const UIColor kRouteColor = UIColor::colorWithRGBA(0.45, 0.45, 0.45, 1.0);
const UIColor kCurrentRouteColor = UIColor::colorWithRGBA(0.5, 0, 0.95, 1.0);
const UIColor kAlarmStrokeColor = UIColor::colorWithRGBA(0, 0.2, 0.6, 1.0);
const UIColor kAlarmFillColor = UIColor::colorWithRGBA(0, 0.2, 0.6, 0.2);
constexpr double kAlarmStrokeWidth = 3;

std::optional<std::string> stringField(const nlohmann::json& record, const char* key) {
    if (record.is_object()) {
        auto it = record.find(key);
        if (it != record.end() && it->is_string()) {
            return it->get<std::string>();
        }
    }
    return std::nullopt;
}

std::optional<CLLocationCoordinate2D> coordinateField(const nlohmann::json& record, const char* key) {
    std::optional<std::string> text = stringField(record, key);
    if (!text) {
        return std::nullopt;
    }
    return coordinateValue(*text);
}

const nlohmann::json* listField(const nlohmann::json& record, const char* key) {
    if (record.is_object()) {
        auto it = record.find(key);
        if (it != record.end() && it->is_array()) {
            return &*it;
        }
    }
    return nullptr;
}

// Route r of the directions manager, or null.
const nlohmann::json* directionsRoute(int64_t index) {
    const std::optional<nlohmann::json>& routes = LXDirectionsManager::sharedManager().directionsSteps();
    if (!routes || !routes->is_array() || index < 0 || static_cast<size_t>(index) >= routes->size()) {
        return nullptr;
    }
    return &(*routes)[static_cast<size_t>(index)];
}

void takeOff(const std::shared_ptr<MapMarker>& marker) {
    MapView* map = marker->map();
    if (map == nullptr) {
        return;
    }
    if (map->selectedMarker() == marker) {
        map->setSelectedMarker(nullptr);
    }
    marker->setMap(nullptr);
}

}  // namespace

LXMapOverlayManager& LXMapOverlayManager::sharedManager() {
    if (!slot()) {
        slot() = std::make_unique<LXMapOverlayManager>();
    }
    return *slot();
}

void LXMapOverlayManager::resetSharedManager() {
    slot().reset();
}

std::shared_ptr<MapView> LXMapOverlayManager::mapView() const {
    if (m_mapView) {
        return m_mapView;
    }
    if (std::shared_ptr<LXMapScreen> screen = LXMapScreen::shared()) {
        if (std::shared_ptr<MapView> map = screen->mainMapView()) {
            return map;
        }
    }
    LXLog("NO MAP VIEW EXISTS");
    return nullptr;
}

// --- Camera ---

std::shared_ptr<LXMapScreen> LXMapOverlayManager::screenOf(const MapView* map) {
    std::shared_ptr<LXMapScreen> screen = LXMapScreen::shared();
    if (map == nullptr || !screen || screen->mainMapView().get() != map) {
        return nullptr;
    }
    return screen;
}

void LXMapOverlayManager::animateCameraToFitBounds(MapView& map, const CoordinateBounds& bounds) {
    if (std::shared_ptr<LXMapScreen> screen = screenOf(&map)) {
        screen->animateMainMapToFitBounds(bounds);
    } else {
        map.animateWithCameraUpdate(MapCameraUpdate::fitBounds(bounds, kFitBoundsInset));
    }
}

double LXMapOverlayManager::zoomLevelRequiredForBounds(const MapView& map, const CoordinateBounds& bounds) {
    if (std::shared_ptr<LXMapScreen> screen = screenOf(&map)) {
        return screen->zoomLevelRequiredForBounds(bounds);
    }
    return map.cameraForUpdate(MapCameraUpdate::fitBounds(bounds, kFitBoundsInset)).zoom;
}

float LXMapOverlayManager::clampedStepZoom(double zoom) {
    // Never cast before clamping: a zero-size step gives an infinite or NaN zoom.
    if (std::isnan(zoom)) {
        return kStepMaxZoom;
    }
    return static_cast<float>(std::clamp(std::trunc(zoom), double{kStepMinZoom}, double{kStepMaxZoom}));
}

void LXMapOverlayManager::centerOnMarker(const std::shared_ptr<LXMarker>& marker) {
    if (!marker) {
        return;
    }
    std::shared_ptr<MapView> map = mapView();
    if (!map) {
        return;
    }
    std::shared_ptr<LXMapScreen> screen = LXMapScreen::shared();
    const MapCameraPosition& camera = map->camera();
    if (screen && isPad() && screen->detailViewShown() && screen->detailViewIsChild()) {
        // The panel covers the left of the map: only pan, so the marker sits a
        // quarter of the width right of centre.
        const CLLocationCoordinate2D target =
            shiftedLeftByQuarterWidth(*map, marker->position(), screen->screenWidth());
        map->animateWithCameraUpdate(MapCameraUpdate::setCamera(
            MapCameraPosition::cameraWithTarget(target, camera.zoom, camera.bearing, camera.viewingAngle)));
    } else if (marker->bounds() && marker->bounds()->isValid() &&
               zoomLevelRequiredForBounds(*map, *marker->bounds()) < kCenteringZoom) {
        animateCameraToFitBounds(*map, *marker->bounds());
    } else {
        map->animateWithCameraUpdate(MapCameraUpdate::setCamera(MapCameraPosition::cameraWithTarget(
            marker->position(), kCenteringZoom, camera.bearing, camera.viewingAngle)));
    }
    if (marker->map() == map.get()) {
        map->setSelectedMarker(marker);
    }
    // As if the user had tapped it: the screen shows its info window and details.
    if (std::shared_ptr<LXMapScreen> mapScreen = screenOf(map.get())) {
        mapScreen->mainMapDidTapMarker(*marker);
    }
}

bool LXMapOverlayManager::isPad() {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
}

CLLocationCoordinate2D LXMapOverlayManager::shiftedLeftByQuarterWidth(const MapView& map,
                                                                      CLLocationCoordinate2D coordinate,
                                                                      double width) {
    const MapProjection projection = map.projection();
    CGPoint point = projection.pointForCoordinate(coordinate);
    point.x -= width * 0.25;
    return projection.coordinateForPoint(point);
}

void LXMapOverlayManager::zoomToMinimumZoomLevel(double zoom) {
    std::shared_ptr<MapView> map = mapView();
    if (!map || !std::isfinite(zoom) || !(map->camera().zoom < zoom)) {
        return;
    }
    map->animateWithCameraUpdate(MapCameraUpdate::zoomTo(static_cast<float>(
        std::clamp(zoom, double{MapView::kMinZoomLimit}, double{MapView::kMaxZoomLimit}))));
}

// --- Search results ---

void LXMapOverlayManager::addMarkersForSearchResults(const nlohmann::json& records) {
    if (!records.is_array()) {
        LXLog("ignoring search results that are not a list");
        return;
    }
    for (size_t i = 0; i < records.size(); ++i) {
        const nlohmann::json& record = records[i];
        std::optional<std::string> position = stringField(record, "position");
        if (!position) {
            LXLog("search result {} has no position", i);
            continue;
        }
        std::optional<CoordinateBounds> bounds;
        if (std::optional<std::string> text = stringField(record, "bounds")) {
            bounds = coordinateBoundsValue(*text);
        }
        std::shared_ptr<LXMarker> marker = dropSearchMarkerAtCoordinate(
            coordinateValue(*position), stringField(record, "title").value_or(""),
            stringField(record, "description"), bounds);
        if (const nlohmann::json* types = listField(record, "types")) {
            marker->setIsHotel(std::find(types->begin(), types->end(), "lodging") != types->end());
        }
        marker->setIndex(static_cast<int64_t>(i));
        marker->setPlacesKey(stringField(record, "placesKey"));
    }
    if (records.size() == 1) {
        // A later clear or a newer result makes this centring stale.
        const uint64_t generation = ++m_searchGeneration;
        RunLoop::main().postAfter(kSingleResultZoomDelay, [generation] {
            if (slot() && slot()->m_searchGeneration == generation) {
                slot()->zoomForSearchResultAtIndex(0);
            }
        });
    } else {
        zoomForAllSearchResults();
    }
    if (std::shared_ptr<LXMapScreen> screen = screenOf(mapView().get())) {
        screen->renderInfoWindow();
    }
}

std::shared_ptr<LXMarker> LXMapOverlayManager::dropSearchMarkerAtCoordinate(
    CLLocationCoordinate2D coordinate, const std::string& title, std::optional<std::string> annotation,
    std::optional<CoordinateBounds> bounds) {
    std::shared_ptr<LXMarker> marker = LXMarker::markerWithPosition(coordinate, LXMarkerTypeSearchResult);
    marker->setTitle(title);
    marker->setStreetViewStatus(LXStreetViewStatusUnknown);
    if (annotation) {
        marker->setAddress(std::move(annotation));
    }
    if (bounds) {
        marker->setBounds(std::move(bounds));
    }
    m_searchMarkers.push_back(marker);
    if (std::shared_ptr<MapView> map = mapView()) {
        marker->setMap(map.get());
    }
    return marker;
}

std::shared_ptr<LXMarker> LXMapOverlayManager::searchMarkerAtIndex(int64_t index) const {
    for (const std::shared_ptr<LXMarker>& marker : m_searchMarkers) {
        if (marker->markerType() == LXMarkerTypeSearchResult && marker->index() == index) {
            return marker;
        }
    }
    return nullptr;
}

void LXMapOverlayManager::zoomForSearchResultAtIndex(int64_t index) {
    if (std::shared_ptr<LXMarker> marker = searchMarkerAtIndex(index)) {
        centerOnMarker(marker);
    }
}

void LXMapOverlayManager::zoomForAllSearchResults() {
    CoordinateBounds combined;
    bool any = false;
    for (const std::shared_ptr<LXMarker>& marker : m_searchMarkers) {
        if (marker->markerType() != LXMarkerTypeSearchResult) {
            continue;
        }
        CoordinateBounds bounds =
            marker->bounds().value_or(CoordinateBounds(marker->position(), marker->position()));
        if (!any) {
            combined = bounds;
            any = true;
        } else {
            combined = combined.including(bounds.northEast()).including(bounds.southWest());
        }
    }
    if (!any) {
        return;
    }
    if (std::shared_ptr<MapView> map = mapView()) {
        animateCameraToFitBounds(*map, combined);
    }
}

void LXMapOverlayManager::removeAllSearchMarkers() {
    ++m_searchGeneration;
    for (const std::shared_ptr<LXMarker>& marker : m_searchMarkers) {
        takeOff(marker);
    }
    m_searchMarkers.clear();
}

// --- Directions ---

void LXMapOverlayManager::updateForDirections() {
    const std::optional<nlohmann::json>& routes = LXDirectionsManager::sharedManager().directionsSteps();
    if (!routes || !routes->is_array()) {
        return;
    }
    std::shared_ptr<MapView> map = mapView();
    for (size_t r = 0; r < routes->size(); ++r) {
        const std::string tag = std::to_string(r);
        MapMutablePath& whole = m_routePathObjects[tag];
        whole.removeAllCoordinates();
        const nlohmann::json* segments = listField((*routes)[r], "path");
        if (segments == nullptr) {
            continue;
        }
        for (const nlohmann::json& segment : *segments) {
            const nlohmann::json* points = listField(segment, "path");
            if (points == nullptr) {
                continue;
            }
            // Sized once: a long answer has thousands of segments.
            std::vector<CLLocationCoordinate2D> coordinates;
            coordinates.reserve(points->size());
            for (const nlohmann::json& point : *points) {
                if (!point.is_string()) {
                    continue;
                }
                CLLocationCoordinate2D coordinate =
                    coordinateValue(point.get_ref<const nlohmann::json::string_t&>());
                coordinates.push_back(coordinate);
                whole.addCoordinate(coordinate);
            }
            if (coordinates.size() > 1) {
                auto line = std::make_shared<MapPolyline>(MapMutablePath(std::move(coordinates)));
                line->setStrokeColor(kRouteColor);
                line->setStrokeWidth(kRouteWidth);
                // The route-tap test reads the route index back from the title.
                line->setTitle(tag);
                line->setTappable(true);
                if (map) {
                    line->setMap(map.get());
                }
                m_deselectedRoutePolylines.push_back(std::move(line));
            }
        }
    }
}

void LXMapOverlayManager::updateForCurrentRoute() {
    const int64_t current = LXDirectionsManager::sharedManager().currentRouteIndex();
    if (m_selectedRoutePolyline) {
        m_selectedRoutePolyline->setMap(nullptr);
        m_selectedRoutePolyline.reset();
    }
    auto it = m_routePathObjects.find(std::to_string(current));
    if (it != m_routePathObjects.end() && it->second.count() > 1) {
        m_selectedRoutePolyline = std::make_shared<MapPolyline>(it->second);
        m_selectedRoutePolyline->setStrokeColor(kCurrentRouteColor);
        m_selectedRoutePolyline->setStrokeWidth(kRouteWidth);
        if (std::shared_ptr<MapView> map = mapView()) {
            m_selectedRoutePolyline->setMap(map.get());
        }
    }
    dropMarkersForRouteAtIndex(current);
    zoomForDirectionsRouteAtIndex(current);
}

void LXMapOverlayManager::dropMarkersForRouteAtIndex(int64_t routeIndex) {
    removeDirectionsMarkers();
    const nlohmann::json* route = directionsRoute(routeIndex);
    if (route == nullptr) {
        return;
    }
    const nlohmann::json* steps = listField(*route, "steps");
    const int64_t n = steps ? static_cast<int64_t>(steps->size()) : 0;
    for (int64_t i = 0; i < n; ++i) {
        addMarkerForStep((*steps)[static_cast<size_t>(i)], i, n);
    }
    std::optional<CLLocationCoordinate2D> end = coordinateField(*route, "endLatLng");
    if (!end) {
        LXLog("route {} has no end to pin", routeIndex);
        return;
    }
    std::shared_ptr<LXMarker> marker = LXMarker::markerWithPosition(*end, LXMarkerTypeRouteEnd);
    marker->setIndex(n);
    marker->setCount(n + 1);
    marker->setDirectionsStep(std::make_shared<const nlohmann::json>(*route));
    if (std::shared_ptr<MapView> map = mapView()) {
        marker->setMap(map.get());
    }
    m_directionsMarkers.push_back(std::move(marker));
}

void LXMapOverlayManager::addMarkerForStep(const nlohmann::json& step, int64_t index, int64_t count) {
    if (!step.is_object() || !step.contains("instructions")) {
        return;
    }
    std::optional<CLLocationCoordinate2D> start = coordinateField(step, "startLatLng");
    if (!start) {
        LXLog("step {} has no start to mark", index);
        return;
    }
    std::shared_ptr<LXMarker> marker = LXMarker::markerWithPosition(*start, LXMarkerTypeDirectionsStep);
    marker->setIndex(index);
    marker->setCount(count + 1);
    marker->setDirectionsStep(std::make_shared<const nlohmann::json>(step));
    if (std::shared_ptr<MapView> map = mapView()) {
        marker->setMap(map.get());
    }
    m_directionsMarkers.push_back(std::move(marker));
}

std::shared_ptr<LXMarker> LXMapOverlayManager::directionsMarkerAtIndex(int64_t index) const {
    for (const std::shared_ptr<LXMarker>& marker : m_directionsMarkers) {
        const LXMarkerType type = marker->markerType();
        if ((type == LXMarkerTypeDirectionsStep || type == LXMarkerTypeRouteEnd) &&
            marker->index() == index) {
            return marker;
        }
    }
    return nullptr;
}

void LXMapOverlayManager::zoomForDirectionsRouteAtIndex(int64_t routeIndex) {
    const nlohmann::json* route = directionsRoute(routeIndex);
    std::optional<std::string> text = route ? stringField(*route, "bounds") : std::nullopt;
    if (!text) {
        return;
    }
    CoordinateBounds bounds = coordinateBoundsValue(*text);
    std::shared_ptr<MapView> map = mapView();
    if (map && bounds.isValid()) {
        animateCameraToFitBounds(*map, bounds);
    }
}

void LXMapOverlayManager::zoomForDirectionsStepAtIndex(int64_t index) {
    std::shared_ptr<LXMarker> marker = directionsMarkerAtIndex(index);
    if (!marker || !marker->directionsStep()) {
        return;
    }
    std::shared_ptr<MapView> map = mapView();
    if (!map) {
        return;
    }
    const nlohmann::json& step = *marker->directionsStep();
    std::optional<CLLocationCoordinate2D> start = coordinateField(step, "startLatLng");
    std::optional<CLLocationCoordinate2D> end = coordinateField(step, "endLatLng");
    float zoom = kStepMaxZoom;
    if (start && end) {
        CoordinateBounds bounds(*start, *end);
        if (bounds.isValid()) {
            zoom = clampedStepZoom(zoomLevelRequiredForBounds(*map, bounds));
        }
    }
    const MapCameraPosition& camera = map->camera();
    map->animateWithCameraUpdate(MapCameraUpdate::setCamera(
        MapCameraPosition::cameraWithTarget(marker->position(), zoom, camera.bearing, camera.viewingAngle)));
    if (marker->map() == map.get()) {
        map->setSelectedMarker(marker);
    }
}

void LXMapOverlayManager::removeAllDirectionsOverlays() {
    removeDirectionsPolylines();
    removeDirectionsMarkers();
}

void LXMapOverlayManager::removeDirectionsPolylines() {
    for (const std::shared_ptr<MapPolyline>& line : m_deselectedRoutePolylines) {
        line->setMap(nullptr);
    }
    m_deselectedRoutePolylines.clear();
    if (m_selectedRoutePolyline) {
        m_selectedRoutePolyline->setMap(nullptr);
        m_selectedRoutePolyline.reset();
    }
    m_routePathObjects.clear();
}

void LXMapOverlayManager::removeDirectionsMarkers() {
    for (const std::shared_ptr<LXMarker>& marker : m_directionsMarkers) {
        takeOff(marker);
    }
    m_directionsMarkers.clear();
}

// --- Alarms ---

void LXMapOverlayManager::addOverlayForRegion(CLLocationCoordinate2D center, double radius) {
    auto circle = std::make_shared<MapCircle>(center, radius);
    circle->setStrokeColor(kAlarmStrokeColor);
    circle->setFillColor(kAlarmFillColor);
    circle->setStrokeWidth(kAlarmStrokeWidth);
    if (std::shared_ptr<MapView> map = mapView()) {
        circle->setMap(map.get());
    }
    m_alarmOverlays.push_back(std::move(circle));
}

void LXMapOverlayManager::removeAllAlarmOverlays() {
    for (const std::shared_ptr<MapCircle>& circle : m_alarmOverlays) {
        circle->setMap(nullptr);
    }
    m_alarmOverlays.clear();
}

// --- Current location ---

std::optional<CLLocationCoordinate2D> LXMapOverlayManager::currentLocationMarkerPosition() const {
    if (!m_currentLocationMarker) {
        return std::nullopt;
    }
    return m_currentLocationMarker->position();
}

void LXMapOverlayManager::followWithCamera(MapView& map, const MapCameraPosition& camera) {
    if (map.camera() == camera || (map.isAnimatingCamera() && m_followTarget == camera)) {
        return;
    }
    m_followTarget = camera;
    map.animateWithCameraUpdate(MapCameraUpdate::setCamera(camera));
}

void LXMapOverlayManager::updateCurrentLocation(std::optional<CLLocationCoordinate2D> position,
                                                bool followLocation) {
    if (!position || !CLLocationCoordinate2DIsValid(*position)) {
        return;
    }
    if (!m_currentLocationMarker) {
        m_currentLocationMarker = LXMarker::markerWithPosition(*position, LXMarkerTypeCurrentLocation);
        m_currentLocationMarker->setTitle(NSLocalizedString("GENERIC_CURRENT_LOCATION"));
        m_currentLocationMarker->setStreetViewStatus(LXStreetViewStatusUnknown);
        m_currentLocationMarker->setIcon(UIImage::imageNamed(kCurrentLocationImage));
        m_currentLocationMarker->setFlat(true);
    }
    if (!m_currentLocationMarker->map()) {
        if (std::shared_ptr<MapView> map = mapView()) {
            m_currentLocationMarker->setMap(map.get());
        }
    }
    const CLLocationCoordinate2D previous = m_currentLocationMarker->position();
    m_currentLocationMarker->setPosition(*position);
    MapView* map = m_currentLocationMarker->map();
    std::shared_ptr<LXMapScreen> screen = LXMapScreen::shared();
    if (followLocation && map != nullptr) {
        MapCameraPosition camera = map->camera();
        camera.target = *position;
        if (screen && isPad() && screen->detailViewShown()) {
            // Beside the panel: the arrow a quarter of the width right of centre.
            camera.target = shiftedLeftByQuarterWidth(*map, *position, map->bounds().size.width);
        }
        followWithCamera(*map, camera);
    }
    if (screen && (previous.latitude != position->latitude || previous.longitude != position->longitude)) {
        screen->updateDetailsForCurrentLocationMarker();
    }
    if (std::shared_ptr<LXMapScreen> mapScreen = screenOf(map);
        mapScreen && map->selectedMarker() == m_currentLocationMarker) {
        mapScreen->renderInfoWindow();
    }
}

void LXMapOverlayManager::updateCurrentHeading(double heading, bool followHeading) {
    if (!m_currentLocationMarker || !std::isfinite(heading)) {
        return;
    }
    if (followHeading) {
        if (std::shared_ptr<LXMapScreen> screen = LXMapScreen::shared();
            screen && isPad() && screen->detailViewShown()) {
            screen->hideDetailViewAnimated(true);
        }
        if (MapView* map = m_currentLocationMarker->map()) {
            MapCameraPosition camera = map->camera();
            camera.target = m_currentLocationMarker->position();
            camera.bearing = std::trunc(heading);
            followWithCamera(*map, camera);
        }
    }
    // Into 0...360 as adding 360 while negative and taking 360 away while above
    // 360 would (so 360 itself stays 360); fmod keeps a huge heading from looping.
    double degrees = std::trunc(heading);
    if (degrees > 360) {
        degrees = std::fmod(degrees, 360.0);
        if (degrees == 0) {
            degrees = 360;
        }
    } else if (degrees < 0) {
        degrees = std::fmod(degrees, 360.0);
        degrees = degrees < 0 ? degrees + 360 : 0;
    }
    m_currentLocationMarker->setRotation(degrees);
}

// --- Recorded track ---

std::shared_ptr<MapPolyline> LXMapOverlayManager::ensureTrackPolyline(MapView* map) {
    if (!m_trackedRoutePolyline) {
        m_trackedRoutePolyline = std::make_shared<MapPolyline>();
        m_trackedRoutePolyline->setStrokeColor(UIColor::blueColor());
        m_trackedRoutePolyline->setStrokeWidth(kTrackWidth);
    }
    if (map != nullptr && m_trackedRoutePolyline->map() != map) {
        m_trackedRoutePolyline->setMap(map);
        // The map's recorder shortcut shows while a track is drawn on it.
        map->setNeedsLayout();
    }
    return m_trackedRoutePolyline;
}

void LXMapOverlayManager::updateTrackedRoute(const std::shared_ptr<LXRouteTrackerRoute>& route) {
    if (!route) {
        LXLog("no recorded route: the track is taken off the map");
        m_trackedRouteTimestampIdentifier = 0;
        m_trackedRoute.reset();
        m_trackedFixCount = 0;
        m_trackedLastFixTimestamp = -std::numeric_limits<double>::infinity();
        if (m_trackedRoutePolyline) {
            if (MapView* map = m_trackedRoutePolyline->map()) {
                // ...and goes with the track, also when the recording stopped while in the background.
                map->setNeedsLayout();
            }
            m_trackedRoutePolyline->setMap(nullptr);
            m_trackedRoutePolyline.reset();
        }
        return;
    }
    LXLogDebug("showing the recorded track");
    const double timestamp = route->timestamp();
    const size_t count = route->locationsCount();
    std::shared_ptr<MapView> map = mapView();
    std::shared_ptr<MapPolyline> line = ensureTrackPolyline(map.get());
    const bool sameRoute = m_trackedRoute.lock() == route && m_trackedRouteTimestampIdentifier == timestamp;
    m_trackedRouteTimestampIdentifier = timestamp;
    m_trackedRoute = route;

    // The recorder only ever adds fixes, in time order: the new ones sit past
    // those already drawn. Anything else (another route, fewer fixes, a fix
    // older than the drawn end) is drawn again from the sorted fixes.
    if (sameRoute && count >= m_trackedFixCount) {
        std::vector<CLLocationCoordinate2D> added;
        added.reserve(count - m_trackedFixCount);
        double last = m_trackedLastFixTimestamp;
        bool inOrder = true;
        for (size_t i = m_trackedFixCount; i < count && inOrder; ++i) {
            std::shared_ptr<LXRouteTrackerLocation> fix = route->locationAtIndex(i);
            inOrder = fix && fix->timestamp() >= last;
            if (inOrder) {
                last = fix->timestamp();
                added.push_back({fix->latitude(), fix->longitude()});
            }
        }
        if (inOrder) {
            line->appendCoordinates(added);
            m_trackedFixCount = count;
            m_trackedLastFixTimestamp = last;
            return;
        }
    }
    // The fixes are read from the store once, as numbers, for the path and its latest time.
    const std::vector<LXRouteFix> fixes = route->fixesInTimeOrder();
    line->setPath(pathOfFixes(fixes));
    m_trackedFixCount = count;
    m_trackedLastFixTimestamp =
        fixes.empty() ? -std::numeric_limits<double>::infinity() : fixes.back().timestamp;
}

MapMutablePath LXMapOverlayManager::pathForRoute(const std::shared_ptr<LXRouteTrackerRoute>& route) const {
    return route ? pathOfFixes(route->fixesInTimeOrder()) : MapMutablePath();
}

MapMutablePath LXMapOverlayManager::pathOfFixes(const std::vector<LXRouteFix>& fixes) {
    std::vector<CLLocationCoordinate2D> points;
    points.reserve(fixes.size());
    for (const LXRouteFix& fix : fixes) {
        points.push_back({fix.latitude, fix.longitude});
    }
    return MapMutablePath(std::move(points));
}

void LXMapOverlayManager::zoomToTrackedRoute() {
    if (!m_trackedRoutePolyline) {
        LXLog("Attempting to zoom for non-existent tracked route.");
        return;
    }
    const std::vector<CLLocationCoordinate2D>& points = m_trackedRoutePolyline->path().coordinates();
    CoordinateBounds bounds;
    for (const CLLocationCoordinate2D& point : points) {
        bounds = bounds.including(point);
    }
    if (!bounds.isValid()) {
        return;
    }
    if (std::shared_ptr<MapView> map = mapView()) {
        map->moveCamera(MapCameraUpdate::fitBounds(bounds, kTrackFitPadding));
    }
}
