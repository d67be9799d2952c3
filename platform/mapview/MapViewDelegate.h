#pragma once
// What a map view tells its delegate. Every method has a do-nothing default,
// so a delegate overrides only what it needs. Called on the main thread.
//
// Camera events come in this order: willMove (gesture = true for the user's
// pans and pinches), then didChangeCameraPosition once for an immediate move
// or once per step of an animated or gesture move, then idleAtCameraPosition
// — on the next run-loop turn for immediate and gesture moves, at the end of
// an animation for animated ones.

#include <memory>

#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/mapview/MapCameraPosition.h"

class MapView;
class MapMarker;
class MapOverlay;
class UIView;

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;

    virtual void willMove(MapView& /*map*/, bool /*gesture*/) {}
    virtual void didChangeCameraPosition(MapView& /*map*/, const MapCameraPosition& /*position*/) {}
    virtual void idleAtCameraPosition(MapView& /*map*/, const MapCameraPosition& /*position*/) {}
    virtual void didTapAtCoordinate(MapView& /*map*/, CLLocationCoordinate2D /*coordinate*/) {}
    virtual void didLongPressAtCoordinate(MapView& /*map*/, CLLocationCoordinate2D /*coordinate*/) {}
    // true when the delegate handled the tap; otherwise the map selects the
    // marker and animates to centre it.
    virtual bool didTapMarker(MapView& /*map*/, MapMarker& /*marker*/) { return false; }
    virtual void didTapInfoWindowOfMarker(MapView& /*map*/, MapMarker& /*marker*/) {}
    // The view shown as the selected marker's info window; null for the plain one.
    virtual std::shared_ptr<UIView> markerInfoWindow(MapView& /*map*/, MapMarker& /*marker*/) {
        return nullptr;
    }
    // Tappable overlays other than markers.
    virtual void didTapOverlay(MapView& /*map*/, MapOverlay& /*overlay*/) {}
    virtual void didBeginDraggingMarker(MapView& /*map*/, MapMarker& /*marker*/) {}
    virtual void didDragMarker(MapView& /*map*/, MapMarker& /*marker*/) {}
    virtual void didEndDraggingMarker(MapView& /*map*/, MapMarker& /*marker*/) {}
    // true when handled; otherwise the map centres on the user's location.
    virtual bool didTapMyLocationButton(MapView& /*map*/) { return false; }
};
