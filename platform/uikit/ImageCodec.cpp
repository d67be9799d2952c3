#include "platform/uikit/ImageCodec.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include "platform/log/Log.h"

namespace {

constexpr uint8_t kPNGSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Enough for an 8192 x 8192 progressive JPEG's coefficients; beyond that the
// data is lying about itself.
constexpr long kJPEGMemoryLimit = 512L * 1024 * 1024;

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool dimensionsAllowed(uint64_t width, uint64_t height) {
    return width >= 1 && height >= 1 && width <= UIGraphics::kMaxPixelDimension &&
           height <= UIGraphics::kMaxPixelDimension;
}

void fail(std::string* error, std::string why) {
    if (error != nullptr) {
        *error = std::move(why);
    }
}

struct PNGReader {
    std::span<const uint8_t> bytes;
    size_t offset = 0;
};

cairo_status_t readPNG(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<PNGReader*>(closure);
    if (reader->bytes.size() - reader->offset < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(data, reader->bytes.data() + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t writePNG(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// libjpeg reports errors by calling error_exit, which must not return; we
// jump back to the setjmp in runJPEGDecode.
struct JPEGError {
    jpeg_error_mgr manager;  // first, so the library's pointer is also ours
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Everything the decoder changes lives here, outside the frames a longjmp
// abandons, so nothing with a destructor is skipped and nothing is clobbered.
struct JPEGJob {
    jpeg_decompress_struct info;
    JPEGError error;
    CairoSurface surface;
    std::vector<uint8_t> row;
    std::string failure;
};

[[noreturn]] void onJPEGError(j_common_ptr info) {
    auto* error = reinterpret_cast<JPEGError*>(info->err);
    error->manager.format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

void onJPEGMessage(j_common_ptr info, int level) {
    // A file cut short still decodes (the rest grey); we call it broken.
    // Other warnings (stray bytes between markers) are common in the wild
    // and harmless.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        onJPEGError(info);
    }
}

// May leave by longjmp: holds no objects with destructors.
void decodeJPEGSteps(JPEGJob& job, std::span<const uint8_t> bytes) {
    jpeg_create_decompress(&job.info);
    job.info.mem->max_memory_to_use = kJPEGMemoryLimit;
    jpeg_mem_src(&job.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&job.info, TRUE);
    if (!dimensionsAllowed(job.info.image_width, job.info.image_height)) {
        job.failure =
            fmt::format("JPEG of {} x {} pixels is too large", job.info.image_width, job.info.image_height);
        return;
    }
    const bool cmyk = job.info.jpeg_color_space == JCS_CMYK || job.info.jpeg_color_space == JCS_YCCK;
    job.info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&job.info);
    const int width = static_cast<int>(job.info.output_width);
    const int height = static_cast<int>(job.info.output_height);
    job.surface = UIGraphics::createBitmap(width, height);
    if (!job.surface) {
        job.failure = "no bitmap for the JPEG";
        return;
    }
    job.row.resize(static_cast<size_t>(width) * static_cast<size_t>(job.info.output_components));
    cairo_surface_flush(job.surface.get());
    unsigned char* pixels = cairo_image_surface_get_data(job.surface.get());
    const int stride = cairo_image_surface_get_stride(job.surface.get());
    // Adobe writes CMYK inverted, which is what nearly every CMYK JPEG is.
    const bool inverted = job.info.saw_Adobe_marker;
    while (job.info.output_scanline < job.info.output_height) {
        const int y = static_cast<int>(job.info.output_scanline);
        JSAMPROW rows[1] = {job.row.data()};
        if (jpeg_read_scanlines(&job.info, rows, 1) != 1) {
            job.failure = "JPEG scanline missing";
            return;
        }
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * stride);
        const uint8_t* in = job.row.data();
        for (int x = 0; x < width; ++x) {
            uint32_t r, g, b;
            if (cmyk) {
                uint32_t c = in[0], m = in[1], yellow = in[2], k = in[3];
                if (!inverted) {
                    c = 255 - c, m = 255 - m, yellow = 255 - yellow, k = 255 - k;
                }
                r = c * k / 255, g = m * k / 255, b = yellow * k / 255;
                in += 4;
            } else {
                r = in[0], g = in[1], b = in[2];
                in += 3;
            }
            out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(job.surface.get());
    jpeg_finish_decompress(&job.info);
}

bool runJPEGDecode(JPEGJob& job, std::span<const uint8_t> bytes) {
    job.info.err = jpeg_std_error(&job.error.manager);
    job.error.manager.error_exit = onJPEGError;
    job.error.manager.emit_message = onJPEGMessage;
    if (setjmp(job.error.jump) != 0) {
        job.failure = job.error.message;
        return false;
    }
    decodeJPEGSteps(job, bytes);
    return job.failure.empty();
}

// --- PNG encoding ---

// Everything the encoder changes lives here, outside the frame libpng's
// error jump abandons, as for the JPEG decoder.
struct PNGJob {
    cairo_surface_t* surface = nullptr;
    bool opaque = true;
    std::vector<uint8_t> row;
    std::vector<uint8_t> out;
    bool outOfMemory = false;
};

void onPNGWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* job = static_cast<PNGJob*>(png_get_io_ptr(png));
    try {
        job->out.insert(job->out.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        job->outOfMemory = true;
    }
    if (job->outOfMemory) {
        png_error(png, "no memory for the PNG");
    }
}

[[noreturn]] void onPNGError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void onPNGWarning(png_structp, png_const_charp) {}

// One row of the bitmap as the PNG holds it: RGB when opaque, else RGBA
// without cairo's premultiplied alpha, worked out as cairo's own writer does.
// `out` holds one byte more than the row needs (see below).
void convertPNGRow(const uint8_t* source, int width, bool opaque, uint8_t* out) {
    if (opaque) {
        for (int x = 0; x < width; ++x, source += 4, out += 3) {
            uint32_t pixel;
            std::memcpy(&pixel, source, sizeof pixel);
            if constexpr (std::endian::native == std::endian::little) {
                // R, G and B land in order as one four-byte store; the fourth
                // byte is the next pixel's to overwrite (the spare byte, last).
                const uint32_t rgb = __builtin_bswap32(pixel) >> 8;
                std::memcpy(out, &rgb, sizeof rgb);
            } else {
                out[0] = static_cast<uint8_t>(pixel >> 16);
                out[1] = static_cast<uint8_t>(pixel >> 8);
                out[2] = static_cast<uint8_t>(pixel);
            }
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, source + 4 * static_cast<ptrdiff_t>(x), sizeof pixel);
        const uint32_t alpha = pixel >> 24;
        uint32_t red = (pixel >> 16) & 0xff;
        uint32_t green = (pixel >> 8) & 0xff;
        uint32_t blue = pixel & 0xff;
        if (alpha == 0) {
            red = green = blue = 0;
        } else if (alpha != 0xff) {
            red = (red * 255 + alpha / 2) / alpha;
            green = (green * 255 + alpha / 2) / alpha;
            blue = (blue * 255 + alpha / 2) / alpha;
        }
        out[4 * x] = static_cast<uint8_t>(red);
        out[4 * x + 1] = static_cast<uint8_t>(green);
        out[4 * x + 2] = static_cast<uint8_t>(blue);
        out[4 * x + 3] = static_cast<uint8_t>(alpha);
    }
}

// Snapshots are written often and read rarely: no row filter (libpng's
// search among the five filters costs more than the deflating; screens
// deflate well without one) and zlib's fastest level. The files come out a
// little larger, several times faster than with libpng's defaults.
bool runPNGEncode(PNGJob& job, png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    const int width = cairo_image_surface_get_width(job.surface);
    const int height = cairo_image_surface_get_height(job.surface);
    const int stride = cairo_image_surface_get_stride(job.surface);
    const uint8_t* data = cairo_image_surface_get_data(job.surface);
    png_set_write_fn(png, &job, onPNGWrite, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 job.opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, Z_BEST_SPEED);
    // A smaller hash and block buffer than zlib's default deflate screens
    // with a third less work and files no larger.
    png_set_compression_mem_level(png, 4);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        convertPNGRow(data + static_cast<ptrdiff_t>(y) * stride, width, job.opaque, job.row.data());
        png_write_row(png, job.row.data());
    }
    png_write_end(png, info);
    return true;
}

// RGB24 always is; ARGB32 when every pixel's alpha is full (a PNG without alpha is smaller).
bool isOpaque(cairo_surface_t* surface) {
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24) {
        return true;
    }
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + static_cast<ptrdiff_t>(y) * stride;
        uint32_t all = 0xffffffff;  // every pixel's bits and-ed: no branch in the loop
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + 4 * static_cast<ptrdiff_t>(x), sizeof pixel);
            all &= pixel;
        }
        if ((all >> 24) != 0xff) {
            return false;
        }
    }
    return true;
}

}  // namespace

