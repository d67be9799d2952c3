/*
 * Each factory captures its arguments in a closure that turns the current camera and the target
 * view's context into a new camera, and apply runs that closure and then normalizes the result. Of
 * the closures, only those from fitBounds and scrollBy read the context. fitBounds projects the
 * box to world points, picks the zoom at which it fits the padded view and centres on it. scrollBy
 * converts a screen offset through a projection of the current camera. Because the closures read
 * the camera only when applied, relative updates such as zoomBy act on whatever camera is current
 * then.
 */
#include "platform/mapview/MapCameraUpdate.h"

#include <algorithm>
#include <cmath>

#include "platform/mapview/MapProjection.h"

namespace {

// Clamps in floating point: an infinite zoom (a point-sized box) must not reach an integer conversion.
float clampZoom(float zoom, float fallback, const MapCameraUpdate::Context& context) {
    // NaN takes the fallback, while infinities fall through to the clamp: +inf becomes maxZoom and
    // -inf becomes minZoom.
    if (std::isnan(zoom)) {
        zoom = fallback;
    }
    return std::clamp(zoom, context.minZoom, context.maxZoom);
}

}  // namespace

MapCameraUpdate MapCameraUpdate::setTarget(CLLocationCoordinate2D target) {
    // Zoom, bearing and tilt are kept from the camera current at apply time.
    return MapCameraUpdate([target](const MapCameraPosition& current, const Context&) {
        MapCameraPosition next = current;
        next.target = target;
        return next;
    });
}

MapCameraUpdate MapCameraUpdate::setTarget(CLLocationCoordinate2D target, float zoom) {
    return MapCameraUpdate([target, zoom](const MapCameraPosition& current, const Context&) {
        MapCameraPosition next = current;
        next.target = target;
        next.zoom = zoom;
        return next;
    });
}

MapCameraUpdate MapCameraUpdate::setCamera(const MapCameraPosition& camera) {
    // The current camera is ignored entirely, but apply still clamps this camera's zoom and tilt.
    return MapCameraUpdate([camera](const MapCameraPosition&, const Context&) { return camera; });
}

MapCameraUpdate MapCameraUpdate::zoomTo(float zoom) {
    return MapCameraUpdate([zoom](const MapCameraPosition& current, const Context&) {
        MapCameraPosition next = current;
        next.zoom = zoom;
        return next;
    });
}

MapCameraUpdate MapCameraUpdate::zoomBy(float delta) {
    return MapCameraUpdate([delta](const MapCameraPosition& current, const Context&) {
        MapCameraPosition next = current;
        // Relative to the zoom at apply time: with maximum 21, zoomIn from 20.5 gives 21.5, which
        // apply clamps to 21.
        next.zoom = current.zoom + delta;
        return next;
    });
}

MapCameraUpdate MapCameraUpdate::fitBounds(const CoordinateBounds& bounds, double padding) {
    // The same padding goes on all four sides, 64 points by default.
    return fitBounds(bounds, UIEdgeInsets{padding, padding, padding, padding});
}

MapCameraUpdate MapCameraUpdate::fitBounds(const CoordinateBounds& bounds, UIEdgeInsets insets) {
    return MapCameraUpdate([bounds, insets](const MapCameraPosition& current, const Context& context) {
        // Invalid bounds return the camera unchanged, apart from the normalizing in apply.
        if (!bounds.isValid()) {
            return current;
        }
        CGPoint sw = MapProjection::worldPointForCoordinate(bounds.southWest());
        CGPoint ne = MapProjection::worldPointForCoordinate(bounds.northEast());
        // The box runs east from its west edge, across the 180th meridian when east < west.
        double spanX = ne.x - sw.x;
        if (spanX < 0) {
            // Adding the zoom-0 world width of 256 turns a wrapped, negative difference into the
            // eastward span.
            spanX += 256;
        }
        // North-east minus south-west in y is negative here, so y grows southward.
        double spanY = sw.y - ne.y;
        const UIEdgeInsets& pad = context.padding;
        // The view, less the map's padding and this update's insets, is floored at one point so
        // the division below stays finite and positive.
        double availableWidth =
            std::max(1.0, context.viewSize.width - pad.left - pad.right - insets.left - insets.right);
        double availableHeight =
            std::max(1.0, context.viewSize.height - pad.top - pad.bottom - insets.top - insets.bottom);
        // A zero span divides to infinity, which the clamp turns into the maximum zoom.
        double fit = std::min(availableWidth / spanX, availableHeight / spanY);
        // A fresh default camera has bearing 0 and tilt 0, so the result is north up and untilted.
        MapCameraPosition next;
        next.zoom = clampZoom(static_cast<float>(std::log2(fit)), current.zoom, context);
        // The scale comes from the clamped zoom, so the inset shift matches the zoom actually
        // used.
        double scale = std::exp2(static_cast<double>(next.zoom));
        // Uneven insets shift the box's centre off the padded centre; the target stays at the latter.
        double shiftX = (insets.right - insets.left) / 2 / scale;
        double shiftY = (insets.bottom - insets.top) / 2 / scale;
        next.target =
            MapProjection::coordinateForWorldPoint({sw.x + spanX / 2 + shiftX, (sw.y + ne.y) / 2 + shiftY});
        return next;
    });
}

MapCameraUpdate MapCameraUpdate::scrollBy(double dx, double dy) {
    return MapCameraUpdate([dx, dy](const MapCameraPosition& current, const Context& context) {
        // The projection uses the current camera, so dx and dy are screen points at the current
        // zoom, bearing and tilt.
        MapProjection projection(current, context.viewSize, context.padding);
        CGPoint center = projection.paddedCenter();
        MapCameraPosition next = current;
        next.target = projection.coordinateForPoint({center.x + dx, center.y + dy});
        return next;
    });
}

MapCameraPosition MapCameraUpdate::apply(const MapCameraPosition& current, const Context& context) const {
    MapCameraPosition next = m_fn(current, context);
    // A NaN zoom from the closure keeps the current zoom, and every zoom ends up in [minZoom,
    // maxZoom].
    next.zoom = clampZoom(next.zoom, current.zoom, context);
    if (!std::isfinite(next.bearing)) {
        next.bearing = current.bearing;
    }
    // Tilt is limited to [0, 45] degrees, and a non-finite tilt resets to 0 rather than keeping
    // the current one.
    next.viewingAngle = std::isfinite(next.viewingAngle) ? std::clamp(next.viewingAngle, 0.0, 45.0) : 0.0;
    return next;
}
