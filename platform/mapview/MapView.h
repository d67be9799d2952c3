#pragma once
// The map view: a camera over a spherical-Mercator world (see MapProjection),
// the overlays on it, and the user's gestures, reported to a delegate (see
// MapViewDelegate for the order of camera events). Headless: nothing is
// fetched; paintMapView (MapViewPainter.h) draws a plain picture of it.
// Tests and the host feed in taps, long presses, drags, pans and pinches
// through the simulate* members. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/mapview/MapCameraPosition.h"
#include "platform/mapview/MapCameraUpdate.h"
#include "platform/mapview/MapProjection.h"
#include "platform/mapview/MapUISettings.h"
#include "platform/uikit/UIView.h"

class MapMarker;
class MapOverlay;
class MapViewDelegate;

enum class MapViewType { Normal, Satellite, Hybrid, Terrain, None };

class MapView : public UIView {
public:
    static constexpr float kMinZoomLimit = 2;
    static constexpr float kMaxZoomLimit = 21;
    static constexpr double kCameraAnimationDuration = 0.3;
    static constexpr int kCameraAnimationSteps = 6;
    // How far from a line (beyond its half width) a tap still hits it, in points.
    static constexpr double kTapSlop = 8;
    // The info window's size when the delegate offers no view of its own.
    static constexpr CGSize kDefaultInfoWindowSize{200, 60};

    explicit MapView(const CGRect& frame = CGRectZero, const MapCameraPosition& camera = {});
    ~MapView() override;

    std::string className() const override { return "MapView"; }

    // --- Camera ---
    const MapCameraPosition& camera() const { return m_camera; }
    // Immediate moves (they stop a running animation). Zoom is clamped to the
    // min/max zoom; a non-finite value keeps the current one.
    void setCamera(const MapCameraPosition& camera);
    void moveCamera(const MapCameraUpdate& update);
    // Animated moves, kCameraAnimationDuration long on the run loop's clock.
    void animateToCameraPosition(const MapCameraPosition& camera);
    void animateWithCameraUpdate(const MapCameraUpdate& update);
    void animateToLocation(CLLocationCoordinate2D target);
    void animateToZoom(float zoom);
    bool isAnimatingCamera() const { return m_animation.has_value(); }
    // The camera `update` would give here now.
    MapCameraPosition cameraForUpdate(const MapCameraUpdate& update) const;
    MapProjection projection() const;

    float minZoom() const { return m_minZoom; }
    float maxZoom() const { return m_maxZoom; }
    // Both within [kMinZoomLimit, kMaxZoomLimit] and min <= max, else logged and
    // ignored. The camera is pulled into the new range at once.
    void setMinZoom(float minZoom, float maxZoom);

    // Insets within which the camera target is centred (controls over the map).
    UIEdgeInsets padding() const { return m_padding; }
    virtual void setPadding(UIEdgeInsets padding);

    // --- Look ---
    MapViewType mapType() const { return m_mapType; }
    virtual void setMapType(MapViewType type);
    bool isTrafficEnabled() const { return m_trafficEnabled; }
    virtual void setTrafficEnabled(bool enabled);
    bool isMyLocationEnabled() const { return m_myLocationEnabled; }
    virtual void setMyLocationEnabled(bool enabled);
    // The user's location the blue dot shows; only while myLocationEnabled.
    std::optional<CLLocationCoordinate2D> myLocation() const;
    // Fed by the host's location source (and tests).
    void setMyLocation(std::optional<CLLocationCoordinate2D> location);
    bool isRendering() const { return m_rendering; }
    void startRendering() { m_rendering = true; }
    void stopRendering() { m_rendering = false; }
    MapUISettings& settings() { return m_settings; }
    const MapUISettings& settings() const { return m_settings; }

    // --- Overlays ---
    // Everything on the map, in the order added.
    const std::vector<std::shared_ptr<MapOverlay>>& overlays() const { return m_overlays; }
    // Takes every overlay off the map (and clears the selection).
    void clear();
    const std::shared_ptr<MapMarker>& selectedMarker() const { return m_selectedMarker; }
    // Null clears; a marker that is not on this map is logged and ignored.
    void setSelectedMarker(std::shared_ptr<MapMarker> marker);
    // Told after every change of the selected marker.
    std::function<void(MapMarker*)> onSelectedMarkerChanged;

    // --- Delegate ---
    // The delegate is held weakly, or as an observer pointer whose owner
    // guarantees it outlives the map or is cleared first (a map that is its own
    // delegate). Setting one replaces the other.
    std::shared_ptr<MapViewDelegate> delegate() const;
    void setDelegate(std::weak_ptr<MapViewDelegate> delegate);
    void setDelegateObserver(MapViewDelegate* delegate);

    // --- Input (tests and the host) ---
    // Info window of the selected marker, else markers by their icon
    // rectangles (topmost first), else tappable overlays within kTapSlop
    // points, else a tap on the map (which also clears the selection).
    void simulateTapAtPoint(CGPoint point);
    void simulateLongPressAtPoint(CGPoint point);
    // Drags a draggable marker on this map to `point`; false when it can't be dragged.
    bool simulateDragMarker(MapMarker& marker, CGPoint point);
    // The finger moves (dx, dy) points and the map follows it; false when scrolling is off.
    bool simulatePan(double dx, double dy);
    // Zooms by log2(scale); false when zooming is off or the scale is not positive.
    bool simulatePinch(double scale);
    // false when the button is hidden or nothing is known about the location.
    bool simulateTapMyLocationButton();

    // The info window's rectangle for the selected marker, if any.
    std::optional<CGRect> infoWindowRect() const;
    // The view the delegate supplies as the selected marker's bubble; null
    // when there is no selection or the platform draws its own bubble.
    std::shared_ptr<UIView> selectedMarkerInfoView() const;

protected:
    void boundsSizeDidChange(const CGSize& oldSize) override;

private:
    friend class MapOverlay;

    struct Animation {
        MapCameraPosition from;
        MapCameraPosition to;
        int step = 0;
    };

    void attachOverlay(std::shared_ptr<MapOverlay> overlay);
    void detachOverlay(MapOverlay* overlay);
    MapCameraUpdate::Context updateContext() const;
    MapCameraPosition sanitized(MapCameraPosition camera) const;
    void moveImmediately(const MapCameraPosition& camera, bool gesture);
    void animateTo(const MapCameraPosition& camera);
    void animationStep();
    void stopAnimation();
    void reportChange();
    void scheduleIdle();
    void reportIdle();
    // Markers and other overlays in hit order: highest zIndex first, later-added first among equals.
    std::vector<std::shared_ptr<MapOverlay>> overlaysInHitOrder() const;
    bool overlayHit(const MapOverlay& overlay, const MapProjection& projection, CGPoint point) const;

    MapCameraPosition m_camera;
    std::optional<Animation> m_animation;
    std::optional<RunLoop::ItemId> m_animationItem;
    std::optional<RunLoop::ItemId> m_idleItem;
    float m_minZoom = kMinZoomLimit;
    float m_maxZoom = kMaxZoomLimit;
    UIEdgeInsets m_padding{};
    MapViewType m_mapType = MapViewType::Normal;
    bool m_trafficEnabled = false;
    bool m_myLocationEnabled = false;
    std::optional<CLLocationCoordinate2D> m_myLocation;
    bool m_rendering = true;
    MapUISettings m_settings;
    std::vector<std::shared_ptr<MapOverlay>> m_overlays;
    std::shared_ptr<MapMarker> m_selectedMarker;
    std::weak_ptr<MapViewDelegate> m_delegate;
    MapViewDelegate* m_delegateObserver = nullptr;
};
