/*
 * Keeps a map view's camera, overlays and selection, and turns simulated gestures into camera
 * moves and delegate calls. Every camera passes through sanitized. Then either moveImmediately
 * assigns it at once and posts an idle report, or animateTo steps toward it on the main run loop.
 * The delegate hears willMove first, then didChangeCameraPosition for each change, then
 * idleAtCameraPosition at rest.
 */
#include "platform/mapview/MapView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/log/Log.h"
#include "platform/mapview/MapCircle.h"
#include "platform/mapview/MapGeometry.h"
#include "platform/mapview/MapMarker.h"
#include "platform/mapview/MapOverlay.h"
#include "platform/mapview/MapPolyline.h"
#include "platform/mapview/MapViewDelegate.h"

namespace {

// Mercator's square world ends here; a camera further north or south would look past its edge.
constexpr double kMaxTargetLatitude = 85.05112878;

// Maps degrees into [low, low + 360): wrapDegrees(190, -180) gives -170, and wrapDegrees(-10, 0)
// gives 350.
double wrapDegrees(double degrees, double low) {
    double wrapped = std::fmod(degrees - low, 360);
    if (wrapped < 0) {
        wrapped += 360;
    }
    return wrapped + low;
}

// Quadratic ease: 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives 0.875.
double easeInOut(double t) {
    return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
}

// Latitude, zoom and viewing angle move linearly, while longitude and bearing take the shorter
// turn. Example: from longitude 170 to -170 the step is +20, so t = 0.5 lands on 180, written
// -180. A bearing from 350 to 10 passes through 0 rather than 180.
MapCameraPosition interpolate(const MapCameraPosition& a, const MapCameraPosition& b, double t) {
    MapCameraPosition c;
    c.target.latitude = a.target.latitude + (b.target.latitude - a.target.latitude) * t;
    // The short way round, across the 180th meridian when that is nearer.
    double dLon = wrapDegrees(b.target.longitude - a.target.longitude, -180);
    c.target.longitude = wrapDegrees(a.target.longitude + dLon * t, -180);
    c.zoom = static_cast<float>(a.zoom + (b.zoom - a.zoom) * t);
    c.bearing = wrapDegrees(a.bearing + wrapDegrees(b.bearing - a.bearing, -180) * t, 0);
    c.viewingAngle = a.viewingAngle + (b.viewingAngle - a.viewingAngle) * t;
    return c;
}

double distanceToSegment(CGPoint p, CGPoint a, CGPoint b) {
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    double lengthSquared = dx * dx + dy * dy;
    // t is the projection of p onto the segment, clamped to its ends. A zero-length segment
    // measures to a alone.
    double t =
        lengthSquared == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

MapView::MapView(const CGRect& frame, const MapCameraPosition& camera) : UIView(frame) {
    // The fallbacks in sanitized read m_camera, which here is still default-constructed. A
    // non-finite target or a NaN zoom therefore takes the default camera's values.
    m_camera = sanitized(camera);
}

MapView::~MapView() {
    // Pending animation and idle callbacks capture this. Cancelling everything posted with this
    // target keeps them from running after destruction.
    RunLoop::main().cancelTarget(this);
    for (const auto& overlay : m_overlays) {
        overlay->m_map = nullptr;
    }
}

// --- Camera ---

MapCameraUpdate::Context MapView::updateContext() const {
    return {bounds().size, m_padding, m_minZoom, m_maxZoom};
}

MapCameraPosition MapView::sanitized(MapCameraPosition camera) const {
    // A non-finite component replaces the whole target with the current one, not just the bad
    // half.
    if (!std::isfinite(camera.target.latitude) || !std::isfinite(camera.target.longitude)) {
        camera.target = m_camera.target;
    }
    camera.target.latitude = std::clamp(camera.target.latitude, -kMaxTargetLatitude, kMaxTargetLatitude);
    camera.target.longitude = wrapDegrees(camera.target.longitude, -180);
    // Rounding in the wrap can land exactly on +180; one name for the meridian keeps cameras comparable.
    if (camera.target.longitude == 180) {
        camera.target.longitude = -180;
    }
    // Clamped as a float: an infinite or NaN zoom never reaches an integer.
    if (std::isnan(camera.zoom)) {
        camera.zoom = m_camera.zoom;
    }
    camera.zoom = std::clamp(camera.zoom, m_minZoom, m_maxZoom);
    // A non-finite bearing keeps the current one. A non-finite viewing angle falls back to 0, and
    // any angle is held to 0..45 degrees.
    camera.bearing = std::isfinite(camera.bearing) ? wrapDegrees(camera.bearing, 0) : m_camera.bearing;
    camera.viewingAngle =
        std::isfinite(camera.viewingAngle) ? std::clamp(camera.viewingAngle, 0.0, 45.0) : 0.0;
    return camera;
}

void MapView::setCamera(const MapCameraPosition& camera) {
    moveImmediately(sanitized(camera), false);
}

void MapView::moveCamera(const MapCameraUpdate& update) {
    moveImmediately(cameraForUpdate(update), false);
}

void MapView::animateToCameraPosition(const MapCameraPosition& camera) {
    animateTo(sanitized(camera));
}

void MapView::animateWithCameraUpdate(const MapCameraUpdate& update) {
    animateTo(cameraForUpdate(update));
}

void MapView::animateToLocation(CLLocationCoordinate2D target) {
    animateWithCameraUpdate(MapCameraUpdate::setTarget(target));
}

void MapView::animateToZoom(float zoom) {
    animateWithCameraUpdate(MapCameraUpdate::zoomTo(zoom));
}

MapCameraPosition MapView::cameraForUpdate(const MapCameraUpdate& update) const {
    return sanitized(update.apply(m_camera, updateContext()));
}

MapProjection MapView::projection() const {
    return MapProjection(m_camera, bounds().size, m_padding);
}

void MapView::setMinZoom(float minZoom, float maxZoom) {
    // The test is a negated conjunction, so a NaN bound fails every comparison and is rejected.
    if (!(minZoom >= kMinZoomLimit && maxZoom <= kMaxZoomLimit && minZoom <= maxZoom)) {
        LXLog("map view: zoom range {}..{} ignored (allowed {}..{})", minZoom, maxZoom, kMinZoomLimit,
              kMaxZoomLimit);
        return;
    }
    m_minZoom = minZoom;
    m_maxZoom = maxZoom;
    MapCameraPosition clamped = sanitized(m_camera);
    // The camera moves, and the delegate is told, only when the new range actually changes the
    // camera.
    if (!(clamped == m_camera)) {
        moveImmediately(clamped, false);
    }
}

void MapView::setPadding(UIEdgeInsets padding) {
    m_padding = padding;
    setNeedsDisplay();
}

void MapView::moveImmediately(const MapCameraPosition& camera, bool gesture) {
    // Keeps the view alive while delegate callbacks run, in case one drops the last owner. It is
    // empty when no shared_ptr owns the view.
    auto guard = weak_from_this().lock();
    // A running animation stops where it is, without an idle report. The delegate hears willMove
    // for the new move instead.
    stopAnimation();
    if (auto d = delegate()) {
        d->willMove(*this, gesture);
    }
    m_camera = camera;
    reportChange();
    scheduleIdle();
}

void MapView::animateTo(const MapCameraPosition& camera) {
    auto guard = weak_from_this().lock();
    stopAnimation();
    // A pending idle report from an earlier immediate move would fire mid-animation, so it is
    // dropped. animationStep reports idle at the end instead.
    if (m_idleItem) {
        RunLoop::main().cancel(*m_idleItem);
        m_idleItem.reset();
    }
    if (auto d = delegate()) {
        d->willMove(*this, false);
    }
    // Starts from the current camera, which after an interrupted animation is the last
    // interpolated step. With 0.3 s and 6 steps, a step is posted every 0.05 s.
    m_animation = Animation{m_camera, camera, 0};
    m_animationItem = RunLoop::main().postAfter(
        kCameraAnimationDuration / kCameraAnimationSteps, [this] { animationStep(); }, this, "camera");
}

void MapView::animationStep() {
    auto guard = weak_from_this().lock();
    m_animationItem.reset();
    if (!m_animation) {
        return;
    }
    int step = ++m_animation->step;
    bool last = step >= kCameraAnimationSteps;
    // The last step assigns the goal exactly rather than an interpolated value near it.
    m_camera = last ? m_animation->to
                    : interpolate(m_animation->from, m_animation->to,
                                  easeInOut(static_cast<double>(step) / kCameraAnimationSteps));
    if (last) {
        m_animation.reset();
    } else {
        // The next step is posted before the delegate hears of this one. A delegate that moves the
        // camera in didChangeCameraPosition therefore cancels that step through stopAnimation.
        m_animationItem = RunLoop::main().postAfter(
            kCameraAnimationDuration / kCameraAnimationSteps, [this] { animationStep(); }, this, "camera");
    }
    reportChange();
    // If the delegate started a new animation during the final change report, m_animation is set
    // again and this idle report is skipped.
    if (last && !m_animation) {
        reportIdle();
    }
}

void MapView::stopAnimation() {
    if (m_animationItem) {
        RunLoop::main().cancel(*m_animationItem);
        m_animationItem.reset();
    }
    m_animation.reset();
}

void MapView::reportChange() {
    setNeedsDisplay();
    if (auto d = delegate()) {
        d->didChangeCameraPosition(*this, m_camera);
    }
}

void MapView::scheduleIdle() {
    // Several moves in one turn come to rest once.
    if (m_idleItem) {
        RunLoop::main().cancel(*m_idleItem);
    }
    // The callback is posted rather than run, so the report comes on a later run-loop turn, after
    // all of the caller's moves.
    m_idleItem = RunLoop::main().post(
        [this] {
            m_idleItem.reset();
            reportIdle();
        },
        this, "idle");
}

void MapView::reportIdle() {
    if (auto d = delegate()) {
        d->idleAtCameraPosition(*this, m_camera);
    }
}

void MapView::boundsSizeDidChange(const CGSize& /*oldSize*/) {
    setNeedsDisplay();
}

// --- Look ---

void MapView::setMapType(MapViewType type) {
    m_mapType = type;
    setNeedsDisplay();
}

void MapView::setTrafficEnabled(bool enabled) {
    m_trafficEnabled = enabled;
    setNeedsDisplay();
}

void MapView::setMyLocationEnabled(bool enabled) {
    m_myLocationEnabled = enabled;
    setNeedsDisplay();
}

std::optional<CLLocationCoordinate2D> MapView::myLocation() const {
    return m_myLocationEnabled ? m_myLocation : std::nullopt;
}

void MapView::setMyLocation(std::optional<CLLocationCoordinate2D> location) {
    if (location && !CLLocationCoordinate2DIsValid(*location)) {
        LXLog("map view: unusable location ({}, {}) ignored", location->latitude, location->longitude);
        return;
    }
    m_myLocation = location;
    setNeedsDisplay();
}

// --- Overlays ---

void MapView::attachOverlay(std::shared_ptr<MapOverlay> overlay) {
    overlay->m_map = this;
    m_overlays.push_back(std::move(overlay));
    setNeedsDisplay();
}

void MapView::detachOverlay(MapOverlay* overlay) {
    // Overlays are matched by address; a pointer that is not on this map is a no-op.
    auto it = std::find_if(m_overlays.begin(), m_overlays.end(),
                           [overlay](const auto& candidate) { return candidate.get() == overlay; });
    if (it == m_overlays.end()) {
        return;
    }
    // Kept alive until the selection and the callbacks are done with it.
    std::shared_ptr<MapOverlay> keep = *it;
    m_overlays.erase(it);
    overlay->m_map = nullptr;
    if (m_selectedMarker.get() == overlay) {
        setSelectedMarker(nullptr);
    }
    setNeedsDisplay();
}

void MapView::clear() {
    std::vector<std::shared_ptr<MapOverlay>> removed;
    // The list is swapped out first, so m_overlays is already empty when onSelectedMarkerChanged
    // runs. The removed overlays stay alive until this returns.
    removed.swap(m_overlays);
    for (const auto& overlay : removed) {
        overlay->m_map = nullptr;
    }
    setSelectedMarker(nullptr);
    setNeedsDisplay();
}

void MapView::setSelectedMarker(std::shared_ptr<MapMarker> marker) {
    // The check uses the marker's own map pointer, which detach and clear reset.
    if (marker != nullptr && marker->map() != this) {
        LXLog("map view: cannot select marker \"{}\": it is not on this map", marker->title());
        return;
    }
    // Reselecting the current marker, or clearing an empty selection, neither redraws nor calls
    // onSelectedMarkerChanged.
    if (marker == m_selectedMarker) {
        return;
    }
    m_selectedMarker = std::move(marker);
    setNeedsDisplay();
    if (onSelectedMarkerChanged) {
        onSelectedMarkerChanged(m_selectedMarker.get());
    }
}

// --- Delegate ---

std::shared_ptr<MapViewDelegate> MapView::delegate() const {
    // The observer pointer wins when set. It is wrapped with shared_ptr's aliasing constructor
    // over an empty owner, so callers get one type, with a use count of zero.
    if (m_delegateObserver != nullptr) {
        // Non-owning: the observer's owner answers for its lifetime.
        return std::shared_ptr<MapViewDelegate>(std::shared_ptr<void>(), m_delegateObserver);
    }
    return m_delegate.lock();
}

void MapView::setDelegate(std::weak_ptr<MapViewDelegate> delegate) {
    m_delegate = std::move(delegate);
    m_delegateObserver = nullptr;
}

void MapView::setDelegateObserver(MapViewDelegate* delegate) {
    m_delegateObserver = delegate;
    m_delegate.reset();
}

// --- Input ---

std::vector<std::shared_ptr<MapOverlay>> MapView::overlaysInHitOrder() const {
    // Example: A (zIndex 0), B (1) and C (0), added in that order, reverse to C, B, A and sort to
    // B, C, A.
    std::vector<std::shared_ptr<MapOverlay>> ordered(m_overlays.rbegin(), m_overlays.rend());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a->zIndex() > b->zIndex(); });
    return ordered;
}

