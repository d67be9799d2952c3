#pragma once
// The main map: the platform's map view with what every screen relies on. The
// camera survives a restart (camera text in user defaults), the map-type menu's
// styles switch the transit layer, traffic and the street-level coverage layer
// go on and off with a notification each, the elements sit over the map, the
// info window follows the selected marker, padding changes only while the
// camera rests, and a tap near another directions route selects it. The map is
// its own platform delegate and passes every event on to its customDelegate.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "map/LXMapViewDelegate.h"
#include "platform/mapview/CoordinateBounds.h"
#include "platform/mapview/MapCameraPosition.h"
#include "platform/mapview/MapView.h"
#include "platform/mapview/MapViewDelegate.h"
#include "platform/uikit/UIGeometry.h"

class LXInfoWindow;
class LXMapViewElement;
class LXMarker;
class MapURLTileLayer;

// The map style chosen in the map-type menu: its position in the menu's standard order.
using LXMapStyle = int;
inline constexpr LXMapStyle LXMapStyleStreet = 0;
inline constexpr LXMapStyle LXMapStyleSatellite = 1;
inline constexpr LXMapStyle LXMapStyleHybrid = 2;
inline constexpr LXMapStyle LXMapStyleTerrain = 3;
inline constexpr LXMapStyle LXMapStyleTransit = 4;

// The centre of a rectangle (screens centre one view on another's frame with it).
CGPoint LXRectCentre(const CGRect& rect);

class LXMapView : public MapView, private MapViewDelegate {
    struct PrivateTag {};

public:
    // Tags of the elements (elementWithKey).
    static constexpr int kMapTypeMenuTag = 11;
    static constexpr int kRadarButtonTag = 12;
    static constexpr int kCompassTag = 13;
    static constexpr int kStreetViewButtonTag = 14;
    static constexpr int kAlarmShortcutTag = 15;
    static constexpr int kRouteTrackerShortcutTag = 16;
    // Distance of the elements from the map's top and side edges.
    static constexpr double kElementMargin = 8;

    static constexpr const char* kCameraPersistenceKey = "cameraPersistanceNSUDKey";
    static constexpr const char* kTransitLayerVisibilityDidChangeNotification =
        "LXNTransitLayerVisibilityDidChangeNotification";
    static constexpr const char* kStreetViewLayerVisibilityDidChangeNotification =
        "LXNStreetViewLayerVisibilityDidChangeNotification";
    static constexpr const char* kTrafficLayerVisibilityDidChangeNotification =
        "LXNTrafficLayerVisibilityDidChangeNotification";
    // Settings (docs/settings.md) naming the vendor's tile hosts; without one, that layer loads no tiles.
    static constexpr const char* kTransitTilesHostSetting = "hosts.transitTiles";
    static constexpr const char* kCoverageTilesHostSetting = "hosts.coverageTiles";

    // The map with its elements and layers, on the saved camera when one can
    // be read, else on `defaultCamera`.
    static std::shared_ptr<LXMapView> mapWithFrame(const CGRect& frame,
                                                   const MapCameraPosition& defaultCamera);

    // Use mapWithFrame.
    LXMapView(PrivateTag, const CGRect& frame, const MapCameraPosition& camera);
    ~LXMapView() override;

    std::string className() const override { return "LXMapView"; }

    // --- Delegate ---
    // The map stays its own platform delegate; `delegate` receives every event.
    void setDelegate(std::weak_ptr<LXMapViewDelegate> delegate);
    std::shared_ptr<LXMapViewDelegate> customDelegate() const { return m_customDelegate.lock(); }

    // --- Camera ---
    // true when a saved camera was read and applied.
    bool restoreCamera();
    static std::optional<MapCameraPosition> savedCameraPosition();
    // Writes the camera text and synchronises user defaults at once.
    static void saveCameraPosition(const MapCameraPosition& position);
    // "<coordinate text>$<zoom>$<bearing>$<viewing angle>", numbers as "%f" in the C locale.
    static std::string stringRepresentationOfCameraPosition(const MapCameraPosition& position);
    // nullopt unless the text has exactly four well-formed, finite parts.
    static std::optional<MapCameraPosition> cameraRepresentationOfString(const std::string& text);

    // Fits the bounds with 10 points on every side, animated.
    void animateWithCameraUpdateToFitBounds(const CoordinateBounds& bounds);
    // The whole zoom at which the bounds fill the map's frame; at least 0, and
    // +infinity when both spans are 0 or the bounds are invalid (callers clamp).
    double zoomLevelRequiredForBounds(const CoordinateBounds& bounds) const;

