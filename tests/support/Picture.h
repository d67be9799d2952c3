#pragma once
// A painted picture read back pixel by pixel, in points at the scale it was
// painted with: for tests of what the view painter draws.

#include <memory>
#include <ostream>
#include <vector>

#include <cairo.h>

#include "platform/coregraphics/CGGeometry.h"

class UIView;

struct RGBA {
    int r, g, b, a;
};

std::ostream& operator<<(std::ostream& out, const RGBA& c);

class Picture {
public:
    // Takes the surface.
    explicit Picture(cairo_surface_t* surface, double scale = 1) : m_surface(surface), m_scale(scale) {}
    ~Picture() { cairo_surface_destroy(m_surface); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // `view` painted at `scale` pixels a point, as paintView draws it.
    static std::unique_ptr<Picture> ofView(const UIView& view, double scale);
    // PNG bytes decoded (an unreadable PNG gives a picture that is not ok()).
    static std::unique_ptr<Picture> fromPNG(const std::vector<uint8_t>& png, double scale);

    bool ok() const { return cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(m_surface); }
    int height() const { return cairo_image_surface_get_height(m_surface); }
    double scale() const { return m_scale; }

    // Un-premultiplied.
    RGBA pixel(int x, int y) const;
    // The pixel under a point (its centre pixel at this scale).
    RGBA at(double x, double y) const {
        return pixel(static_cast<int>(x * m_scale), static_cast<int>(y * m_scale));
    }
    // Pixels in the rectangle (points; what lies outside the picture counts for
    // nothing) whose colour is not near `background`.
    int countUnlike(const CGRect& rect, RGBA background) const;

private:
    cairo_surface_t* m_surface;
    double m_scale;
};
