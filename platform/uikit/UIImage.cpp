/*
 * Builds images from resource names, files, encoded bytes and drawing blocks, and draws them
 * stretched, tinted or through their alpha. Named look-ups share one process-wide cache, guarded
 * by a mutex, that keeps hits and misses alike. PNG resources and derived images are lazy: they
 * hold a PendingDecode whose bitmap is made once, on the first cairoSurface() call. Every draw
 * goes through forEachSlice, which cuts the bitmap into up to nine slices by the cap insets. It
 * passes each slice, as a pattern mapped onto its part of the rectangle, to a callback that paints
 * or masks with it.
 */
#include "platform/uikit/UIImage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/device/DeviceProfile.h"
#include "platform/files/FileSystem.h"
#include "platform/foundation/NSBundle.h"
#include "platform/log/Log.h"
#include "platform/uikit/ImageCodec.h"

struct UIImage::PendingDecode {
    std::once_flag once;
    // Makes the bitmap, of exactly width x height pixels; dropped once it has.
    std::function<CairoSurface()> make;
    // These sides are what pixelWidth() and pixelHeight() report before decoding, so sizing and
    // layout never force a decode. cairoSurface() replaces a bitmap of any other size with a
    // transparent one of this size.
    int width = 1;
    int height = 1;
    CairoSurface surface;
};