    void startRenderingMap() { startRendering(); }
    void stopRenderingMap() { stopRendering(); }

    // --- Layers and styles ---
    // One of LXMapStyle; any other value changes nothing.
    void setMapStyle(LXMapStyle style);
    // Posts kTransitLayerVisibilityDidChangeNotification, also when nothing changed.
    void setTransitEnabled(bool enabled);
    bool isTransitEnabled() const;
    // Only in editions with the undocumented feature 0; posts
    // kStreetViewLayerVisibilityDidChangeNotification.
    void setStreetViewCoverageEnabled(bool enabled);
    bool isStreetViewCoverageEnabled() const;
    void toggleTraffic();
    // Records "Traffic Layer Shown" when switching on; posts kTrafficLayerVisibilityDidChangeNotification.
    void setTrafficEnabled(bool enabled) override;
    const std::shared_ptr<MapURLTileLayer>& transitLayer() const { return m_transitLayer; }
    const std::shared_ptr<MapURLTileLayer>& streetViewLayer() const { return m_streetViewLayer; }

    // --- Padding ---
    // The area the elements cover at the top of the map.
    static UIEdgeInsets insetsCoveredByUIElements() { return {46, 0, 0, 0}; }
    // Asks for `insets` plus the elements' area as padding, applied when the camera next rests.
    void setPaddingExcludingElements(UIEdgeInsets insets);
    // Applies a waiting padding now and places the info window again 0.1 s later.
    void forceUpdatePaddingIfNeeded();
    bool needsPaddingUpdate() const { return m_needsPaddingUpdate; }
    UIEdgeInsets paddingForUpdate() const { return m_paddingForUpdate; }

    // --- Elements and layout ---
    // Moves every element to y = offset + 8 (the map screen's bars moved).
    void setElementOffset(double offset);
    // The element with that tag, or null.
    std::shared_ptr<LXMapViewElement> elementWithKey(int tag) const;
    const std::shared_ptr<LXInfoWindow>& infoWindow() const { return m_infoWindow; }
    // Shows the alarm and recorder shortcuts that apply and lines them up.
    void updateVisibleMapElements();
    void layoutSubviews() override;
    // Loads the selected marker into the info window and places it over the marker.
    void renderInfoWindow();
    // Test seam: what the shortcuts' visibility is decided from (by default the
    // alarm manager's active alarms and the route recorder's state); null
    // restores the default. Asks for a new layout.
    void setShortcutSourcesForTesting(std::function<bool()> hasActiveAlarms,
                                      std::function<bool()> isTracking);

    // --- Element actions, passed on to the delegate ---
    void didTapExpandForMarker(LXMarker& marker);
    void didTapStreetViewForMarker(LXMarker& marker);
    void didDropStreetViewManAtCoordinate(CLLocationCoordinate2D coordinate);
    void didTapRadarButton();
    void didTapAlarmsButton();
    void didTapRouteTrackingButton();

    // --- Route selection ---
    // A tap within 16 screen points of another directions route's grey line selects that route.
    void processPolylineTouch(CLLocationCoordinate2D coordinate);

private:
    // MapViewDelegate: the platform's events.
    void willMove(MapView& map, bool gesture) override;
    void didChangeCameraPosition(MapView& map, const MapCameraPosition& position) override;
    void idleAtCameraPosition(MapView& map, const MapCameraPosition& position) override;
    void didTapAtCoordinate(MapView& map, CLLocationCoordinate2D coordinate) override;
    void didLongPressAtCoordinate(MapView& map, CLLocationCoordinate2D coordinate) override;
    bool didTapMarker(MapView& map, MapMarker& marker) override;
    void didTapInfoWindowOfMarker(MapView& map, MapMarker& marker) override;
    std::shared_ptr<UIView> markerInfoWindow(MapView& map, MapMarker& marker) override;
    void didTapOverlay(MapView& map, MapOverlay& overlay) override;

    void createElements();
    void createLayers();
    void observeNotifications();

    bool m_needsPaddingUpdate = false;
    std::weak_ptr<LXMapViewDelegate> m_customDelegate;
    std::shared_ptr<LXInfoWindow> m_infoWindow;
    std::shared_ptr<MapURLTileLayer> m_transitLayer;
    std::shared_ptr<MapURLTileLayer> m_streetViewLayer;
    UIEdgeInsets m_paddingForUpdate{};
    std::function<bool()> m_hasActiveAlarmsForTesting;
    std::function<bool()> m_isTrackingForTesting;
};