bool MapView::overlayHit(const MapOverlay& overlay, const MapProjection& projection, CGPoint point) const {
    if (const auto* polyline = dynamic_cast<const MapPolyline*>(&overlay)) {
        // Geodesic lines are tested along their chords: close enough at tap distances.
        const auto& path = polyline->path().coordinates();
        // A 4-point stroke reaches 2 + 8 = 10 points from its centre line.
        double reach = std::max(0.0, polyline->strokeWidth() / 2) + kTapSlop;
        for (size_t i = 0; i < path.size(); ++i) {
            CGPoint a = projection.pointForCoordinate(path[i]);
            // The last point pairs with itself, so a one-point path is tested as a dot. An empty
            // path never hits.
            CGPoint b = i + 1 < path.size() ? projection.pointForCoordinate(path[i + 1]) : a;
            if (distanceToSegment(point, a, b) <= reach) {
                return true;
            }
        }
        return false;
    }
    if (const auto* circle = dynamic_cast<const MapCircle*>(&overlay)) {
        CGPoint center = projection.pointForCoordinate(circle->position());
        double radius = projection.pointsForMeters(circle->radius(), circle->position());
        return std::hypot(point.x - center.x, point.y - center.y) <= radius + kTapSlop;
    }
    return false;
}

std::shared_ptr<UIView> MapView::selectedMarkerInfoView() const {
    auto d = delegate();
    if (m_selectedMarker == nullptr || d == nullptr) {
        return nullptr;
    }
    // The delegate's question takes the map as the sender, as the platform's does.
    return d->markerInfoWindow(const_cast<MapView&>(*this), *m_selectedMarker);
}

