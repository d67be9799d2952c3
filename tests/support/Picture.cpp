#include "tests/support/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/uikit/UIView.h"
#include "platform/uikit/ViewPainter.h"

namespace {

struct ByteReader {
    const std::vector<uint8_t>* bytes;
    size_t offset = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<ByteReader*>(closure);
    if (reader->offset + length > reader->bytes->size()) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::copy_n(reader->bytes->data() + reader->offset, length, data);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const RGBA& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

std::unique_ptr<Picture> Picture::ofView(const UIView& view, double scale) {
    const CGSize size = view.bounds().size;
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(size.width * scale - 1e-6)),
        static_cast<int>(std::ceil(size.height * scale - 1e-6)));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    paintView(cr, view);
    cairo_destroy(cr);
    return std::make_unique<Picture>(surface, scale);
}

std::unique_ptr<Picture> Picture::fromPNG(const std::vector<uint8_t>& png, double scale) {
    ByteReader reader{&png};
    return std::make_unique<Picture>(cairo_image_surface_create_from_png_stream(readBytes, &reader), scale);
}

RGBA Picture::pixel(int x, int y) const {
    cairo_surface_flush(m_surface);
    const unsigned char* row =
        cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
    uint32_t word = reinterpret_cast<const uint32_t*>(row)[x];
    int a = static_cast<int>(word >> 24);
    auto un = [a](uint32_t v) { return a == 0 ? 0 : static_cast<int>(std::lround((v & 0xff) * 255.0 / a)); };
    return {un(word >> 16), un(word >> 8), un(word), a};
}

int Picture::countUnlike(const CGRect& rect, RGBA background) const {
    // Only the part of the rectangle the picture has.
    const int x0 = std::max(0, static_cast<int>(rect.origin.x * m_scale));
    const int y0 = std::max(0, static_cast<int>(rect.origin.y * m_scale));
    const int x1 = std::min(width(), static_cast<int>(CGRectGetMaxX(rect) * m_scale));
    const int y1 = std::min(height(), static_cast<int>(CGRectGetMaxY(rect) * m_scale));
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            RGBA p = pixel(x, y);
            if (std::abs(p.r - background.r) + std::abs(p.g - background.g) + std::abs(p.b - background.b) +
                    std::abs(p.a - background.a) >
                60) {
                ++count;
            }
        }
    }
    return count;
}