namespace {

struct ImageCache {
    std::mutex mutex;
    // Misses are kept too (as nullptr) so a missing icon is looked for once, not on every paint.
    std::map<std::string, std::shared_ptr<UIImage>> images;
    // The app's own names that found nothing: each logs once.
    std::vector<std::string> missing;
};

ImageCache& imageCache() {
    // Allocated once and never deleted, so the cache is never destroyed during static destruction.
    static ImageCache* cache = new ImageCache;
    return *cache;
}

double sanitisedScale(double scale) {
    // NaN, infinities, zero and negative scales all become 1, which keeps every later division by
    // the scale defined.
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

double scaleOfFile(const std::filesystem::path& path) {
    const std::string stem = path.stem().string();
    double scale = 1;
    // Both suffixes are tried in turn: "icon@2x" gives 2 and "icon@3x" gives 3. A stem that is
    // only "@2x" stays at 1, because the stem must be longer than the suffix.
    for (int candidate : {2, 3}) {
        const std::string suffix = fmt::format("@{}x", candidate);
        if (stem.size() > suffix.size() && stem.ends_with(suffix)) {
            scale = candidate;
        }
    }
    return scale;
}

// Pixels for a slice boundary: caps in points at the image's scale.
int capPixels(double points, double scale, int limit) {
    // The negated test also turns NaN into 0. At scale 2, a 10.3-point cap gives lround(20.6) = 21
    // pixels, then it is clamped to the side's length.
    if (!(points > 0)) {
        return 0;
    }
    return std::clamp(static_cast<int>(std::lround(points * scale)), 0, limit);
}

std::shared_ptr<UIImage> render(int pixelWidth, int pixelHeight, double scale,
                                const UIImage::DrawingBlock& draw) {
    CairoSurface surface = UIGraphics::createBitmap(pixelWidth, pixelHeight);
    if (!surface) {
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface.get());
    // Scaling the context makes the block draw in points: at scale 2, a unit square covers 2 x 2
    // pixels.
    cairo_scale(cr, scale, scale);
    if (draw) {
        draw(cr);
    }
    // A drawing error is only logged; the image is still returned with whatever was drawn before
    // the error.
    const cairo_status_t status = cairo_status(cr);
    if (status != CAIRO_STATUS_SUCCESS) {
        LXLog("drawing the image failed: {}", cairo_status_to_string(status));
    }
    cairo_destroy(cr);
    // Flushing before the surface is wrapped makes later direct pixel reads see everything cairo
    // drew.
    cairo_surface_flush(surface.get());
    return std::make_shared<UIImage>(std::move(surface), scale);
}

std::string lowercase(std::string text) {
    // Passing each char as unsigned char keeps tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The file imageNamed() reads for `name`, or an empty path.
std::filesystem::path findImageNamed(const std::string& name, int screenScale) {
    const std::filesystem::path folder = NSBundle::mainBundle().resourcePath() / "images";
    std::string stem = name;
    std::string extension = ".png";
    // Only .png, .jpg or .jpeg, in any letter case, is split off and kept exactly as written. Any
    // other dot stays in the stem and .png is added, so "a.b" looks for "a.b.png".
    const std::string given = lowercase(std::filesystem::path(name).extension().string());
    if (given == ".png" || given == ".jpg" || given == ".jpeg") {
        extension = std::filesystem::path(name).extension().string();
        stem = name.substr(0, name.size() - extension.size());
    }
    std::vector<int> scales = {screenScale};
    for (int scale : {3, 2, 1}) {
        if (scale != screenScale) {
            scales.push_back(scale);
        }
    }
    for (int scale : scales) {
        const std::string file =
            scale == 1 ? stem + extension : fmt::format("{}@{}x{}", stem, scale, extension);
        // The error_code overload keeps a filesystem error from throwing; such a file simply
        // counts as absent.
        std::error_code ec;
        if (std::filesystem::is_regular_file(folder / file, ec)) {
            return folder / file;
        }
    }
    return {};
}

}  // namespace

UIImage::UIImage(CairoSurface surface, double scale)
    : m_surface(UIGraphics::toARGB32(surface)), m_scale(sanitisedScale(scale)) {
    if (!m_surface) {
        // Never reached from the factories; an empty 1-pixel bitmap keeps every read defined.
        m_surface = UIGraphics::createBitmap(1, 1);
    }
}

UIImage::UIImage(std::shared_ptr<PendingDecode> pending, double scale)
    : m_pending(std::move(pending)), m_scale(sanitisedScale(scale)) {}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFileLazily(const std::filesystem::path& path) {
    std::string read;
    // On a failed read, the eager path reads the file again only to log the reason.
    if (!FileSystem::current().readFile(path, &read)) {
        return imageWithContentsOfFile(path);  // which logs why
    }
    // The bytes go into a shared vector so the deferred decoder still owns them after this call
    // returns. Only the PNG header is parsed now, to learn the size.
    auto bytes = std::make_shared<std::vector<uint8_t>>(read.begin(), read.end());
    int width = 0;
    int height = 0;
    if (!ImageCodec::sizeOfPNG(*bytes, &width, &height)) {
        // JPEGs, and whatever is broken enough to say so in its header, the usual way.
        return imageWithData(*bytes, scaleOfFile(path));
    }
    return lazily(width, height, scaleOfFile(path), [path, bytes] {
        std::string error;
        CairoSurface surface = ImageCodec::decodePNG(*bytes, &error);
        // A failed decode is only logged here; cairoSurface() then puts a transparent bitmap of
        // the header's size in its place.
        if (!surface) {
            LXLog("could not read the image {}: {}", path.string(), error);
        }
        return surface;
    });
}

std::shared_ptr<UIImage> UIImage::lazily(int pixelWidth, int pixelHeight, double scale,
                                         std::function<CairoSurface()> make) {
    auto pending = std::make_shared<PendingDecode>();
    pending->width = pixelWidth;
    pending->height = pixelHeight;
    pending->make = std::move(make);
    // Built with new because this constructor is private, which make_shared cannot reach.
    return std::shared_ptr<UIImage>(new UIImage(std::move(pending), scale));
}

std::shared_ptr<UIImage> UIImage::lazilyRendered(int pixelWidth, int pixelHeight, double scale,
                                                 DrawingBlock draw) {
    // An out-of-range size goes to render at once, so createBitmap logs and nullptr comes back now
    // rather than at the first read.
    if (pixelWidth < 1 || pixelHeight < 1 || pixelWidth > UIGraphics::kMaxPixelDimension ||
        pixelHeight > UIGraphics::kMaxPixelDimension) {
        return render(pixelWidth, pixelHeight, scale, draw);  // which says why there is no image
    }
    return lazily(pixelWidth, pixelHeight, scale, [pixelWidth, pixelHeight, scale, draw = std::move(draw)] {
        // The temporary image that render makes is dropped; only its surface is kept as the lazy
        // bitmap.
        const std::shared_ptr<UIImage> image = render(pixelWidth, pixelHeight, scale, draw);
        return image ? image->m_surface : nullptr;
    });
}

cairo_surface_t* UIImage::cairoSurface() const {
    if (!m_pending) {
        return m_surface.get();
    }
    PendingDecode& pending = *m_pending;
    // call_once runs make for the first caller on any thread while concurrent callers wait.
    // Clearing make afterwards frees what it captured, such as the file bytes or a source image.
    std::call_once(pending.once, [&pending] {
        pending.surface = pending.make();
        pending.make = nullptr;
        if (!pending.surface || cairo_image_surface_get_width(pending.surface.get()) != pending.width ||
            cairo_image_surface_get_height(pending.surface.get()) != pending.height) {
            // Promised at this size: transparent pixels rather than none.
            pending.surface = UIGraphics::createBitmap(pending.width, pending.height);
        }
    });
    return pending.surface.get();
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
    std::shared_ptr<UIImage> image = imageNamedIfPresent(name);
    if (!image) {
        ImageCache& cache = imageCache();
        std::lock_guard lock(cache.mutex);
        // The list is searched linearly, so each name is logged and recorded only on its first
        // miss, even though the cache keeps returning nullptr for it.
        if (std::find(cache.missing.begin(), cache.missing.end(), name) == cache.missing.end()) {
            cache.missing.push_back(name);
            LXLog("no image named \"{}\"", name);
        }
    }
    return image;
}

std::shared_ptr<UIImage> UIImage::imageNamedIfPresent(const std::string& name) {
    // The device scale is rounded and held to 1...3: 2.6 looks for @3x first, below 1.5 for @1x,
    // and 3.5 or above for @3x.
    const int screenScale = std::clamp(static_cast<int>(std::lround(DeviceProfile::current().scale)), 1, 3);
    // The key joins resource path, name and screen scale with newlines, so a different bundle or
    // screen scale gets its own entry instead of a stale hit.
    const std::string key =
        fmt::format("{}\n{}\n{}", NSBundle::mainBundle().resourcePath().string(), name, screenScale);
    ImageCache& cache = imageCache();
    std::lock_guard lock(cache.mutex);
    const auto found = cache.images.find(key);
    if (found != cache.images.end()) {
        return found->second;
    }
    const std::filesystem::path file =
        name.empty() ? std::filesystem::path() : findImageNamed(name, screenScale);
    std::shared_ptr<UIImage> image = file.empty() ? nullptr : imageWithContentsOfFileLazily(file);
    if (image) {
        image->m_name = name;  // before anyone else holds it: images never change once shared
    }
    cache.images.emplace(key, image);
    return image;
}

void UIImage::resetImageCache() {
    ImageCache& cache = imageCache();
    std::lock_guard lock(cache.mutex);
    // Only the image map is cleared; the missing-names list stays until forgetMissingImageNames().
    cache.images.clear();
}

std::vector<std::string> UIImage::missingImageNames() {
    ImageCache& cache = imageCache();
    std::lock_guard lock(cache.mutex);
    // A copy taken under the lock, so callers can go through it while other threads look up names.
    return cache.missing;
}

void UIImage::forgetMissingImageNames() {
    ImageCache& cache = imageCache();
    std::lock_guard lock(cache.mutex);
    cache.missing.clear();
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::filesystem::path& path) {
    std::string read;
    FileStatus status = FileSystem::current().readFile(path, &read);
    if (!status) {
        LXLog("could not open an image: {}", status.message());
        return nullptr;
    }
    const std::vector<uint8_t> bytes(read.begin(), read.end());
    const double scale = scaleOfFile(path);
    std::string error;
    // This path decodes at once, so a bad file gives nullptr here rather than a transparent bitmap
    // later.
    CairoSurface surface = ImageCodec::decode(bytes, &error);
    if (!surface) {
        LXLog("could not read the image {}: {}", path.string(), error);
        return nullptr;
    }
    return std::make_shared<UIImage>(std::move(surface), scale);
}

std::shared_ptr<UIImage> UIImage::imageWithData(std::span<const uint8_t> bytes, double scale) {
    std::string error;
    CairoSurface surface = ImageCodec::decode(bytes, &error);
    if (!surface) {
        LXLog("could not read image data ({} bytes): {}", bytes.size(), error);
        return nullptr;
    }
    return std::make_shared<UIImage>(std::move(surface), scale);
}

std::shared_ptr<UIImage> UIImage::imageWithData(std::string_view bytes, double scale) {
    // Views the characters as bytes without copying them.
    return imageWithData(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), scale);
}

std::shared_ptr<UIImage> UIImage::imageWithSize(CGSize size, double scale, const DrawingBlock& draw) {
    // The scale is cleaned before pixelsForPoints multiplies by it: 10.2 x 5 points at scale 2
    // become 21 x 10 pixels.
    scale = sanitisedScale(scale);
    return render(UIGraphics::pixelsForPoints(size.width, scale),
                  UIGraphics::pixelsForPoints(size.height, scale), scale, draw);
}

std::shared_ptr<UIImage> UIImage::imageWithColor(const UIColor& color, CGSize size, double scale) {
    return imageWithSize(size, scale, [&](cairo_t* cr) {
        UIGraphics::setSourceColor(cr, color);
        // SOURCE replaces each pixel with the colour, alpha included, instead of blending it over
        // transparency. Capturing by reference is sound because render runs the block before
        // returning.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
    });
}

CGSize UIImage::size() const {
    // Points are pixels over scale: a 60 x 40 bitmap at scale 2 is 30 x 20 points.
    return {pixelWidth() / m_scale, pixelHeight() / m_scale};
}

int UIImage::pixelWidth() const {
    return m_pending ? m_pending->width : cairo_image_surface_get_width(m_surface.get());
}

int UIImage::pixelHeight() const {
    return m_pending ? m_pending->height : cairo_image_surface_get_height(m_surface.get());
}

UIImage::Pixel UIImage::pixelAt(int x, int y) const {
    // Bounds are checked against the promised size before cairoSurface() forces any decode.
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) {
        return {};
    }
    const unsigned char* data = cairo_image_surface_get_data(cairoSurface());
    const int stride = cairo_image_surface_get_stride(cairoSurface());
    // Rows are stride bytes apart, which may be more than width x 4, so the row is found by stride
    // and then indexed in 32-bit words. Alpha is the top byte of the native-endian word.
    const uint32_t argb = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride)[x];
    const uint32_t alpha = argb >> 24;
    if (alpha == 0) {
        return {};
    }
    const auto unpremultiply = [alpha](uint32_t c) {
        // Undoes premultiplication with rounding: a stored 64 at alpha 128 gives (64 x 255 + 64) /
        // 128 = 128. The clamp keeps the result within 255 when a colour byte exceeds alpha.
        return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + alpha / 2) / alpha));
    };
    return {unpremultiply((argb >> 16) & 0xFF), unpremultiply((argb >> 8) & 0xFF), unpremultiply(argb & 0xFF),
            static_cast<uint8_t>(alpha)};
}

