// The map screen as the map's delegate: camera changes, taps, long-press pins, marker taps, the
// current-location marker and the map buttons.

#include <utility>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMarker.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "core/ui/UIViewController_additions.h"
#include "core/web/LXJavascriptBridge.h"
#include "map/LXDirectionsOverlay.h"
#include "map/LXMapView.h"
#include "map/LXMapViewController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapGeometry.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIView.h"
#include "screens/LXPlaceDetailsViewController.h"
#include "screens/LXRadarSearchViewController.h"
#include "tools/LXAlarmViewController.h"
#include "tools/LXRouteTrackerStatisticsViewController.h"
#include "tools/LXRouteTrackerViewController.h"

namespace {

// Sizes of the three form sheets opened by the map buttons.
constexpr CGSize kAlarmsSheetSize{320, 480};
constexpr CGSize kRadarSheetSize{320, 500};
constexpr CGSize kRouteTrackerSheetSize{320, 480};

}  // namespace

// --- Map events: camera and taps ---

void LXMapViewController::mapViewWillMove(LXMapView&, bool gesture) {
    // Only a gesture sets the tracking mode to 0. Camera moves made by code leave the mode as it
    // is.
    if (gesture) {
        LXLocationManager::sharedManager().setCurrentLocationTrackingMode(0);
    }
}

void LXMapViewController::mapViewDidChangeCameraPosition(LXMapView&, const MapCameraPosition&) {
    LXLocationManager& location = LXLocationManager::sharedManager();
    // The heading is pushed on every camera change that has a heading. The flag is true only when
    // both location and heading are being tracked.
    if (auto heading = location.appleLocationManager().heading()) {
        LXMapOverlayManager::sharedManager().updateCurrentHeading(
            heading->magneticHeading, location.isTrackingLocation() && location.isTrackingHeading());
    }
}

void LXMapViewController::mapViewDidTapAtCoordinate(LXMapView& mapView, CLLocationCoordinate2D coordinate) {
    // A map tap first lets the map handle polyline touches and the info window. It then dismisses
    // a presented controller only if it is a popover, and always hides the details.
    mapView.processPolylineTouch(coordinate);
    mapView.renderInfoWindow();
    UIViewController* presented = presentedViewController();
    if (presented && presented->modalPresentationStyle() == UIModalPresentationStyle::Popover) {
        presented->dismissViewControllerAnimated(true);
    }
    hideDetailViewAnimated(true);
}

std::shared_ptr<UIView> LXMapViewController::mapViewMarkerInfoWindow(LXMapView&, LXMarker&) {
    // Every marker gets an empty, zero-sized info window view.
    return std::make_shared<UIView>(CGRectZero);
}

// --- Map events: pins ---

void LXMapViewController::mapViewDidLongPressAtCoordinate(LXMapView& mapView,
                                                          CLLocationCoordinate2D coordinate) {
    // Only one dropped pin exists at a time: the previous one is taken off the map and forgotten
    // before the new one is made.
    removeDroppedMarker();
    auto pin = LXMarker::markerWithPosition(coordinate, LXMarkerTypeDroppedPin);
    pin->setStreetViewStatus(LXStreetViewStatusUnknown);
    pin->setMap(&mapView);
    m_droppedMarker = pin;
    mapView.setSelectedMarker(pin);
    // The details switch to the new pin only when they are already on screen.
    if (detailViewShown()) {
        m_detailViewController->loadDetailsForMarker(pin);
    }

    // Answers go to the pin they were asked for: a later long press has replaced it when they differ.
    std::weak_ptr<LXMarker> asked = pin;
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    LXJavascriptBridge& bridge = LXJavascriptBridge::sharedBridge();
    // The callback captures this but checks weakSelf first, so it never touches a released screen.
    bridge.geocodeCoordinate(coordinate, [this, asked, weakSelf](std::optional<nlohmann::json> result,
                                                                 std::optional<std::string> error) {
        if (!weakSelf.lock()) {
            return;
        }
        // A missing or non-string result is logged with the error text, or "(null)" if there is
        // none, and the pin keeps no address.
        if (!result || !result->is_string()) {
            LXLog("Geocode Error: {}", error.value_or("(null)"));
            return;
        }
        auto pin = asked.lock();
        // An answer is dropped if its pin is gone or is no longer the dropped marker.
        if (!pin || pin != m_droppedMarker) {
            return;
        }
        pin->setAddress(result->get<std::string>());
        m_mapView->renderInfoWindow();
        reloadDetailViewIfVisible();
    });
    // The Street View check starts alongside the geocode, not after it, so the two answers can
    // arrive in either order.
    checkStreetViewForMarker(pin);
}

