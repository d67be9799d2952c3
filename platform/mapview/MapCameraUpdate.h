#pragma once
// A change to apply to a map view's camera, made by one of the factories and
// handed to MapView::moveCamera or animateWithCameraUpdate. A value type,
// usable from any thread; applying it reads only the values passed in.

#include <functional>
#include <utility>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/mapview/CoordinateBounds.h"
#include "platform/mapview/MapCameraPosition.h"
#include "platform/uikit/UIGeometry.h"

class MapCameraUpdate {
public:
    // What the update needs to know about the map it lands on.
    struct Context {
        CGSize viewSize;
        UIEdgeInsets padding;
        float minZoom = 2;
        float maxZoom = 21;
    };

    static MapCameraUpdate setTarget(CLLocationCoordinate2D target);
    static MapCameraUpdate setTarget(CLLocationCoordinate2D target, float zoom);
    static MapCameraUpdate setCamera(const MapCameraPosition& camera);
    static MapCameraUpdate zoomTo(float zoom);
    static MapCameraUpdate zoomBy(float delta);
    static MapCameraUpdate zoomIn() { return zoomBy(1); }
    static MapCameraUpdate zoomOut() { return zoomBy(-1); }
    // The camera that shows the whole box inside the view less its padding
    // and `padding` points more on every side, north up and untilted. A
    // zero-size box gets the maximum zoom; invalid bounds change nothing.
    static MapCameraUpdate fitBounds(const CoordinateBounds& bounds, double padding = 64);
    static MapCameraUpdate fitBounds(const CoordinateBounds& bounds, UIEdgeInsets insets);
    // Moves the map so the point (dx, dy) from the padded centre comes to the centre.
    static MapCameraUpdate scrollBy(double dx, double dy);

    // The new camera, its zoom clamped to the context's range (a non-finite
    // zoom keeps the current one).
    MapCameraPosition apply(const MapCameraPosition& current, const Context& context) const;

private:
    using Function = std::function<MapCameraPosition(const MapCameraPosition&, const Context&)>;
    explicit MapCameraUpdate(Function fn) : m_fn(std::move(fn)) {}

    Function m_fn;
};