std::optional<CGRect> MapView::infoWindowRect() const {
    if (m_selectedMarker == nullptr) {
        return std::nullopt;
    }
    CGSize size = kDefaultInfoWindowSize;
    if (auto view = selectedMarkerInfoView()) {
        size = view->bounds().size;
    }
    CGRect icon =
        m_selectedMarker->iconRectAtPoint(projection().pointForCoordinate(m_selectedMarker->position()));
    CGPoint anchor = m_selectedMarker->infoWindowAnchor();
    CGPoint tip{icon.origin.x + anchor.x * icon.size.width, icon.origin.y + anchor.y * icon.size.height};
    // The bubble sits centred above the tip. Example: an icon at (100, 200) sized 20 by 40 with
    // anchor (0.5, 0) gives a tip at (110, 200), and the default 200 by 60 bubble spans (10, 140)
    // to (210, 200).
    return CGRect{{tip.x - size.width / 2, tip.y - size.height}, size};
}

void MapView::simulateTapAtPoint(CGPoint point) {
    auto guard = weak_from_this().lock();
    auto d = delegate();
    if (auto window = infoWindowRect(); window && CGRectContainsPoint(*window, point)) {
        // A copy of the selection, so the delegate may change or clear the selection without
        // invalidating the marker it was handed.
        auto marker = m_selectedMarker;
        if (d) {
            d->didTapInfoWindowOfMarker(*this, *marker);
        }
        return;
    }
    MapProjection proj = projection();
    auto ordered = overlaysInHitOrder();
    for (const auto& overlay : ordered) {
        auto marker = std::dynamic_pointer_cast<MapMarker>(overlay);
        if (marker == nullptr ||
            !CGRectContainsPoint(marker->iconRectAtPoint(proj.pointForCoordinate(marker->position())),
                                 point)) {
            continue;
        }
        // The delegate returns true to take the tap. Otherwise the marker is selected and the
        // camera animates to it, but only if the callback left the marker on this map.
        bool handled = d && d->didTapMarker(*this, *marker);
        if (!handled && marker->map() == this) {
            setSelectedMarker(marker);
            animateToLocation(marker->position());
        }
        return;
    }
    // A second pass over the same order checks tappable lines and circles. Markers never hit here,
    // and the first hit goes to the delegate and ends the tap.
    for (const auto& overlay : ordered) {
        if (overlay->isTappable() && overlayHit(*overlay, proj, point)) {
            if (d) {
                d->didTapOverlay(*this, *overlay);
            }
            return;
        }
    }
    setSelectedMarker(nullptr);
    if (d) {
        d->didTapAtCoordinate(*this, proj.coordinateForPoint(point));
    }
}