// Deselects the marker first if the map has it selected, then detaches it. A null marker is
// ignored.
void LXMapViewController::takeOffMap(const std::shared_ptr<LXMarker>& marker) {
    if (!marker) {
        return;
    }
    if (m_mapView && m_mapView->selectedMarker() == marker) {
        m_mapView->setSelectedMarker(nullptr);
    }
    marker->setMap(nullptr);
}

void LXMapViewController::removeDroppedMarker() {
    takeOffMap(m_droppedMarker);
    // Only the dropped-pin pointer is cleared. removeBookmarkMarker takes its marker off the map
    // but keeps m_bookmarkMarker.
    m_droppedMarker.reset();
}

void LXMapViewController::removeBookmarkMarker() {
    takeOffMap(m_bookmarkMarker);
}

// --- Marker taps ---

void LXMapViewController::mainMapDidTapMarker(LXMarker& marker) {
    // Taps reported from the main map go through the same handler, but only while a map view
    // exists.
    if (m_mapView) {
        mapViewDidTapMarker(*m_mapView, marker);
    }
}

bool LXMapViewController::mapViewDidTapMarker(LXMapView& mapView, LXMarker& marker) {
    // shared is null when the cast fails, and every step that needs an owning pointer then skips.
    auto shared = std::dynamic_pointer_cast<LXMarker>(marker.shared_from_this());
    switch (marker.markerType()) {
        case LXMarkerTypeSearchResult:
            if (marker.streetViewStatus() == LXStreetViewStatusUnknown && shared) {
                checkStreetViewForMarker(shared);
            }
            break;
        case LXMarkerTypeDirectionsStep:
        case LXMarkerTypeRouteEnd: {
            LXDirectionsManager& directions = LXDirectionsManager::sharedManager();
            // An index of -1 means no route is current. The first route is chosen and the overlay
            // reloaded before the step is set.
            if (directions.currentRouteIndex() == -1) {
                directions.setCurrentRouteIndex(0);
                m_directionsOverlay->reload();
            }
            m_directionsOverlay->setCurrentStep(marker.index());
            break;
        }
        case LXMarkerTypeCurrentLocation:
            currentLocationMarkerTapped();
            break;
        default:
            break;
    }
    // The info window is refreshed before the details reload and the selection change. Returning
    // true marks the tap as handled.
    mapView.renderInfoWindow();
    if (detailViewShown() && shared) {
        m_detailViewController->loadDetailsForMarker(shared);
    }
    mapView.setSelectedMarker(shared);
    return true;
}

void LXMapViewController::mapViewDidTapExpandForMarker(LXMapView&, LXMarker& marker) {
    // Expanding a marker sets tracking mode 0, loads and shows its details, and centres on the
    // marker only when the panel is an iPad child.
    LXLocationManager::sharedManager().setCurrentLocationTrackingMode(0);
    auto shared = std::dynamic_pointer_cast<LXMarker>(marker.shared_from_this());
    m_detailViewController->loadDetailsForMarker(shared);
    showDetailView();
    if (isPad() && detailViewIsChild() && shared) {
        LXMapOverlayManager::sharedManager().centerOnMarker(shared);
    }
}

// --- The current-location marker ---

