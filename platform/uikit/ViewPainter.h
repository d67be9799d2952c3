#pragma once
// Draws a view and everything in it with cairo, so a person can look at a
// screen: backgrounds, layer corners, borders and shadows, alpha, hidden,
// transforms, bounds offsets (scrolling) and clipping, plus a plain look for
// the standard controls (labels, images, switches, sliders, segments,
// spinners, effect veils, text fields, navigation bars, table separators).
// Text is laid out by UIFont's metrics and drawn in the faces PainterFonts
// chooses (a DejaVu face, falling back character by character to Noto
// faces), each line's ink fitted into the box its measurement gave it.
// Main thread only (it reads live views).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <cairo.h>

class UIFont;
class UIView;

struct PaintOptions {
    // The status bar ("9:41") over a portrait window, as tall as the window says it is (20 points, or
    // none when the covering controller hides it).
    bool statusBar = true;
    // The frontmost visible alert over a window (alerts have no window of their own to be drawn in).
    bool alerts = false;
};

// Draws `view` with its bounds rectangle at the origin of the context's
// current user space (its own frame position and transform are left out;
// its hidden flag and alpha count). The context's state is restored.
// Layers above UIKit draw their own views' content (a map view, say): an
// extension answers true when it drew the view, after its background and
// before its subviews; what it draws is clipped to the view's bounds.
// Register once, at start-up, on the main thread.
using ViewPaintExtension = std::function<bool(cairo_t*, const UIView&)>;
void registerViewPainter(ViewPaintExtension extension);

void paintView(cairo_t* cr, const UIView& view, const PaintOptions& options = {});

// The painter's own text drawing, for extensions that draw text of their own.
// One line of text in the faces that stand in for `font` (characters the
// primary face lacks in the first fallback face that has them), in the source
// colour, fitted into the box measurement gave it: `width` points from `x`
// (0: as wide as it draws) and from the font's ascender above `baselineY` to
// its descender below. Where the faces draw wider or taller than our metrics
// the line is squeezed, or shrunk, until its ink lies in the box; ink never
// leaves it. Nothing is drawn at a size nothing can be drawn at.
void showPainterLine(cairo_t* cr, const std::string& text, const UIFont& font, double x, double baselineY,
                     double width);

// For tests: the pixels of all the off-screen groups painting has made so far
// (a faded or shadowed view is drawn through one, a faded and shadowed one
// through two).
uint64_t paintedGroupPixels();

// The view painted at `scale` pixels per point (bounds size x scale, rounded
// up) as PNG bytes; empty with `error` set when the view has no area, the
// scale or size is unusable, or cairo fails.
std::vector<uint8_t> paintViewToPNGData(const UIView& view, double scale, std::string* error = nullptr,
                                        const PaintOptions& options = {});
// The same written to `file` (replacing it whole: a failed write leaves the old file).
bool paintViewToPNG(const UIView& view, const std::filesystem::path& file, double scale,
                    std::string* error = nullptr, const PaintOptions& options = {});