void MapView::simulateLongPressAtPoint(CGPoint point) {
    if (auto d = delegate()) {
        d->didLongPressAtCoordinate(*this, projection().coordinateForPoint(point));
    }
}

bool MapView::simulateDragMarker(MapMarker& marker, CGPoint point) {
    if (marker.map() != this || !marker.isDraggable()) {
        return false;
    }
    auto guard = weak_from_this().lock();
    // Holds the marker in case a callback detaches it from the map.
    auto keep = std::dynamic_pointer_cast<MapMarker>(marker.shared_from_this());
    auto d = delegate();
    // The begin, drag and end reports come back to back around a single position change, and the
    // delegate is fetched once for all three.
    if (d) {
        d->didBeginDraggingMarker(*this, marker);
    }
    marker.setPosition(projection().coordinateForPoint(point));
    if (d) {
        d->didDragMarker(*this, marker);
        d->didEndDraggingMarker(*this, marker);
    }
    return true;
}

bool MapView::simulatePan(double dx, double dy) {
    if (!m_settings.scrollGestures || !std::isfinite(dx) || !std::isfinite(dy)) {
        return false;
    }
    auto guard = weak_from_this().lock();
    stopAnimation();
    if (auto d = delegate()) {
        d->willMove(*this, true);
    }
    // The content follows the finger, so the target moves against it; reported in two steps like a drag.
    for (int half = 0; half < 2; ++half) {
        // Each half is applied to the camera the previous half produced and is sanitized on its
        // own. Example: a pan of (100, 0) scrolls by -50 twice, with a change report after each.
        m_camera = sanitized(MapCameraUpdate::scrollBy(-dx / 2, -dy / 2).apply(m_camera, updateContext()));
        reportChange();
    }
    scheduleIdle();
    return true;
}

bool MapView::simulatePinch(double scale) {
    if (!m_settings.zoomGestures || !std::isfinite(scale) || scale <= 0) {
        return false;
    }
    auto guard = weak_from_this().lock();
    stopAnimation();
    if (auto d = delegate()) {
        d->willMove(*this, true);
    }
    MapCameraPosition next = m_camera;
    // Scale 2 adds one zoom level and 0.5 removes one; sanitized then clamps the result to the
    // zoom range.
    next.zoom = static_cast<float>(m_camera.zoom + std::log2(scale));
    m_camera = sanitized(next);
    reportChange();
    scheduleIdle();
    return true;
}

bool MapView::simulateTapMyLocationButton() {
    if (!m_settings.myLocationButton || !m_myLocationEnabled) {
        return false;
    }
    auto guard = weak_from_this().lock();
    // A delegate returning true takes the tap and the camera stays put. Otherwise the map animates
    // to the known location, if there is one.
    if (auto d = delegate(); d && d->didTapMyLocationButton(*this)) {
        return true;
    }
    if (auto location = myLocation()) {
        animateToLocation(*location);
    }
    return true;
}