std::shared_ptr<LXMarker> LXMapViewController::currentLocationMarker() const {
    return LXMapOverlayManager::sharedManager().currentLocationMarker();
}

// Exact equality with no tolerance, used for the {0, 0} "no position" test.
bool LXMapViewController::coordinateIsEqual(CLLocationCoordinate2D a, CLLocationCoordinate2D b) {
    return a.latitude == b.latitude && a.longitude == b.longitude;
}

void LXMapViewController::currentLocationMarkerTapped() {
    // Tapping the current-location marker sets tracking mode 1. Clearing the timestamp makes the
    // next check require a geocode, and the delayed refresh runs that check.
    LXLocationManager::sharedManager().setCurrentLocationTrackingMode(1);
    m_lastGeocodedCurrentLocationTimestamp.reset();
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    RunLoop::main().postAfter(kCurrentLocationRefreshDelay, [this, weakSelf] {
        if (weakSelf.lock()) {
            updateDetailsForCurrentLocationMarker();
        }
    });

    auto marker = currentLocationMarker();
    if (!marker || !m_mapView) {
        return;
    }
    CLLocationCoordinate2D target = marker->position();
    // With the details on screen on iPad, the camera target is moved by shiftedLeftByQuarterWidth,
    // using the view's width.
    if (detailViewShown() && isPad()) {
        target =
            LXMapOverlayManager::shiftedLeftByQuarterWidth(*m_mapView, target, view()->bounds().size.width);
    }
    m_mapView->animateToLocation(target);
    m_mapView->renderInfoWindow();
}

// Decides in order: a zero position or no earlier geocode means required; not past the interval
// means not required; moved more than kGeocodeDistance since the last geocode means required.
// Otherwise it is required only after kStandStillFactor times the interval. The interval depends
// on whether the marker is selected. Say the interval is 10 and the factor 3: at 15 elapsed with
// little movement the answer is no, and at 31 it is yes.
bool LXMapViewController::currentLocationGeocodeIsRequired() const {
    auto marker = currentLocationMarker();
    const CLLocationCoordinate2D position = marker ? marker->position() : CLLocationCoordinate2D{0, 0};
    if (coordinateIsEqual(position, {0, 0})) {
        return true;
    }
    if (!m_lastGeocodedCurrentLocationTimestamp) {
        return true;
    }
    const bool selected = marker && m_mapView && m_mapView->selectedMarker() == marker;
    const double interval = selected ? kSelectedGeocodeInterval : kGeocodeInterval;
    const double elapsed = RunLoop::main().now() - *m_lastGeocodedCurrentLocationTimestamp;
    // Elapsed time equal to the interval still counts as not due.
    if (!(elapsed > interval)) {
        return false;
    }
    if (MapGeometryDistance(position, m_lastGeocodedCurrentLocationCoordinate) > kGeocodeDistance) {
        return true;
    }
    return elapsed > kStandStillFactor * interval;
}

