#include "tests/support/TextInk.h"

#include <cmath>
#include <cstdint>

#include <cairo.h>

#include "platform/uikit/TextMetrics.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/ViewPainter.h"

namespace {

// Room around what is drawn, for ink that strays.
constexpr double kMargin = 20;

uint8_t alphaAt(cairo_surface_t* surface, int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return static_cast<uint8_t>(reinterpret_cast<const uint32_t*>(row)[x] >> 24);
}

cairo_surface_t* surfaceFor(double width, double height, double scale) {
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(width * scale)),
                                      static_cast<int>(std::ceil(height * scale)));
}

}  // namespace

LineInk paintedLineInk(const std::string& text, const UIFont& font, double scale, double width) {
    if (width < 0) {
        width = TextMetrics::widthOfText(text, font);
    }
    const double height = font.lineHeight();
    cairo_surface_t* surface = surfaceFor(width + 2 * kMargin, height + 2 * kMargin, scale);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_set_source_rgb(cr, 0, 0, 0);
    showPainterLine(cr, text, font, kMargin, kMargin + font.ascender(), width);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // The box in pixels; a pixel that reaches into it is inside.
    const double x0 = kMargin * scale, x1 = (kMargin + width) * scale;
    const double y0 = kMargin * scale, y1 = (kMargin + height) * scale;
    LineInk ink;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
            if (alphaAt(surface, x, y) == 0) {
                continue;
            }
            const bool outside = x + 1 <= x0 || x >= x1 || y + 1 <= y0 || y >= y1;
            ++(outside ? ink.outside : ink.inside);
        }
    }
    cairo_surface_destroy(surface);
    return ink;
}

int inkCutOffByBounds(UIView& view, double margin, double scale) {
    const CGRect frame = view.frame();
    const CGSize size{frame.size.width + 2 * margin, frame.size.height + 2 * margin};
    cairo_surface_t* asItIs = surfaceFor(size.width, size.height, scale);
    cairo_surface_t* grown = surfaceFor(size.width, size.height, scale);
    cairo_t* cr = cairo_create(asItIs);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, margin, margin);
    paintView(cr, view);
    cairo_destroy(cr);
    view.setFrame(CGRectInset(frame, -margin, -margin));
    cr = cairo_create(grown);
    cairo_scale(cr, scale, scale);
    paintView(cr, view);
    cairo_destroy(cr);
    view.setFrame(frame);
    cairo_surface_flush(asItIs);
    cairo_surface_flush(grown);
    int differing = 0;
    for (int y = 0; y < cairo_image_surface_get_height(grown); ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(asItIs) +
                                                          y * cairo_image_surface_get_stride(asItIs));
        const auto* b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(grown) +
                                                          y * cairo_image_surface_get_stride(grown));
        for (int x = 0; x < cairo_image_surface_get_width(grown); ++x) {
            differing += a[x] != b[x] ? 1 : 0;
        }
    }
    cairo_surface_destroy(asItIs);
    cairo_surface_destroy(grown);
    return differing;
}
