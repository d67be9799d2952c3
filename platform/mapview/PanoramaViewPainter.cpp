#include "platform/mapview/PanoramaViewPainter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "platform/mapview/PanoramaView.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/ViewPainter.h"

namespace {

constexpr double kCaptionSize = 11;
constexpr double kMarkSize = 13;

// b - a in degrees the short way round, [-180, 180).
double headingOffset(double a, double b) {
    double d = std::fmod(b - a + 180, 360.0);
    if (d < 0) {
        d += 360;
    }
    return d - 180;
}

const char* compassName(int degrees) {
    switch (degrees) {
        case 0:
            return "N";
        case 90:
            return "E";
        case 180:
            return "S";
        case 270:
            return "W";
        default:
            return nullptr;
    }
}

void caption(cairo_t* cr, const std::string& text, double x, double baseline, double width) {
    showPainterLine(cr, text, UIFont::systemFontOfSize(kCaptionSize), x, baseline, width);
}

}  // namespace

void paintPanoramaView(cairo_t* cr, const PanoramaView& view) {
    const CGRect box = view.bounds();
    const double w = box.size.width;
    const double h = box.size.height;
    if (!(w > 0) || !(h > 0)) {
        return;
    }
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    const auto& panorama = view.panorama();
    if (!panorama) {
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        caption(cr, "No panorama", 8, h - 10, w - 16);
        cairo_restore(cr);
        return;
    }
    const PanoramaCamera& camera = view.camera();
    const double pointsPerDegree = w / camera.fieldOfView();
    // Looking up moves the horizon down the picture.
    const double horizon = h / 2 + camera.pitch * pointsPerDegree;

    cairo_pattern_t* sky = cairo_pattern_create_linear(0, horizon - h, 0, horizon);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.33, 0.55, 0.85);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.78, 0.87, 0.95);
    cairo_set_source(cr, sky);
    cairo_rectangle(cr, 0, 0, w, std::clamp(horizon, 0.0, h));
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    if (horizon < h) {
        cairo_set_source_rgb(cr, 0.55, 0.56, 0.50);
        cairo_rectangle(cr, 0, std::max(horizon, 0.0), w, h - std::max(horizon, 0.0));
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, 0, horizon);
    cairo_line_to(cr, w, horizon);
    cairo_stroke(cr);

    // A mark every 30 degrees, the four points of the compass named.
    const double half = camera.fieldOfView() / 2 + 30;
    for (int degrees = 0; degrees < 360; degrees += 30) {
        double offset = headingOffset(camera.heading, degrees);
        if (std::abs(offset) > half) {
            continue;
        }
        double x = w / 2 + offset * pointsPerDegree;
        const char* name = compassName(degrees);
        cairo_set_line_width(cr, name ? 2 : 1);
        cairo_move_to(cr, x, horizon - (name ? 14 : 7));
        cairo_line_to(cr, x, horizon + (name ? 14 : 7));
        cairo_stroke(cr);
        std::string label = name ? name : std::to_string(degrees);
        showPainterLine(cr, label, UIFont::boldSystemFontOfSize(kMarkSize), x + 3, horizon - 17, 0);
    }
    // Links lie on the ground, a chevron pointing away from the viewer.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_set_line_width(cr, 3);
    const double groundY = horizon + std::min(60.0, h / 4);
    for (const PanoramaLink& link : panorama->links) {
        double offset = headingOffset(camera.heading, link.heading);
        if (std::abs(offset) > camera.fieldOfView() / 2) {
            continue;
        }
        double x = w / 2 + offset * pointsPerDegree;
        cairo_move_to(cr, x - 12, groundY + 6);
        cairo_line_to(cr, x, groundY - 6);
        cairo_line_to(cr, x + 12, groundY + 6);
        cairo_stroke(cr);
    }

    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_rectangle(cr, 0, h - 22, w, 22);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    caption(cr,
            fmt::format("{}  heading {:.0f}°  pitch {:.0f}°  zoom {:.2g}", panorama->panoramaID,
                        camera.heading, camera.pitch, camera.zoom),
            8, h - 7, w - 16);
    cairo_restore(cr);
}