void LXMapViewController::updateDetailsForCurrentLocationMarker() {
    auto marker = currentLocationMarker();
    // Only the selected current-location marker is refreshed, and only when the throttle allows
    // it.
    if (!marker || !m_mapView || !currentLocationGeocodeIsRequired() ||
        m_mapView->selectedMarker() != marker) {
        return;
    }
    const CLLocationCoordinate2D position = marker->position();
    // Position and time are stored before the request, so calls made while it is in flight are
    // throttled against this one.
    m_lastGeocodedCurrentLocationCoordinate = position;
    m_lastGeocodedCurrentLocationTimestamp = RunLoop::main().now();
    // A newer refresh owns the marker's address and status: older answers are dropped.
    const uint64_t generation = ++m_currentLocationGeneration;
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    std::weak_ptr<LXMarker> asked = marker;

    LXJavascriptBridge& bridge = LXJavascriptBridge::sharedBridge();
    bridge.geocodeCoordinate(position,
                             [this, weakSelf, asked, generation](std::optional<nlohmann::json> result,
                                                                 std::optional<std::string> error) {
                                 if (!weakSelf.lock() || generation != m_currentLocationGeneration) {
                                     return;
                                 }
                                 auto marker = asked.lock();
                                 if (!result || !result->is_string()) {
                                     LXLog("Geocode Error: {}", error.value_or("(null)"));
                                     // A failed geocode sets the stored coordinate to {0, 0}. The
                                     // next due check then measures distance from there, which
                                     // counts as moved unless the marker lies within
                                     // kGeocodeDistance of {0, 0}.
                                     m_lastGeocodedCurrentLocationCoordinate = {0, 0};
                                     return;
                                 }
                                 if (!marker) {
                                     return;
                                 }
                                 marker->setAddress(result->get<std::string>());
                                 m_mapView->renderInfoWindow();
                                 reloadDetailViewIfVisible();
                             });

    // The status is reset before the check. The answer is applied only if no newer refresh has
    // started and the marker still exists.
    marker->setStreetViewStatus(LXStreetViewStatusUnknown);
    bridge.checkStreetViewAvaliablilityAtCoordinate(
        position, 0,
        [this, weakSelf, asked, generation](std::optional<nlohmann::json>, std::optional<std::string> error) {
            auto marker = asked.lock();
            if (!weakSelf.lock() || !marker || generation != m_currentLocationGeneration) {
                return;
            }
            applyStreetViewStatus(*marker, error);
        });
}

// --- Map buttons ---

void LXMapViewController::presentFormSheet(std::shared_ptr<UIViewController> screen, CGSize size) {
    // Each sheet is wrapped in its own navigation controller, sized with
    // setSizeForModalPresentation and presented animated.
    auto container = std::make_shared<UINavigationController>(std::move(screen));
    container->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    setSizeForModalPresentation(*container, size);
    ::presentViewController(*this, container, true, true, nullptr);
}

void LXMapViewController::mapViewDidTapAlarmsButton(LXMapView&) {
    presentFormSheet(std::make_shared<LXAlarmViewController>(), kAlarmsSheetSize);
}

void LXMapViewController::mapViewDidTapRadarButton(LXMapView& mapView) {
    // The details are hidden before the radar opens. The radar gets the map region visible at tap
    // time and holds the map screen weakly as its delegate.
    hideDetailViewAnimated(true);
    presentFormSheet(std::make_shared<LXRadarSearchViewController>(
                         std::weak_ptr<LXRadarSearchViewControllerDelegate>(sharedSelf()),
                         mapView.projection().visibleRegion()),
                     kRadarSheetSize);
}

void LXMapViewController::mapViewDidTapRouteTrackingButton(LXMapView&) {
    // While a route is being tracked, the live tracker opens. Otherwise the statistics of the
    // route shown on the map open.
    if (LXRouteTrackerManager::sharedManager().isTracking()) {
        presentFormSheet(std::make_shared<LXRouteTrackerViewController>(), kRouteTrackerSheetSize);
        return;
    }
    // The route drawn on the map, found again by its start time.
    const double timestamp = LXMapOverlayManager::sharedManager().trackedRouteTimestampIdentifier();
    NSManagedObjectContext* context = LXCoreDataManager::sharedManager().managedObjectContext();
    // Without a store, the missing store is logged and nothing opens.
    if (!context) {
        LXLog("Error : {}", "no store");
        return;
    }
    NSFetchRequest request;
    request.predicate = NSPredicate::predicateWithFormat("timestamp == %@", {StoreValue(timestamp)});
    StoreError error;
    auto routes = context->fetch<LXRouteTrackerRoute>(request, &error);
    if (!routes) {
        LXLog("Error : {}", error.message);
        return;
    }
    // No matching route opens nothing. If several routes share the timestamp, the first one
    // fetched is shown.
    if (routes->empty()) {
        return;
    }
    presentFormSheet(std::make_shared<LXRouteTrackerStatisticsViewController>(routes->front()),
                     kRouteTrackerSheetSize);
}
