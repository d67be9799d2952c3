/*
 * The app's main map: it wraps the platform MapView, registers itself as that view's delegate
 * observer and forwards each event to a weakly held custom delegate. Construction builds two
 * detached URL tile layers and subscribes to notifications; once a shared owner exists,
 * createElements adds the overlaid controls and the custom info window, which is why mapWithFrame
 * is the way in. The camera is written to user defaults as text on every idle and read back when
 * the map is made. Padding requests are queued and applied only at the next idle. The info window
 * is reloaded and repositioned on each layout, selection change and camera move with a selection.
 */
#include "map/LXMapView.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/managers/LXAlarmManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMarker.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/settings/LXProjectSettings.h"
#include "core/ui/UIView_additions.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "map/LXAlarmActiveShortcutButton.h"
#include "map/LXCompassButton.h"
#include "map/LXDropDownMenu.h"
#include "map/LXInfoWindow.h"
#include "map/LXRadarSearchButton.h"
#include "map/LXRouteTrackerActiveShortcutButton.h"
#include "map/LXStreetViewButton.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapGeometry.h"
#include "platform/mapview/MapPolyline.h"
#include "platform/mapview/MapURLTileLayer.h"
#include "platform/settings/Settings.h"
#include "platform/uikit/UIImage.h"