std::vector<uint8_t> UIImage::pngData() const {
    return ImageCodec::encodePNG(cairoSurface());
}

std::shared_ptr<UIImage> UIImage::imageWithRenderingMode(UIImageRenderingMode mode) const {
    // The copy keeps the name, the scale and the same bitmap; only the mode differs.
    auto copy = std::make_shared<UIImage>(*this);
    copy->m_renderingMode = mode;
    return copy;
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(const UIEdgeInsets& capInsets) const {
    auto copy = std::make_shared<UIImage>(*this);
    copy->m_capInsets = capInsets;
    return copy;
}

void UIImage::forEachSlice(cairo_t* cr, const CGRect& rect,
                           const std::function<void(cairo_pattern_t*)>& apply) const {
    // Standardising turns a negative width or height into a positive one by moving the origin.
    // Empty or NaN sizes draw nothing.
    const CGRect dest = CGRectStandardize(rect);
    if (!(dest.size.width > 0) || !(dest.size.height > 0)) {
        return;
    }
    const int width = pixelWidth();
    const int height = pixelHeight();

    // Source caps in pixels, never overlapping.
    int left = capPixels(m_capInsets.left, m_scale, width);
    // The right cap is held so the two caps never exceed the width: a 20-pixel image with 15-pixel
    // caps keeps 15 and 5, leaving no middle column.
    int right = std::min(capPixels(m_capInsets.right, m_scale, width), width - left);
    int top = capPixels(m_capInsets.top, m_scale, height);
    int bottom = std::min(capPixels(m_capInsets.bottom, m_scale, height), height - top);
    // Destination caps in points, shrunk together when the rectangle is smaller.
    double destLeft = left / m_scale, destRight = right / m_scale;
    double destTop = top / m_scale, destBottom = bottom / m_scale;
    // Caps shrink in proportion: caps of 10 and 20 points in a 15-point-wide rect are both scaled
    // by 0.5, to 5 and 10, and meet with no middle.
    if (destLeft + destRight > dest.size.width) {
        const double f = dest.size.width / (destLeft + destRight);
        destLeft *= f, destRight *= f;
    }
    if (destTop + destBottom > dest.size.height) {
        const double f = dest.size.height / (destTop + destBottom);
        destTop *= f, destBottom *= f;
    }

    // sx and sy hold the source column and row boundaries in pixels, dx and dy the destination
    // ones in points. Slice i spans entries i to i+1.
    const std::array<int, 4> sx = {0, left, width - right, width};
    const std::array<int, 4> sy = {0, top, height - bottom, height};
    const double x0 = dest.origin.x, y0 = dest.origin.y;
    const double x3 = x0 + dest.size.width, y3 = y0 + dest.size.height;
    const std::array<double, 4> dx = {x0, x0 + destLeft, x3 - destRight, x3};
    const std::array<double, 4> dy = {y0, y0 + destTop, y3 - destBottom, y3};

    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const int sourceWidth = sx[column + 1] - sx[column];
            const int sourceHeight = sy[row + 1] - sy[row];
            const double destWidth = dx[column + 1] - dx[column];
            const double destHeight = dy[row + 1] - dy[row];
            // Slices with no source pixels or no destination area are skipped, such as the middle
            // column when the caps meet.
            if (sourceWidth <= 0 || sourceHeight <= 0 || destWidth <= 0 || destHeight <= 0) {
                continue;
            }
            // A slice of its own, so filtering never pulls in pixels of the neighbouring slices.
            const bool whole = sourceWidth == width && sourceHeight == height;
            // Without caps, the one slice is the whole bitmap, which is referenced directly
            // instead of wrapped as a sub-rectangle.
            cairo_surface_t* slice =
                whole ? cairo_surface_reference(cairoSurface())
                      : cairo_surface_create_for_rectangle(cairoSurface(), sx[column], sy[row], sourceWidth,
                                                           sourceHeight);
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(slice);
            cairo_matrix_t matrix;
            // The matrix maps user space back to slice pixels: subtract the cell's corner, then
            // scale by source over destination. A 10-pixel slice drawn 20 points wide gets 0.5.
            cairo_matrix_init_scale(&matrix, sourceWidth / destWidth, sourceHeight / destHeight);
            cairo_matrix_translate(&matrix, -dx[column], -dy[row]);
            cairo_pattern_set_matrix(pattern, &matrix);
            // PAD repeats the edge pixels past the slice, so filtering at a cell's edge does not
            // fade towards transparency.
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);

            // Clipping confines each paint or mask to its cell, and save and restore keep that
            // clip from narrowing the caller's later drawing.
            cairo_save(cr);
            cairo_rectangle(cr, dx[column], dy[row], destWidth, destHeight);
            cairo_clip(cr);
            apply(pattern);
            cairo_restore(cr);

            // Releases this pass's references to the pattern and the slice, leaving the bitmap
            // with its own owners.
            cairo_pattern_destroy(pattern);
            cairo_surface_destroy(slice);
        }
    }
}

