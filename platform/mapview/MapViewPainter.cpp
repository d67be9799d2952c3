#include "platform/mapview/MapViewPainter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/mapview/MapCircle.h"
#include "platform/mapview/MapGeometry.h"
#include "platform/mapview/MapMarker.h"
#include "platform/mapview/MapPolyline.h"
#include "platform/mapview/MapURLTileLayer.h"
#include "platform/mapview/MapView.h"
#include "platform/mapview/PanoramaView.h"
#include "platform/mapview/PanoramaViewPainter.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/ViewPainter.h"

namespace {

constexpr double kPi = std::numbers::pi;
// Keeps a drawing bounded however far out the camera is.
constexpr int kMaxLines = 200;
constexpr int kMaxTiles = 400;
constexpr int kGeodesicPieces = 16;
constexpr double kMinGraticuleSpacing = 48;  // points between lines

void setColor(cairo_t* cr, const UIColor& color, double alpha = 1) {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * alpha);
}

UIColor backgroundFor(MapViewType type) {
    switch (type) {
        case MapViewType::Normal:
            return UIColor::colorWithRGBA(0.93, 0.92, 0.88);
        case MapViewType::Satellite:
        case MapViewType::Hybrid:
            return UIColor::colorWithRGBA(0.22, 0.28, 0.22);
        case MapViewType::Terrain:
            return UIColor::colorWithRGBA(0.86, 0.90, 0.80);
        case MapViewType::None:
            break;
    }
    return UIColor::colorWithWhite(0.97);
}

// The visible area as latitude range and longitude offsets from the target (so it may cross 180).
struct VisibleSpan {
    double south, north, westOffset, eastOffset;
};

VisibleSpan visibleSpan(const MapView& map) {
    MapVisibleRegion region = map.projection().visibleRegion();
    double targetLongitude = map.camera().target.longitude;
    VisibleSpan span{90, -90, 180, -180};
    for (CLLocationCoordinate2D c : {region.nearLeft, region.nearRight, region.farLeft, region.farRight}) {
        double offset = std::remainder(c.longitude - targetLongitude, 360.0);
        span.south = std::min(span.south, c.latitude);
        span.north = std::max(span.north, c.latitude);
        span.westOffset = std::min(span.westOffset, offset);
        span.eastOffset = std::max(span.eastOffset, offset);
    }
    return span;
}

void lineBetween(cairo_t* cr, CGPoint a, CGPoint b) {
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
}

void paintGraticule(cairo_t* cr, const MapView& map) {
    MapProjection projection = map.projection();
    // Degrees per point at the target, then the first round spacing that keeps lines apart.
    double degreesPerPoint = 360 / projection.worldSize();
    double spacing = 30;
    for (double candidate : {10.0, 5.0, 2.0, 1.0, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001}) {
        if (candidate / degreesPerPoint < kMinGraticuleSpacing) {
            break;
        }
        spacing = candidate;
    }
    VisibleSpan span = visibleSpan(map);
    double target = map.camera().target.longitude;
    double west = target + std::max(span.westOffset, -179.999);
    double east = target + std::min(span.eastOffset, 179.999);
    cairo_set_line_width(cr, 0.5);
    setColor(cr, UIColor::colorWithWhite(0.5, 0.35));
    double first = std::ceil(west / spacing);
    for (int i = 0; i < kMaxLines && (first + i) * spacing <= east; ++i) {
        double longitude = (first + i) * spacing;
        lineBetween(cr, projection.pointForCoordinate({-85, longitude}),
                    projection.pointForCoordinate({85, longitude}));
    }
    double firstParallel = std::ceil(span.south / spacing);
    for (int i = 0; i < kMaxLines && (firstParallel + i) * spacing <= span.north; ++i) {
        double latitude = (firstParallel + i) * spacing;
        lineBetween(cr, projection.pointForCoordinate({latitude, west}),
                    projection.pointForCoordinate({latitude, east}));
    }
    cairo_stroke(cr);
}

