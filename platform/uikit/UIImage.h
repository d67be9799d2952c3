#pragma once
// Images: an immutable bitmap with a scale (pixels per point), a rendering
// mode and cap insets, always held through std::shared_ptr. Pixels are
// premultiplied ARGB32 in a cairo surface (UIGraphics.h).
//
// Threads: an image never changes once made, so any thread may read, draw
// or derive from it, and the factories that decode or render are pure.
// imageNamed() and its cache are main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <cairo.h>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIGraphics.h"

enum class UIImageRenderingMode {
    Automatic = 0,
    AlwaysOriginal = 1,
    AlwaysTemplate = 2,
};

class UIImage {
public:
    struct Pixel {
        uint8_t red = 0;
        uint8_t green = 0;
        uint8_t blue = 0;
        uint8_t alpha = 0;

        bool operator==(const Pixel&) const = default;
    };
    using DrawingBlock = std::function<void(cairo_t*)>;

    // resources/images/<name>@<screen scale>x.png, else the other scales
    // (highest first), else <name>.png (scale 1); a ".png" or ".jpg" in the
    // name is taken as given. Cached per name and screen scale. When there is
    // none: nullptr, one log line per name, and the name joins
    // missingImageNames(), which fails the test that asked.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    // The same look-up for a name that need not be one of the app's images
    // (a name a server chose): a miss is neither logged nor kept.
    static std::shared_ptr<UIImage> imageNamedIfPresent(const std::string& name);
    // Tests and device changes: forget every image imageNamed() found or missed.
    static void resetImageCache();
    // The names imageNamed() found no image for, first miss first, each once,
    // since the last forgetMissingImageNames().
    static std::vector<std::string> missingImageNames();
    static void forgetMissingImageNames();

    // The file's scale is read from an "@2x"/"@3x" before its extension.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::filesystem::path& path);
    // PNG or JPEG bytes; nullptr with a log line when they are not a
    // readable image of at most UIGraphics::kMaxPixelDimension a side.
    static std::shared_ptr<UIImage> imageWithData(std::span<const uint8_t> bytes, double scale = 1);
    static std::shared_ptr<UIImage> imageWithData(std::string_view bytes, double scale = 1);

    // Renders `draw` into a transparent bitmap of `size` points at `scale`;
    // the context is in points with the origin at the top left. Pixel sides
    // are rounded up, so the image's size may be a little larger than asked.
    // nullptr (with a log line) for an empty or oversized bitmap.
    static std::shared_ptr<UIImage> imageWithSize(CGSize size, double scale, const DrawingBlock& draw);
    // A bitmap of `size` filled with one colour.
    static std::shared_ptr<UIImage> imageWithColor(const UIColor& color, CGSize size = {1, 1},
                                                   double scale = 1);

    CGSize size() const;  // points
    double scale() const { return m_scale; }
    int pixelWidth() const;
    int pixelHeight() const;
    // The pixel at (x, y), top left (0, 0), with alpha undone; transparent black outside.
    Pixel pixelAt(int x, int y) const;
    std::vector<uint8_t> pngData() const;
    // Decodes the bitmap first when the image was read lazily (see imageNamed()).
    cairo_surface_t* cairoSurface() const;

    // The name imageNamed() found the image under, kept by every copy made
    // from it (another rendering mode or cap insets, a tint, a resize): what
    // dumps call an image by. "" for any other image.
    const std::string& name() const { return m_name; }

    UIImageRenderingMode renderingMode() const { return m_renderingMode; }
    std::shared_ptr<UIImage> imageWithRenderingMode(UIImageRenderingMode mode) const;
    const UIEdgeInsets& capInsets() const { return m_capInsets; }
    // Same pixels; drawn larger, only the part between the caps stretches.
    std::shared_ptr<UIImage> resizableImageWithCapInsets(const UIEdgeInsets& capInsets) const;

    // Draws the image stretched into `rect` (nine slices when it has cap
    // insets, the caps shrunk evenly when the rectangle is smaller than them).
    void drawInRect(cairo_t* cr, const CGRect& rect, double alpha = 1) const;
    // Paints `color` through the image's alpha: how template images are drawn.
    void drawAsMaskInRect(cairo_t* cr, const CGRect& rect, const UIColor& color) const;
    // Paints a vertical gradient, `topColor` at the top edge of `rect` and
    // `bottomColor` at its bottom edge, through the image's alpha: the same
    // as clipping to the image as a mask, then drawing the gradient.
    void drawLinearGradientMaskedInRect(cairo_t* cr, const CGRect& rect, const UIColor& topColor,
                                        const UIColor& bottomColor) const;
    // The image drawn, then the gradient drawn over it through its alpha,
    // into a new image of the same size and scale.
    std::shared_ptr<UIImage> imageByDrawingGradientOverShape(const UIColor& topColor,
                                                             const UIColor& bottomColor) const;

    // A new image of `target` (stretched), or, with aspectFit, of the largest
    // size within `target` with this image's proportions; same scale.
    // nullptr for an empty target.
    std::shared_ptr<UIImage> resizedImage(CGSize target, bool aspectFit) const;

    // Takes a bitmap (converted to ARGB32 when it is not). Prefer the factories.
    UIImage(CairoSurface surface, double scale);

private:
    struct PendingDecode;
    UIImage(std::shared_ptr<PendingDecode> pending, double scale);
    // A PNG read now and decoded when its pixels are first needed; other
    // files (and PNGs whose header is broken) are decoded at once.
    static std::shared_ptr<UIImage> imageWithContentsOfFileLazily(const std::filesystem::path& path);
    // An image of the given size whose bitmap `make` gives when first read.
    static std::shared_ptr<UIImage> lazily(int pixelWidth, int pixelHeight, double scale,
                                           std::function<CairoSurface()> make);
    // `copy`, made from this image, under this image's name.
    std::shared_ptr<UIImage> keepingName(std::shared_ptr<UIImage> copy) const;
    // As render() at first read; nullptr now when no bitmap can be that size.
    static std::shared_ptr<UIImage> lazilyRendered(int pixelWidth, int pixelHeight, double scale,
                                                   DrawingBlock draw);

    // Calls `apply` once per slice (once when there are no cap insets) with
    // a pattern of the slice mapped onto its part of `rect`, clipped to it.
    void forEachSlice(cairo_t* cr, const CGRect& rect,
                      const std::function<void(cairo_pattern_t*)>& apply) const;

    CairoSurface m_surface;
    // The bitmap of an image made lazily (a PNG resource, a resized or tinted
    // copy), made on the first read of its pixels: most images a screen
    // makes are not drawn until it is, some never. Shared by the copies that
    // change only the rendering mode or the cap insets.
    std::shared_ptr<PendingDecode> m_pending;
    double m_scale = 1;
    std::string m_name;
    UIImageRenderingMode m_renderingMode = UIImageRenderingMode::Automatic;
    UIEdgeInsets m_capInsets;
};