void UIImage::drawInRect(cairo_t* cr, const CGRect& rect, double alpha) const {
    // The slices never overlap, so painting each at `alpha` matches painting the whole image once
    // at that alpha.
    forEachSlice(cr, rect, [&](cairo_pattern_t* pattern) {
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, alpha);
    });
}

void UIImage::drawAsMaskInRect(cairo_t* cr, const CGRect& rect, const UIColor& color) const {
    cairo_save(cr);
    // The colour is the source and the slices serve only as the mask, so the image's own colours
    // are ignored. Restore puts the caller's source back.
    UIGraphics::setSourceColor(cr, color);
    forEachSlice(cr, rect, [&](cairo_pattern_t* pattern) { cairo_mask(cr, pattern); });
    cairo_restore(cr);
}

void UIImage::drawLinearGradientMaskedInRect(cairo_t* cr, const CGRect& rect, const UIColor& topColor,
                                             const UIColor& bottomColor) const {
    const CGRect dest = CGRectStandardize(rect);
    // The gradient runs in the caller's user space, from the rect's top edge to its bottom edge.
    // Because it is vertical, x = 0 has no effect.
    cairo_pattern_t* gradient = UIGraphics::createLinearGradient(
        {0, CGRectGetMinY(dest)}, {0, CGRectGetMaxY(dest)}, {topColor, bottomColor});
    cairo_save(cr);
    cairo_set_source(cr, gradient);
    forEachSlice(cr, dest, [&](cairo_pattern_t* pattern) { cairo_mask(cr, pattern); });
    cairo_restore(cr);
    cairo_pattern_destroy(gradient);
}