void paintTiles(cairo_t* cr, const MapView& map, const MapURLTileLayer& layer) {
    MapProjection projection = map.projection();
    const double tileZoom = layer.tileZoomForCameraZoom(map.camera().zoom);
    double tiles = std::exp2(tileZoom);
    double tileWorld = 256 / tiles;  // a tile's side in the zoom-0 world
    VisibleSpan span = visibleSpan(map);
    double target = map.camera().target.longitude;
    CGPoint northWest = MapProjection::worldPointForCoordinate({span.north, 0});
    CGPoint southEast = MapProjection::worldPointForCoordinate({span.south, 0});
    double westX = (target + span.westOffset + 180) / 360 * 256;
    double eastX = (target + span.eastOffset + 180) / 360 * 256;
    double x0 = std::floor(westX / tileWorld);
    double y0 = std::max(0.0, std::floor(northWest.y / tileWorld));
    double y1 = std::min(tiles - 1, std::floor(southEast.y / tileWorld));
    if (y0 > y1) {
        return;
    }
    int drawn = 0;
    cairo_set_line_width(cr, 1);
    setColor(cr, UIColor::colorWithRGBA(0.3, 0.4, 0.8, 0.5));
    for (double x = x0; x * tileWorld <= eastX && drawn < kMaxTiles; ++x) {
        for (double y = y0; y <= y1 && drawn < kMaxTiles; ++y, ++drawn) {
            CLLocationCoordinate2D nw =
                MapProjection::coordinateForWorldPoint({x * tileWorld, y * tileWorld});
            CLLocationCoordinate2D se =
                MapProjection::coordinateForWorldPoint({(x + 1) * tileWorld, (y + 1) * tileWorld});
            // Longitudes from the unwrapped tile column so a tile straddling 180 keeps its width.
            nw.longitude = x * tileWorld / 256 * 360 - 180;
            se.longitude = (x + 1) * tileWorld / 256 * 360 - 180;
            CGPoint a = projection.pointForCoordinate(nw);
            CGPoint b = projection.pointForCoordinate({nw.latitude, se.longitude});
            CGPoint c = projection.pointForCoordinate(se);
            CGPoint d = projection.pointForCoordinate({se.latitude, nw.longitude});
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, b.x, b.y);
            cairo_line_to(cr, c.x, c.y);
            cairo_line_to(cr, d.x, d.y);
            cairo_close_path(cr);
        }
    }
    cairo_stroke(cr);
}

void paintCircle(cairo_t* cr, const MapView& map, const MapCircle& circle) {
    MapProjection projection = map.projection();
    CGPoint center = projection.pointForCoordinate(circle.position());
    double radius = projection.pointsForMeters(circle.radius(), circle.position());
    if (!std::isfinite(radius) || radius <= 0) {
        return;
    }
    cairo_new_path(cr);
    cairo_arc(cr, center.x, center.y, radius, 0, 2 * kPi);
    setColor(cr, circle.fillColor());
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, std::max(0.0, circle.strokeWidth()));
    setColor(cr, circle.strokeColor());
    cairo_stroke(cr);
}

void paintPolyline(cairo_t* cr, const MapView& map, const MapPolyline& polyline) {
    const auto& path = polyline.path().coordinates();
    if (path.size() < 2 || !(polyline.strokeWidth() > 0)) {
        return;
    }
    MapProjection projection = map.projection();
    cairo_new_path(cr);
    CGPoint start = projection.pointForCoordinate(path.front());
    cairo_move_to(cr, start.x, start.y);
    for (size_t i = 1; i < path.size(); ++i) {
        if (polyline.isGeodesic()) {
            double distance = MapGeometryDistance(path[i - 1], path[i]);
            double heading = MapGeometryHeading(path[i - 1], path[i]);
            for (int piece = 1; piece < kGeodesicPieces; ++piece) {
                CGPoint p = projection.pointForCoordinate(
                    MapGeometryOffset(path[i - 1], distance * piece / kGeodesicPieces, heading));
                cairo_line_to(cr, p.x, p.y);
            }
        }
        CGPoint p = projection.pointForCoordinate(path[i]);
        cairo_line_to(cr, p.x, p.y);
    }
    cairo_set_line_width(cr, polyline.strokeWidth());
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, polyline.strokeColor());
    cairo_stroke(cr);
}

void paintPin(cairo_t* cr, const CGRect& rect, double opacity) {
    double r = rect.size.width / 2;
    double cx = rect.origin.x + r;
    double cy = rect.origin.y + r;
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, kPi, 2 * kPi);
    cairo_line_to(cr, cx, rect.origin.y + rect.size.height);
    cairo_close_path(cr);
    setColor(cr, UIColor::colorWithRGBA(0.85, 0.2, 0.15), opacity);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r / 3, 0, 2 * kPi);
    setColor(cr, UIColor::whiteColor(), opacity);
    cairo_fill(cr);
}

void paintMarker(cairo_t* cr, const MapView& map, const MapMarker& marker) {
    CGPoint at = map.projection().pointForCoordinate(marker.position());
    CGRect rect = marker.iconRectAtPoint(at);
    // Turned about its anchor: a flat marker's rotation counts from north, a standing one's from the top.
    double degrees = std::fmod(marker.rotation() - (marker.isFlat() ? map.camera().bearing : 0), 360.0);
    bool turned = std::isfinite(degrees) && degrees != 0;
    if (turned) {
        cairo_save(cr);
        cairo_translate(cr, at.x, at.y);
        cairo_rotate(cr, degrees * kPi / 180);
        cairo_translate(cr, -at.x, -at.y);
    }
    if (marker.icon() != nullptr) {
        marker.icon()->drawInRect(cr, rect, marker.opacity());
    } else {
        paintPin(cr, rect, marker.opacity());
    }
    if (turned) {
        cairo_restore(cr);
    }
}