namespace {

// Posting either name only marks the map for layout; layoutSubviews then recomputes which shortcut
// buttons show.
constexpr const char* kRouteTrackerStateDidChangeNotification = "LXNRouteTrackerStateDidChangeNotification";
constexpr const char* kLocationAlarmsDidChangeNotification = "LXNLocationAlarmsDidChangeNotification";

// Inset applied on all four sides when a camera update fits bounds.
constexpr double kFitBoundsInset = 10;
// Delay handed to the run loop before the info window is re-rendered after queued padding has been
// applied.
constexpr double kInfoWindowRenderDelay = 0.1;
// How far (in points, at most half of it each way) a tilted map shifts the info window.
constexpr double kTiltShift = 60;
// Tile size given to both tile layers.
constexpr double kTileSize = 512;
// Path templates appended to the configured host; both receive x, y and zoom in that order for
// their three %lu fields.
constexpr const char* kTransitTilePath = "/vt/lyrs=transit&hl=en&opts=r&x=%lu&y=%lu&z=%lu&scale=2&s=Galile";
constexpr const char* kCoverageTilePath =
    "/vt?hl=en-US&lyrs=svv&style=40&x=%lu&s=&y=%lu&z=%lu&s=Gali&scale=2";
// Coverage tiles get the higher z-index, so they draw above transit tiles when both layers are
// attached.
constexpr int kTransitZIndex = 0;
constexpr int kCoverageZIndex = 1;
// Horizontal gap between the radar button and the map type menu on its right.
constexpr double kRadarGap = 6;
// The two shortcut slots: the alarm shortcut always uses the first, and the tracker shortcut uses
// the second only while the alarm shortcut is shown.
constexpr double kShortcutFirstX = 84;
constexpr double kShortcutSecondX = 122;
// Half the screen distance within which a tap still hits a route line.
constexpr double kRouteTapHalfReach = 8;

// A number as the camera text writes it: C-locale digits, nothing around
// them, finite. Anything else makes the whole text unreadable.
std::optional<double> strictNumber(std::string_view text) {
    // from_chars takes no leading spaces or '+', so " 12" and "+12" are refused; "inf" and "nan"
    // parse but fail the finiteness test, and "12.5x" fails because parsing stops before the end.
    double value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Always at least one part, one more than there are separators: "" gives [""], "a$$b" gives ["a",
// "", "b"] and a trailing separator adds an empty last part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

// The tile addresses of one layer. The host is read for every tile, so a
// settings change applies to the next tile; without it the layer has no tiles.
MapURLTileLayer::URLConstructor tileURLs(const char* hostSetting, const char* path) {
    // The captured pointers name string constants, so the function can outlive this call.
    return [hostSetting, path](unsigned x, unsigned y, unsigned zoom) -> std::optional<std::string> {
        std::optional<std::string> host = Settings::shared().require(hostSetting, "map tile layer");
        if (!host) {
            return std::nullopt;
        }
        std::string base = host->find("://") == std::string::npos ? "https://" + *host : *host;
        // Trailing slashes are dropped because each path starts with '/', so the joined address
        // never holds "//" there.
        while (!base.empty() && base.back() == '/') {
            base.pop_back();
        }
        // The casts match the %lu fields of the templates.
        return base + stringWithFormat(path, static_cast<unsigned long>(x), static_cast<unsigned long>(y),
                                       static_cast<unsigned long>(zoom));
    };
}

// One side's zoom: unbounded for a span of 0 (the other side decides), never NaN.
double zoomForSpan(double points, double span) {
    // The negated test also catches negative and NaN spans, not only zero.
    if (!(span > 0)) {
        return std::numeric_limits<double>::infinity();
    }
    // At zoom 0 the world is 256 points wide: 512 points over a 360 degree span give log2(2) = 1,
    // and 256 points over 90 degrees give log2(4) = 2.
    double zoom = std::floor(std::log2(points * 360 / span / 256));
    // A negative or NaN point count makes log2 NaN; that case reads as zoom 0.
    return std::isnan(zoom) ? 0 : zoom;
}

// The route index a directions line carries in its title; none for the selected route's line.
std::optional<int64_t> routeIndexTag(const MapPolyline& line) {
    // The whole title must be an integer: "3" gives 3, while "", "3a" or any word gives none.
    const std::string& title = line.title();
    int64_t index = 0;
    auto [stop, error] = std::from_chars(title.data(), title.data() + title.size(), index);
    if (title.empty() || error != std::errc() || stop != title.data() + title.size()) {
        return std::nullopt;
    }
    return index;
}

}  // namespace

// Midpoint of the rectangle: {10, 20, 100, 50} gives {60, 45}.
CGPoint LXRectCentre(const CGRect& rect) {
    return {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
}

// --- Creation ---

std::shared_ptr<LXMapView> LXMapView::mapWithFrame(const CGRect& frame,
                                                   const MapCameraPosition& defaultCamera) {
    // A readable saved camera wins over defaultCamera; PrivateTag keeps construction inside this
    // factory.
    auto map =
        std::make_shared<LXMapView>(PrivateTag{}, frame, savedCameraPosition().value_or(defaultCamera));
    // The elements keep a weak reference to the map, which needs it owned first.
    map->createElements();
    return map;
}

// Passing this as observer routes the platform callbacks to the overrides in the events section
// below.
LXMapView::LXMapView(PrivateTag, const CGRect& frame, const MapCameraPosition& camera)
    : MapView(frame, camera) {
    setDelegateObserver(this);
    // The lambda holds a raw this; the destructor clears it before the map goes away.
    onSelectedMarkerChanged = [this](MapMarker*) { renderInfoWindow(); };
    createLayers();
    observeNotifications();
}

// Each callback, observer and pending run-loop task that points at this map is removed here,
// including the delayed info-window render queued by forceUpdatePaddingIfNeeded.
LXMapView::~LXMapView() {
    onSelectedMarkerChanged = nullptr;
    setDelegateObserver(nullptr);
    NSNotificationCenter::defaultCenter().removeObserver(this);
    RunLoop::main().cancelTarget(this);
}

void LXMapView::createElements() {
    // shared_from_this needs an existing shared owner, which mapWithFrame provides before calling
    // this.
    auto self = std::static_pointer_cast<LXMapView>(shared_from_this());
    const double width = bounds().size.width;
    // Elements pinned to the top-right corner keep their distance from the right edge when the map
    // is resized.
    const uint32_t rightEdge = UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleBottomMargin;

    m_infoWindow = std::make_shared<LXInfoWindow>();
    // Stays hidden until renderInfoWindow finds a selected marker to place it over.
    m_infoWindow->setHidden(true);
    m_infoWindow->setMap(self);

    auto menu = std::make_shared<LXDropDownMenu>();
    setOriginLX(*menu, {width - menu->frame().size.width - kElementMargin, kElementMargin});
    menu->setAutoresizingMask(rightEdge);
    menu->setTag(kMapTypeMenuTag);
    menu->setMap(self);

    auto radar = std::make_shared<LXRadarSearchButton>();
    // The radar button sits one element width plus the gap to the left of the menu.
    setOriginLX(*radar,
                {menu->frame().origin.x - LXMapViewElement::kElementSize - kRadarGap, kElementMargin});
    radar->setAutoresizingMask(rightEdge);
    radar->setTag(kRadarButtonTag);
    radar->setMap(self);

    auto compass = std::make_shared<LXCompassButton>();
    setOriginLX(*compass, {kElementMargin, kElementMargin});
    compass->setTag(kCompassTag);
    compass->setMap(self);
    // A restored camera may already be turned.
    if (std::isfinite(camera().bearing)) {
        // Reduced modulo 360 and truncated: 725.8 gives 5, while -30.5 gives -30, since fmod keeps
        // the sign.
        compass->updateBearingTo(static_cast<int>(std::trunc(std::fmod(camera().bearing, 360))));
    }

    auto streetView = std::make_shared<LXStreetViewButton>();
    setOriginLX(*streetView, {46, kElementMargin});
    streetView->setTag(kStreetViewButtonTag);
    streetView->setMap(self);

    auto alarms = std::make_shared<LXAlarmActiveShortcutButton>();
    // Both shortcuts start in their slots; updateVisibleMapElements then hides them or moves the
    // tracker.
    setOriginLX(*alarms, {kShortcutFirstX, kElementMargin});
    alarms->setTag(kAlarmShortcutTag);
    alarms->setMap(self);

    auto tracker = std::make_shared<LXRouteTrackerActiveShortcutButton>();
    setOriginLX(*tracker, {kShortcutSecondX, kElementMargin});
    tracker->setTag(kRouteTrackerShortcutTag);
    tracker->setMap(self);

    updateVisibleMapElements();
}

void LXMapView::createLayers() {
    // Both layers start detached; the enabling setters attach them to this map.
    m_transitLayer = std::make_shared<MapURLTileLayer>(tileURLs(kTransitTilesHostSetting, kTransitTilePath));
    m_transitLayer->setTileSize(kTileSize);
    m_transitLayer->setZIndex(kTransitZIndex);
    m_streetViewLayer =
        std::make_shared<MapURLTileLayer>(tileURLs(kCoverageTilesHostSetting, kCoverageTilePath));
    m_streetViewLayer->setTileSize(kTileSize);
    m_streetViewLayer->setZIndex(kCoverageZIndex);
}

void LXMapView::observeNotifications() {
    auto relayout = [this](const NSNotification&) { setNeedsLayout(); };
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    center.addObserver(this, kRouteTrackerStateDidChangeNotification, nullptr, relayout);
    center.addObserver(this, kLocationAlarmsDidChangeNotification, nullptr, relayout);
}

void LXMapView::setDelegate(std::weak_ptr<LXMapViewDelegate> delegate) {
    setDelegateObserver(this);
    m_customDelegate = std::move(delegate);
}

// --- Camera ---

bool LXMapView::restoreCamera() {
    // Returns false and leaves the camera as it is when nothing is saved or the saved text does
    // not parse.
    std::optional<MapCameraPosition> saved = savedCameraPosition();
    if (!saved) {
        return false;
    }
    setCamera(*saved);
    return true;
}

std::optional<MapCameraPosition> LXMapView::savedCameraPosition() {
    // An absent key returns quietly; only a stored text that fails to parse is logged.
    std::optional<std::string> text =
        NSUserDefaults::standardUserDefaults().stringForKey(kCameraPersistenceKey);
    if (!text) {
        return std::nullopt;
    }
    std::optional<MapCameraPosition> camera = cameraRepresentationOfString(*text);
    if (!camera) {
        LXLog("ignoring the saved camera \"{}\": it does not read as target, zoom, bearing and angle", *text);
    }
    return camera;
}

void LXMapView::saveCameraPosition(const MapCameraPosition& position) {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setString(stringRepresentationOfCameraPosition(position), kCameraPersistenceKey);
    // Writes the defaults out at once instead of waiting.
    defaults.synchronize();
}

std::string LXMapView::stringRepresentationOfCameraPosition(const MapCameraPosition& position) {
    // Fields are joined by '$'; the reader below expects the target as two comma-separated
    // numbers, and %f writes six decimals, so zoom 12, bearing 0 and angle 30 end as
    // "$12.000000$0.000000$30.000000".
    return stringWithFormat("%@$%@$%@$%@", stringWithCLLocationCoordinate(position.target),
                            stringWithFormat("%f", static_cast<double>(position.zoom)),
                            stringWithFormat("%f", position.bearing),
                            stringWithFormat("%f", position.viewingAngle));
}

std::optional<MapCameraPosition> LXMapView::cameraRepresentationOfString(const std::string& text) {
    std::vector<std::string_view> parts = split(text, '$');
    // Exactly four fields: an extra '$' anywhere makes the whole text unreadable.
    if (parts.size() != 4) {
        return std::nullopt;
    }
    std::vector<std::string_view> target = split(parts[0], ',');
    if (target.size() != 2) {
        return std::nullopt;
    }
    std::optional<double> latitude = strictNumber(target[0]);
    std::optional<double> longitude = strictNumber(target[1]);
    std::optional<double> zoom = strictNumber(parts[1]);
    std::optional<double> bearing = strictNumber(parts[2]);
    std::optional<double> angle = strictNumber(parts[3]);
    // Narrowing a double beyond float's range is undefined, so such a zoom or bearing is refused first.
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    // A latitude beyond ±90 or a longitude beyond ±180 rejects the text even when every number is
    // well formed.
    if (!latitude || !longitude || !zoom || !bearing || !angle || std::abs(*latitude) > 90 ||
        std::abs(*longitude) > 180 || std::abs(*zoom) > kFloatMax || std::abs(*bearing) > kFloatMax) {
        return std::nullopt;
    }
    MapCameraPosition camera;
    // The stored values are read back in single precision, as they always were.
    camera.target = coordinateValue(parts[0]);
    camera.zoom = static_cast<float>(*zoom);
    camera.bearing = static_cast<float>(*bearing);
    camera.viewingAngle = *angle;
    return camera;
}

// The fitted bounds keep that inset clear on every side of the view.
void LXMapView::animateWithCameraUpdateToFitBounds(const CoordinateBounds& bounds) {
    animateWithCameraUpdate(MapCameraUpdate::fitBounds(
        bounds, UIEdgeInsetsMake(kFitBoundsInset, kFitBoundsInset, kFitBoundsInset, kFitBoundsInset)));
}

double LXMapView::zoomLevelRequiredForBounds(const CoordinateBounds& bounds) const {
    // Invalid bounds give infinity, the same value a bounds with no extent yields below.
    if (!bounds.isValid()) {
        return std::numeric_limits<double>::infinity();
    }
    const CLLocationCoordinate2D northEast = bounds.northEast();
    const CLLocationCoordinate2D southWest = bounds.southWest();
    const double latitudeSpan = northEast.latitude - southWest.latitude;
    double longitudeSpan = northEast.longitude - southWest.longitude;
    // A box that crosses the antimeridian has its east edge west of its west edge: north-east
    // longitude -170 with south-west 170 gives -340, plus 360 is 20.
    if (longitudeSpan < 0) {
        longitudeSpan += 360;
    }
    const CGSize size = frame().size;
    // The smaller zoom lets both spans fit; in a 512 by 256 frame, spans of 90 degrees latitude
    // and 180 longitude each give 2, so the result is 2.
    const double zoom =
        std::min(zoomForSpan(size.height, latitudeSpan), zoomForSpan(size.width, longitudeSpan));
    // Spans too wide for the frame would give a negative zoom and are held at 0; infinity passes
    // through unchanged.
    return std::max(zoom, 0.0);
}

// --- Layers and styles ---

void LXMapView::setMapStyle(LXMapStyle style) {
    // Street and transit share the normal map type and differ only by the transit layer.
    MapViewType type = MapViewType::Normal;
    switch (style) {
        case LXMapStyleStreet:
        case LXMapStyleTransit:
            type = MapViewType::Normal;
            break;
        case LXMapStyleSatellite:
            type = MapViewType::Satellite;
            break;
        case LXMapStyleHybrid:
            type = MapViewType::Hybrid;
            break;
        case LXMapStyleTerrain:
            type = MapViewType::Terrain;
            break;
        default:
            // An unknown style changes neither the map type nor the transit layer.
            return;
    }
    setMapType(type);
    setTransitEnabled(style == LXMapStyleTransit);
}

void LXMapView::setTransitEnabled(bool enabled) {
    // The layer is attached or detached only on a real change, but the notification is posted on
    // every call.
    if (enabled != isTransitEnabled()) {
        m_transitLayer->setMap(enabled ? this : nullptr);
    }
    NSNotificationCenter::defaultCenter().postNotificationName(kTransitLayerVisibilityDidChangeNotification);
}

bool LXMapView::isTransitEnabled() const {
    // Enabled means the layer is currently attached to this map.
    return m_transitLayer->map() == this;
}

void LXMapView::setStreetViewCoverageEnabled(bool enabled) {
    // With this project setting off, coverage stays as it is and no notification is posted.
    if (!LXProjectSettings::shouldUseUndocumentedFeature(0)) {
        return;
    }
    if (enabled != isStreetViewCoverageEnabled()) {
        m_streetViewLayer->setMap(enabled ? this : nullptr);
    }
    NSNotificationCenter::defaultCenter().postNotificationName(
        kStreetViewLayerVisibilityDidChangeNotification);
}

bool LXMapView::isStreetViewCoverageEnabled() const {
    return m_streetViewLayer->map() == this;
}

void LXMapView::toggleTraffic() {
    setTrafficEnabled(!isTrafficEnabled());
}

void LXMapView::setTrafficEnabled(bool enabled) {
    MapView::setTrafficEnabled(enabled);
    // Only showing traffic is logged; the visibility notification is posted on every call, hiding
    // included.
    if (enabled) {
        AnalyticsClient::sharedClient().logEvent("Traffic Layer Shown");
    }
    NSNotificationCenter::defaultCenter().postNotificationName(kTrafficLayerVisibilityDidChangeNotification);
}

// --- Padding ---

void LXMapView::setPaddingExcludingElements(UIEdgeInsets insets) {
    // The caller's insets are added to the space the map's own controls cover: a top of 20 over
    // controls covering 50 asks for 70.
    const UIEdgeInsets covered = insetsCoveredByUIElements();
    const UIEdgeInsets wanted{insets.top + covered.top, insets.left + covered.left,
                              insets.bottom + covered.bottom, insets.right + covered.right};
    // Compared with the padding already queued, if any, else with the current padding, so an
    // unchanged request queues nothing.
    if (wanted == (m_needsPaddingUpdate ? m_paddingForUpdate : padding())) {
        return;
    }
    // Held until forceUpdatePaddingIfNeeded, which idleAtCameraPosition calls.
    m_paddingForUpdate = wanted;
    m_needsPaddingUpdate = true;
}

void LXMapView::forceUpdatePaddingIfNeeded() {
    if (!m_needsPaddingUpdate) {
        return;
    }
    setPadding(m_paddingForUpdate);
    m_needsPaddingUpdate = false;
    // Targeted at this map so the destructor's cancelTarget drops it if the map dies first.
    RunLoop::main().postAfter(
        kInfoWindowRenderDelay, [this] { renderInfoWindow(); }, this);
}

// --- Elements and layout ---

void LXMapView::setElementOffset(double offset) {
    const double y = offset + kElementMargin;
    std::shared_ptr<LXMapViewElement> menu = elementWithKey(kMapTypeMenuTag);
    // The menu's position stands for all the elements: if it is already at y nothing moves, and
    // with no menu every element is moved.
    if (menu && menu->frame().origin.y == y) {
        return;
    }
    // The info window is not moved: it follows its marker.
    for (int tag = kMapTypeMenuTag; tag <= kRouteTrackerShortcutTag; ++tag) {
        if (std::shared_ptr<LXMapViewElement> element = elementWithKey(tag)) {
            setOriginYCoordinate(*element, y);
        }
    }
}

// Returns the first direct child with the tag that is a map element; null when there is none.
std::shared_ptr<LXMapViewElement> LXMapView::elementWithKey(int tag) const {
    // Only the map's own children: views inside an element (the info window's rows) carry small tags too.
    for (const std::shared_ptr<UIView>& view : subviews()) {
        if (view->tag() == tag) {
            if (auto element = std::dynamic_pointer_cast<LXMapViewElement>(view)) {
                return element;
            }
        }
    }
    return nullptr;
}

// Either hook, once set, replaces its manager in updateVisibleMapElements; the layout it requests
// applies them.
void LXMapView::setShortcutSourcesForTesting(std::function<bool()> hasActiveAlarms,
                                             std::function<bool()> isTracking) {
    m_hasActiveAlarmsForTesting = std::move(hasActiveAlarms);
    m_isTrackingForTesting = std::move(isTracking);
    setNeedsLayout();
}

void LXMapView::updateVisibleMapElements() {
    const bool alarms = m_hasActiveAlarmsForTesting ? m_hasActiveAlarmsForTesting()
                                                    : LXAlarmManager::sharedManager().hasActiveAlarms();
    bool track = false;
    // A tracked route line drawn on this map counts as tracking whatever the tracker or its hook
    // reports.
    const std::shared_ptr<MapPolyline>& trackLine =
        LXMapOverlayManager::sharedManager().trackedRoutePolyline();
    if (trackLine && trackLine->map() == this) {
        track = true;
    } else {
        track = m_isTrackingForTesting ? m_isTrackingForTesting()
                                       : LXRouteTrackerManager::sharedManager().isTracking();
    }

    std::shared_ptr<LXMapViewElement> alarmShortcut = elementWithKey(kAlarmShortcutTag);
    std::shared_ptr<LXMapViewElement> trackerShortcut = elementWithKey(kRouteTrackerShortcutTag);
    const double side = LXMapViewElement::kElementSize;
    if (alarmShortcut) {
        alarmShortcut->setHidden(!alarms);
        if (alarms) {
            // Only the x and the size are reset; y keeps whatever setElementOffset set.
            alarmShortcut->setFrame(CGRectMake(kShortcutFirstX, alarmShortcut->frame().origin.y, side, side));
        }
    }
    if (trackerShortcut) {
        trackerShortcut->setHidden(!track);
        if (track) {
            // With no alarm shortcut shown, the tracker moves into the first slot.
            const double x = alarms ? kShortcutSecondX : kShortcutFirstX;
            trackerShortcut->setFrame(CGRectMake(x, trackerShortcut->frame().origin.y, side, side));
        }
    }
    // The radar button is always shown.
    if (std::shared_ptr<LXMapViewElement> radar = elementWithKey(kRadarButtonTag)) {
        radar->setHidden(false);
    }
}

void LXMapView::layoutSubviews() {
    // Shortcut visibility is updated before the info window is placed on top of everything.
    MapView::layoutSubviews();
    updateVisibleMapElements();
    renderInfoWindow();
}

void LXMapView::renderInfoWindow() {
    if (!m_infoWindow) {
        return;
    }
    // Raised above the other controls so the bubble covers them.
    bringSubviewToFront(m_infoWindow.get());
    // A selected marker of another class counts as none and hides the window.
    std::shared_ptr<LXMarker> marker = std::dynamic_pointer_cast<LXMarker>(selectedMarker());
    // Loaded before the frame is read, since the window sets its own size from the marker.
    m_infoWindow->loadMarker(marker);
    if (!marker) {
        m_infoWindow->setHidden(true);
        return;
    }
    const CGPoint p = projection().pointForCoordinate(marker->position());
    const double iconHeight = marker->icon() ? marker->icon()->size().height : 0;
    const double infoHeight = m_infoWindow->frame().size.height;
    const double anchorY = marker->groundAnchor().y;
    const double mapHeight = frame().size.height;
    const double angle = camera().viewingAngle;
    // Tilt pulls markers low on the screen toward the viewer: lift their window, lower the far ones'.
    const double tilt = mapHeight > 0 ? ((mapHeight - p.y) / mapHeight - 0.5) *
                                            std::sin(angle * std::numbers::pi / 180) * kTiltShift
                                      : 0;
    // With icon 40, window 80 and ground anchor 1 the window centre is 40 + 40 - 0 = 80 above the
    // point; with anchor 0.5 it is 60. At a viewing angle of 30 degrees a marker at the bottom
    // edge gets tilt (0 - 0.5) * 0.5 * 60 = -15, lifting the window 15 points.
    const CGPoint centre{p.x, p.y - (iconHeight + infoHeight / 2 - iconHeight * (1 - anchorY)) + tilt};
    // A position that does not project to a finite point hides the window instead of placing it.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) {
        m_infoWindow->setHidden(true);
        return;
    }
    // Centred on whole coordinates.
    setCenterAndIntegralise(*m_infoWindow, centre);
    m_infoWindow->setHidden(false);
}

// --- Element actions ---

void LXMapView::didTapExpandForMarker(LXMarker& marker) {
    // Each of these forwards does nothing while customDelegate gives no delegate.
    if (auto d = customDelegate()) {
        d->mapViewDidTapExpandForMarker(*this, marker);
    }
}

void LXMapView::didTapStreetViewForMarker(LXMarker& marker) {
    if (auto d = customDelegate()) {
        d->mapViewDidTapStreetViewForMarker(*this, marker);
    }
}

void LXMapView::didDropStreetViewManAtCoordinate(CLLocationCoordinate2D coordinate) {
    if (auto d = customDelegate()) {
        d->mapViewDidDropStreetViewManAtCoordinate(*this, coordinate);
    }
}

void LXMapView::didTapRadarButton() {
    if (auto d = customDelegate()) {
        d->mapViewDidTapRadarButton(*this);
    }
}

void LXMapView::didTapAlarmsButton() {
    if (auto d = customDelegate()) {
        d->mapViewDidTapAlarmsButton(*this);
    }
}

void LXMapView::didTapRouteTrackingButton() {
    if (auto d = customDelegate()) {
        d->mapViewDidTapRouteTrackingButton(*this);
    }
}

// --- Route selection ---

void LXMapView::processPolylineTouch(CLLocationCoordinate2D coordinate) {
    LXMapOverlayManager& overlays = LXMapOverlayManager::sharedManager();
    // A copy: selecting a route redraws the lines.
    std::vector<std::shared_ptr<MapPolyline>> candidates = overlays.deselectedRoutePolylines();
    // The selected route's line is tried after all deselected lines.
    if (overlays.selectedRoutePolyline()) {
        candidates.push_back(overlays.selectedRoutePolyline());
    }
    if (candidates.empty()) {
        return;
    }
    const MapProjection projection = this->projection();
    const CGSize size = frame().size;
    // The reach is the ground distance covered by 16 points vertically at the screen centre, so it
    // widens in metres as the map zooms out.
    const double tolerance = MapGeometryDistance(
        projection.coordinateForPoint({size.width / 2, size.height / 2 - kRouteTapHalfReach}),
        projection.coordinateForPoint({size.width / 2, size.height / 2 + kRouteTapHalfReach}));
    LXDirectionsManager& directions = LXDirectionsManager::sharedManager();
    for (const std::shared_ptr<MapPolyline>& line : candidates) {
        std::optional<int64_t> index = routeIndexTag(*line);
        // Lines without a numeric title and the current route's line are skipped, so tapping the
        // current route changes nothing.
        if (!index || *index == directions.currentRouteIndex()) {
            continue;
        }
        // The first line in candidate order that passes within reach wins.
        if (MapGeometryIsLocationOnPath(coordinate, line->path().coordinates(), false, tolerance)) {
            directions.selectRouteAtIndex(*index);
            directions.setCurrentRouteIndex(*index);
            return;
        }
    }
}

// --- Platform events ---

void LXMapView::willMove(MapView&, bool gesture) {
    if (auto d = customDelegate()) {
        d->mapViewWillMove(*this, gesture);
    }
}

void LXMapView::didChangeCameraPosition(MapView&, const MapCameraPosition& position) {
    // Same bearing reduction as in createElements; a non-finite bearing leaves the compass
    // unchanged.
    if (auto compass = std::dynamic_pointer_cast<LXCompassButton>(elementWithKey(kCompassTag));
        compass && std::isfinite(position.bearing)) {
        compass->updateBearingTo(static_cast<int>(std::trunc(std::fmod(position.bearing, 360))));
    }
    if (auto d = customDelegate()) {
        d->mapViewDidChangeCameraPosition(*this, position);
    }
    // The window moves with its marker on each camera change, but only while something is
    // selected.
    if (selectedMarker()) {
        renderInfoWindow();
    }
}

void LXMapView::idleAtCameraPosition(MapView&, const MapCameraPosition& position) {
    // Saving comes first, then queued padding is applied, and only then is the delegate told.
    saveCameraPosition(position);
    forceUpdatePaddingIfNeeded();
    if (auto d = customDelegate()) {
        d->mapViewIdleAtCameraPosition(*this, position);
    }
}

void LXMapView::didTapAtCoordinate(MapView&, CLLocationCoordinate2D coordinate) {
    // Any map tap closes the map type menu before the delegate sees the tap.
    if (auto menu = std::dynamic_pointer_cast<LXDropDownMenu>(elementWithKey(kMapTypeMenuTag))) {
        menu->shrink();
    }
    if (auto d = customDelegate()) {
        d->mapViewDidTapAtCoordinate(*this, coordinate);
    }
}

void LXMapView::didLongPressAtCoordinate(MapView&, CLLocationCoordinate2D coordinate) {
    if (auto d = customDelegate()) {
        d->mapViewDidLongPressAtCoordinate(*this, coordinate);
    }
}

bool LXMapView::didTapMarker(MapView&, MapMarker& marker) {
    auto* ours = dynamic_cast<LXMarker*>(&marker);
    auto d = customDelegate();
    // False when there is no delegate or the marker is not an LXMarker.
    return d && ours != nullptr && d->mapViewDidTapMarker(*this, *ours);
}

void LXMapView::didTapInfoWindowOfMarker(MapView&, MapMarker& marker) {
    auto* ours = dynamic_cast<LXMarker*>(&marker);
    if (auto d = customDelegate(); d && ours != nullptr) {
        d->mapViewDidTapInfoWindowOfMarker(*this, *ours);
    }
}

std::shared_ptr<UIView> LXMapView::markerInfoWindow(MapView&, MapMarker& marker) {
    auto* ours = dynamic_cast<LXMarker*>(&marker);
    // Null unless a delegate exists and the marker is an LXMarker.
    if (auto d = customDelegate(); d && ours != nullptr) {
        return d->mapViewMarkerInfoWindow(*this, *ours);
    }
    return nullptr;
}

void LXMapView::didTapOverlay(MapView&, MapOverlay& overlay) {
    if (auto d = customDelegate()) {
        d->mapViewDidTapOverlay(*this, overlay);
    }
}
