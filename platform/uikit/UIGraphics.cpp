/*
 * Makes the cairo bitmaps that images draw into, and turns point lengths and colours into the
 * values cairo takes. createBitmap checks the size, then hands cairo's new surface to
 * adoptSurface, which turns an error state into nullptr and gives the surface a shared owner that
 * destroys it. toARGB32 builds its copy through createBitmap. pixelsForPoints returns one pixel
 * over the limit for oversized lengths, so createBitmap refuses them and logs rather than
 * shrinking them.
 */
#include "platform/uikit/UIGraphics.h"

#include <cmath>

#include "platform/log/Log.h"

CairoSurface UIGraphics::createBitmap(int pixelWidth, int pixelHeight) {
    // Sides are checked before cairo is asked, so a zero, negative or oversized request never
    // allocates.
    if (pixelWidth < 1 || pixelHeight < 1 || pixelWidth > kMaxPixelDimension ||
        pixelHeight > kMaxPixelDimension) {
        LXLog("refusing a bitmap of {} x {} pixels", pixelWidth, pixelHeight);
        return nullptr;
    }
    return adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight));
}

CairoSurface UIGraphics::adoptSurface(cairo_surface_t* surface) {
    if (surface == nullptr) {
        return nullptr;
    }
    // cairo reports failure through a surface in an error state rather than through null, so the
    // status is checked and that surface destroyed.
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        LXLog("cairo could not make a surface: {}", cairo_status_to_string(status));
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return CairoSurface(surface, cairo_surface_destroy);
}

CairoSurface UIGraphics::toARGB32(const CairoSurface& surface) {
    // A null surface, or one already ARGB32, comes back as the same shared pointer with no copy
    // made.
    if (!surface || cairo_image_surface_get_format(surface.get()) == CAIRO_FORMAT_ARGB32) {
        return surface;
    }
    CairoSurface converted = createBitmap(cairo_image_surface_get_width(surface.get()),
                                          cairo_image_surface_get_height(surface.get()));
    if (!converted) {
        return nullptr;
    }
    // Painting the source at the origin onto a transparent ARGB32 bitmap converts it, for example
    // an RGB24 image into opaque ARGB32.
    cairo_t* cr = cairo_create(converted.get());
    cairo_set_source_surface(cr, surface.get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(converted.get());
    return converted;
}

int UIGraphics::pixelsForPoints(double points, double scale) {
    // The 1e-6 absorbs float error before rounding up: 22 x 2 stays 44, while 22.4 x 2 = 44.8
    // becomes 45.
    const double pixels = std::ceil(points * scale - 1e-6);
    if (!std::isfinite(pixels) || pixels < 0) {
        return 0;
    }
    return pixels > kMaxPixelDimension ? kMaxPixelDimension + 1 : static_cast<int>(pixels);
}

void UIGraphics::setSourceColor(cairo_t* cr, const UIColor& color) {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

cairo_pattern_t* UIGraphics::createLinearGradient(CGPoint start, CGPoint end,
                                                  const std::vector<UIColor>& colors) {
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    const size_t count = colors.size();
    for (size_t i = 0; i < count; ++i) {
        // Stops are spread from 0 to 1: three colours sit at 0, 0.5 and 1, a single colour at 0,
        // and an empty list adds no stops.
        const double offset = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0;
        const UIColor& c = colors[i];
        cairo_pattern_add_color_stop_rgba(pattern, offset, c.red, c.green, c.blue, c.alpha);
    }
    return pattern;
}
