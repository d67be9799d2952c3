#include "platform/uikit/ImageCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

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
    std::vector<uint8_t> out;
    if (surface == nullptr ||
        cairo_surface_write_to_png_stream(surface, writePNG, &out) != CAIRO_STATUS_SUCCESS) {
        return {};
    }
    return out;
}