std::shared_ptr<UIImage> UIImage::imageByDrawingGradientOverShape(const UIColor& topColor,
                                                                  const UIColor& bottomColor) const {
    // Drawn when first needed: a button's highlighted look, say, may never be.
    const CGRect bounds = {{0, 0}, size()};
    return keepingName(lazilyRendered(
        pixelWidth(), pixelHeight(), m_scale, [source = *this, bounds, topColor, bottomColor](cairo_t* cr) {
            source.drawInRect(cr, bounds);
            source.drawLinearGradientMaskedInRect(cr, bounds, topColor, bottomColor);
        }));
}

std::shared_ptr<UIImage> UIImage::keepingName(std::shared_ptr<UIImage> copy) const {
    if (copy) {
        copy->m_name = m_name;  // before anyone else holds it
    }
    return copy;
}

std::shared_ptr<UIImage> UIImage::resizedImage(CGSize target, bool aspectFit) const {
    // The negated tests also reject NaN sides, and infinities are rejected explicitly.
    if (!(target.width > 0) || !(target.height > 0) || !std::isfinite(target.width) ||
        !std::isfinite(target.height)) {
        LXLog("cannot resize an image to {} x {}", target.width, target.height);
        return nullptr;
    }
    CGSize fitted = target;
    if (aspectFit) {
        const CGSize natural = size();
        // Fit takes the smaller ratio: a 100 x 50-point image into 80 x 80 gets a factor of 0.8,
        // giving 80 x 40 points.
        const double factor = std::min(target.width / natural.width, target.height / natural.height);
        fitted = {natural.width * factor, natural.height * factor};
    }
    const auto pixels = [this](double points) {
        // Rounds to the nearest pixel and keeps at least 1, so a sliver still gets a bitmap. Above
        // the limit it gives one more than the limit, so lazilyRendered refuses at once.
        const double value = std::round(points * m_scale);
        return value > UIGraphics::kMaxPixelDimension ? UIGraphics::kMaxPixelDimension + 1
                                                      : std::max(1, static_cast<int>(value));
    };
    const int width = pixels(fitted.width);
    const int height = pixels(fitted.height);
    // The bounds come from the rounded pixels so the drawing fills the bitmap: 80.3 points at
    // scale 2 become 161 pixels, drawn 80.5 points wide.
    const CGRect bounds = {{0, 0}, {width / m_scale, height / m_scale}};
    return keepingName(lazilyRendered(
        width, height, m_scale, [source = *this, bounds](cairo_t* cr) { source.drawInRect(cr, bounds); }));
}
