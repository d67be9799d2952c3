#pragma once
// Draws a view and everything in it with cairo, so a person can look at a
// screen: backgrounds, layer corners, borders and shadows, alpha, hidden,
// transforms, bounds offsets (scrolling) and clipping, plus a plain look for
// the standard controls (labels, images, switches, sliders, segments,
// spinners, effect veils, text fields, navigation bars, table separators).
// Text is laid out by UIFont's metrics and drawn in the faces PainterFonts
// chooses (a DejaVu face, falling back character by character to Noto
// faces), squeezed into the measured width where a face is wider.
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
// Selects the primary face that stands in for `font` at `size`; false, with
// nothing selected, for a size nothing can be drawn at (a bad size would put
// the context in an error state and end the painting).
bool selectPainterFont(cairo_t* cr, const UIFont& font, double size);
// One line of text in the selected face and source colour, its baseline at
// `baselineY` and its left edge at `x`; characters the face lacks are drawn
// in the first fallback face that has them. Text wider than our metrics is
// squeezed to `layoutWidth` (when positive), so it never spills past where
// the layout ends it.
void showPainterLine(cairo_t* cr, const std::string& text, double x, double baselineY, double layoutWidth);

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
