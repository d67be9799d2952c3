// The map screen: street-level checks for markers and pins, and the street-level screen they open.

#include <cmath>
#include <cstdint>

#include "core/managers/LXMarker.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/web/LXJavascriptBridge.h"
#include "map/LXMapView.h"
#include "map/LXMapViewController.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSBundle.h"
#include "platform/log/Log.h"
#include "screens/LXStreetViewViewController.h"

namespace {

// The street-level range at zoom 0, halved at every zoom level.
constexpr double kStreetViewRangeAtZoomZero = 2293760;

// True when `error` is the code itself or its localised text, so callers can test by code
// whichever form arrived.
bool isLocalisedErrorFor(const std::string& error, const char* code) {
    // The bridge hands over the localised text of a known code, and an unknown code as it stands.
    return error == code || error == LXJavascriptBridge::localizedStringForErrorCode(code);
}

}  // namespace

// --- Street-level checks ---

void LXMapViewController::applyStreetViewStatus(LXMarker& marker, const std::optional<std::string>& error) {
    // Any error at all, not only ZERO_RESULTS, marks the marker unavailable, and the result is
    // never read. The info window is then redrawn and reloadDetailViewIfVisible runs.
    marker.setStreetViewStatus(error ? LXStreetViewStatusUnavailable : LXStreetViewStatusAvailable);
    m_mapView->renderInfoWindow();
    reloadDetailViewIfVisible();
}

void LXMapViewController::checkStreetViewForMarker(const std::shared_ptr<LXMarker>& marker) {
    // The marker is held weakly and `isPin` is fixed now. The answer is dropped if the pin has
    // been replaced by the time it arrives, or if the marker or this screen is gone.
    std::weak_ptr<LXMarker> asked = marker;
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    const bool isPin = marker == m_droppedMarker;
    LXJavascriptBridge::sharedBridge().checkStreetViewAvaliablilityAtCoordinate(
        marker->position(), 0,
        [this, asked, weakSelf, isPin](std::optional<nlohmann::json>, std::optional<std::string> error) {
            auto marker = asked.lock();
            if (!weakSelf.lock() || !marker || (isPin && marker != m_droppedMarker)) {
                return;
            }
            applyStreetViewStatus(*marker, error);
        });
}

void LXMapViewController::mapViewDidTapStreetViewForMarker(LXMapView&, LXMarker& marker) {
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    // Asks at the marker's exact position (range 0). Here UNKNOWN_ERROR also counts as no
    // panorama.
    LXJavascriptBridge::sharedBridge().checkStreetViewAvaliablilityAtCoordinate(
        marker.position(), 0,
        [this, weakSelf](std::optional<nlohmann::json> result, std::optional<std::string> error) {
            if (weakSelf.lock()) {
                openStreetViewFromAnswer(result, error, NoPanorama::ZeroResultsOrUnknownError);
            }
        });
}

// Halves the range per zoom level: zoom 0 gives 2293760, zoom 3 gives 286720 and zoom -1 gives
// 4587520. Fractions are truncated.
int32_t LXMapViewController::streetViewRangeForZoom(float zoom) {
    const float scale = std::pow(2.0f, zoom);
    const double range = kStreetViewRangeAtZoomZero / static_cast<double>(scale);
    // A zoom far below the map's limits would not fit: the widest range stands in.
    if (!(range < 2147483647.0)) {
        return range > 0 ? INT32_MAX : 0;
    }
    return static_cast<int32_t>(range);
}

void LXMapViewController::mapViewDidDropStreetViewManAtCoordinate(LXMapView& mapView,
                                                                  CLLocationCoordinate2D coordinate) {
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    // The range comes from the camera's zoom at drop time, and only ZERO_RESULTS means no
    // panorama. The drag is logged right after the request is sent, whatever the answer.
    LXJavascriptBridge::sharedBridge().checkStreetViewAvaliablilityAtCoordinate(
        coordinate, streetViewRangeForZoom(mapView.camera().zoom),
        [this, weakSelf](std::optional<nlohmann::json> result, std::optional<std::string> error) {
            if (weakSelf.lock()) {
                openStreetViewFromAnswer(result, error, NoPanorama::ZeroResultsOnly);
            }
        });
    AnalyticsClient::sharedClient().logEvent(kStreetViewManDraggedEvent);
}

void LXMapViewController::openStreetViewFromAnswer(const std::optional<nlohmann::json>& result,
                                                   const std::optional<std::string>& error, NoPanorama rule) {
    // Only a text result with no error opens the screen. The text becomes its panorama ID, and
    // this screen becomes its delegate, held weakly.
    if (result && result->is_string() && !error) {
        LXStreetViewViewController::presentStreetView(
            *this, std::make_shared<LXStreetViewViewController>(
                       result->get<std::string>(), std::weak_ptr<LXStreetViewViewControllerDelegate>(sharedSelf())));
        return;
    }
    const std::string text = error.value_or("");
    bool noPanorama = isLocalisedErrorFor(text, "ZERO_RESULTS");
    if (rule == NoPanorama::ZeroResultsOrUnknownError) {
        noPanorama = noPanorama || isLocalisedErrorFor(text, "UNKNOWN_ERROR");
    }
    // The codes chosen by `rule` get the fixed unavailable alert. Any other error is logged, and
    // its text is used as the alert title.
    if (noPanorama) {
        presentErrorWithTitle(*this, NSLocalizedString("ERROR_NOTICE_TEXT_STREET_VIEW_UNAVAILABLE"));
        return;
    }
    LXLog("mapView:didTapStreetViewForMarker: Error : {}", text);
    presentErrorWithTitle(*this, text);
}

void LXMapViewController::streetViewLoadDidFailWithErrorMessage(const std::string& message) {
    presentErrorWithTitle(*this, message);
}