void paintBubble(cairo_t* cr, const MapView& map, const MapMarker& marker) {
    CGRect icon = marker.iconRectAtPoint(map.projection().pointForCoordinate(marker.position()));
    CGPoint anchor = marker.infoWindowAnchor();
    CGPoint tip{icon.origin.x + anchor.x * icon.size.width, icon.origin.y + anchor.y * icon.size.height};
    CGSize size = MapView::kDefaultInfoWindowSize;
    CGRect box{{tip.x - size.width / 2, tip.y - size.height}, {size.width, size.height - 8}};
    cairo_new_path(cr);
    cairo_rectangle(cr, box.origin.x, box.origin.y, box.size.width, box.size.height);
    cairo_move_to(cr, tip.x - 8, tip.y - 8);
    cairo_line_to(cr, tip.x, tip.y);
    cairo_line_to(cr, tip.x + 8, tip.y - 8);
    setColor(cr, UIColor::whiteColor());
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 0.5);
    setColor(cr, UIColor::grayColor());
    cairo_stroke(cr);
    setColor(cr, UIColor::blackColor());
    showPainterLine(cr, marker.title(), UIFont::boldSystemFontOfSize(13), box.origin.x + 8, box.origin.y + 20,
                    0);
    showPainterLine(cr, marker.snippet(), UIFont::systemFontOfSize(11), box.origin.x + 8, box.origin.y + 38,
                    0);
}

}  // namespace

void paintMapView(cairo_t* cr, const MapView& map) {
    CGSize size = map.bounds().size;
    if (cr == nullptr || !(size.width > 0) || !(size.height > 0)) {
        return;
    }
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, size.width, size.height);
    cairo_clip(cr);
    setColor(cr, backgroundFor(map.mapType()));
    cairo_paint(cr);
    paintGraticule(cr, map);

    // Overlays draw lowest zIndex first, in the order added among equals; markers over everything else.
    std::vector<std::shared_ptr<MapOverlay>> ordered = map.overlays();
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a->zIndex() < b->zIndex(); });
    for (const auto& overlay : ordered) {
        if (const auto* tiles = dynamic_cast<const MapURLTileLayer*>(overlay.get())) {
            paintTiles(cr, map, *tiles);
        } else if (const auto* circle = dynamic_cast<const MapCircle*>(overlay.get())) {
            paintCircle(cr, map, *circle);
        } else if (const auto* polyline = dynamic_cast<const MapPolyline*>(overlay.get())) {
            paintPolyline(cr, map, *polyline);
        }
    }
    if (auto location = map.myLocation()) {
        CGPoint p = map.projection().pointForCoordinate(*location);
        cairo_new_path(cr);
        cairo_arc(cr, p.x, p.y, 8, 0, 2 * kPi);
        setColor(cr, UIColor::whiteColor());
        cairo_fill(cr);
        cairo_arc(cr, p.x, p.y, 6, 0, 2 * kPi);
        setColor(cr, UIColor::colorWithRGBA(0.1, 0.45, 1));
        cairo_fill(cr);
    }
    for (const auto& overlay : ordered) {
        if (const auto* marker = dynamic_cast<const MapMarker*>(overlay.get())) {
            paintMarker(cr, map, *marker);
        }
    }
    if (const auto& selected = map.selectedMarker()) {
        if (auto custom = map.selectedMarkerInfoView()) {
            // The delegate's own bubble: drawn in its place (an empty one draws nothing).
            if (auto rect = map.infoWindowRect(); rect && rect->size.width > 0 && rect->size.height > 0) {
                cairo_save(cr);
                cairo_translate(cr, rect->origin.x, rect->origin.y);
                paintView(cr, *custom);
                cairo_restore(cr);
            }
        } else {
            paintBubble(cr, map, *selected);
        }
    }
    cairo_restore(cr);
}

void registerMapViewPainter() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    registerViewPainter([](cairo_t* cr, const UIView& view) {
        if (const auto* map = dynamic_cast<const MapView*>(&view)) {
            paintMapView(cr, *map);
            return true;
        }
        if (const auto* panorama = dynamic_cast<const PanoramaView*>(&view)) {
            paintPanoramaView(cr, *panorama);
            return true;
        }
        return false;
    });
}