ImageCodec::Format ImageCodec::formatOfData(std::span<const uint8_t> bytes) {
    if (bytes.size() >= sizeof kPNGSignature &&
        std::memcmp(bytes.data(), kPNGSignature, sizeof kPNGSignature) == 0) {
        return Format::PNG;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return Format::JPEG;
    }
    return Format::Unknown;
}

bool ImageCodec::sizeOfPNG(std::span<const uint8_t> bytes, int* width, int* height) {
    constexpr size_t kHeaderEnd = 8 + 4 + 4 + 8;
    if (formatOfData(bytes) != Format::PNG || bytes.size() < kHeaderEnd ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        return false;
    }
    const uint32_t w = bigEndian32(bytes.data() + 16);
    const uint32_t h = bigEndian32(bytes.data() + 20);
    if (!dimensionsAllowed(w, h)) {
        return false;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

CairoSurface ImageCodec::decode(std::span<const uint8_t> bytes, std::string* error) {
    switch (formatOfData(bytes)) {
        case Format::PNG:
            return decodePNG(bytes, error);
        case Format::JPEG:
            return decodeJPEG(bytes, error);
        case Format::Unknown:
            break;
    }
    fail(error, bytes.empty() ? "no image data" : "neither PNG nor JPEG data");
    return nullptr;
}

CairoSurface ImageCodec::decodePNG(std::span<const uint8_t> bytes, std::string* error) {
    // The header is checked here, before cairo allocates whatever size it names.
    constexpr size_t kHeaderEnd = 8 + 4 + 4 + 8;
    if (formatOfData(bytes) != Format::PNG || bytes.size() < kHeaderEnd ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        fail(error, "not a PNG");
        return nullptr;
    }
    const uint32_t width = bigEndian32(bytes.data() + 16);
    const uint32_t height = bigEndian32(bytes.data() + 20);
    if (!dimensionsAllowed(width, height)) {
        fail(error, fmt::format("PNG of {} x {} pixels is too large", width, height));
        return nullptr;
    }
    PNGReader reader{bytes, 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readPNG, &reader);
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        fail(error, fmt::format("broken PNG: {}", cairo_status_to_string(status)));
        return nullptr;
    }
    CairoSurface decoded = UIGraphics::toARGB32(CairoSurface(surface, cairo_surface_destroy));
    if (!decoded) {
        fail(error, "no bitmap for the PNG");
    }
    return decoded;
}

CairoSurface ImageCodec::decodeJPEG(std::span<const uint8_t> bytes, std::string* error) {
    if (formatOfData(bytes) != Format::JPEG) {
        fail(error, "not a JPEG");
        return nullptr;
    }
    auto job = std::make_unique<JPEGJob>();
    std::memset(&job->info, 0, sizeof job->info);
    const bool decoded = runJPEGDecode(*job, bytes);
    jpeg_destroy_decompress(&job->info);
    if (!decoded) {
        fail(error, "broken JPEG: " + job->failure);
        return nullptr;
    }
    return std::move(job->surface);
}

std::vector<uint8_t> ImageCodec::encodePNG(cairo_surface_t* surface) {
    if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        return {};
    }
    const bool ours = cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
                      (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32 ||
                       cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24) &&
                      cairo_image_surface_get_width(surface) > 0 &&
                      cairo_image_surface_get_height(surface) > 0;
    if (!ours) {
        // Other kinds of surface are rare here: cairo's own writer knows them all.
        std::vector<uint8_t> out;
        if (cairo_surface_write_to_png_stream(surface, writePNG, &out) != CAIRO_STATUS_SUCCESS) {
            return {};
        }
        return out;
    }
    cairo_surface_flush(surface);
    auto job = std::make_unique<PNGJob>();
    job->surface = surface;
    job->opaque = isOpaque(surface);
    job->row.resize(static_cast<size_t>(cairo_image_surface_get_width(surface)) * (job->opaque ? 3 : 4) + 1);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPNGError, onPNGWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool written = info != nullptr && runPNGEncode(*job, png, info);
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (!written) {
        LXLog("could not encode a PNG{}", job->outOfMemory ? ": out of memory" : "");
        return {};
    }
    return std::move(job->out);
}
