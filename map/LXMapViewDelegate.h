#pragma once
// What the main map tells the map screen: the platform's map events, passed on
// with the map and the app's own marker type, and the actions of the elements
// on the map (info window, street-level figure, shortcuts). Every operation
// does nothing by default, so a delegate overrides only what it answers; an
// operation left alone drops the event (a marker tap then counts as not
// handled). Called on the main thread.

#include <memory>

#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/mapview/MapCameraPosition.h"

class LXMapView;
class LXMarker;
class MapOverlay;
class UIView;

class LXMapViewDelegate {
public:
    virtual ~LXMapViewDelegate() = default;

    // `gesture`: the user moves the camera.
    virtual void mapViewWillMove(LXMapView& /*mapView*/, bool /*gesture*/) {}
    virtual void mapViewDidChangeCameraPosition(LXMapView& /*mapView*/,
                                                const MapCameraPosition& /*position*/) {}
    virtual void mapViewIdleAtCameraPosition(LXMapView& /*mapView*/, const MapCameraPosition& /*position*/) {}
    virtual void mapViewDidTapAtCoordinate(LXMapView& /*mapView*/, CLLocationCoordinate2D /*coordinate*/) {}
    virtual void mapViewDidLongPressAtCoordinate(LXMapView& /*mapView*/,
                                                 CLLocationCoordinate2D /*coordinate*/) {}
    // true when handled; otherwise the platform selects the marker and centres it.
    virtual bool mapViewDidTapMarker(LXMapView& /*mapView*/, LXMarker& /*marker*/) { return false; }
    virtual void mapViewDidTapInfoWindowOfMarker(LXMapView& /*mapView*/, LXMarker& /*marker*/) {}
    virtual void mapViewDidTapOverlay(LXMapView& /*mapView*/, MapOverlay& /*overlay*/) {}
    // The view the platform shows as the marker's info window; null for none of our own.
    virtual std::shared_ptr<UIView> mapViewMarkerInfoWindow(LXMapView& /*mapView*/, LXMarker& /*marker*/) {
        return nullptr;
    }
    virtual void mapViewDidTapExpandForMarker(LXMapView& /*mapView*/, LXMarker& /*marker*/) {}
    virtual void mapViewDidTapStreetViewForMarker(LXMapView& /*mapView*/, LXMarker& /*marker*/) {}
    virtual void mapViewDidDropStreetViewManAtCoordinate(LXMapView& /*mapView*/,
                                                         CLLocationCoordinate2D /*coordinate*/) {}
    virtual void mapViewDidTapRadarButton(LXMapView& /*mapView*/) {}
    virtual void mapViewDidTapAlarmsButton(LXMapView& /*mapView*/) {}
    virtual void mapViewDidTapRouteTrackingButton(LXMapView& /*mapView*/) {}
};
