#pragma once
// Bitmaps and drawing helpers on cairo for images and painters. A bitmap is a
// cairo ARGB32 image surface (premultiplied alpha, one native-endian 32-bit
// word per pixel) shared through CairoSurface. Drawing contexts use UIKit's
// orientation: origin at the top left, y growing downwards, so nothing needs
// flipping. A surface and a context belong to one thread at a time; a
// finished bitmap is only read and may be shared between threads.

#include <memory>
#include <vector>

#include <cairo.h>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/UIColor.h"

using CairoSurface = std::shared_ptr<cairo_surface_t>;

class UIGraphics {
public:
    // Neither side of a bitmap may exceed this: a larger one would come from
    // a mistake or hostile data, not from anything this app shows.
    static constexpr int kMaxPixelDimension = 8192;

    // A transparent ARGB32 bitmap; nullptr (with a log line) when a side is
    // not in 1...kMaxPixelDimension or cairo cannot make it.
    static CairoSurface createBitmap(int pixelWidth, int pixelHeight);
    // Takes over a surface cairo made; nullptr when it is in an error state.
    static CairoSurface adoptSurface(cairo_surface_t* surface);
    // The bitmap as ARGB32: itself when it already is, else a converted copy.
    static CairoSurface toARGB32(const CairoSurface& surface);

    // Whole pixels for a length in points at a scale, rounded up but not for
    // what floating point adds (22 x 2 is 44, never 45).
    static int pixelsForPoints(double points, double scale);

    static void setSourceColor(cairo_t* cr, const UIColor& color);
    // A linear gradient from `start` to `end` with the colours at even
    // steps; the caller destroys it.
    static cairo_pattern_t* createLinearGradient(CGPoint start, CGPoint end,
                                                 const std::vector<UIColor>& colors);
};
