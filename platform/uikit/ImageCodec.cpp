#include "platform/uikit/ImageCodec.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>
#include <zlib.h>

#include "platform/log/Log.h"

namespace {

constexpr uint8_t kPNGSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Enough for the coefficients of a progressive JPEG of the largest size we
// decode (two bytes a sample, three full-size components); beyond that the
// data is lying about itself.
constexpr long kJPEGMemoryLimit = 128L * 1024 * 1024;

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool dimensionsAllowed(uint64_t width, uint64_t height) {
    return width >= 1 && height >= 1 && width <= UIGraphics::kMaxPixelDimension &&
           height <= UIGraphics::kMaxPixelDimension && width * height <= ImageCodec::kMaxDecodedPixels;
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

// Snapshots are written often and read rarely, and screens are mostly runs
// of one colour and rows repeating the row above. So the encoder writes its
// own deflate stream with the fixed codes: a row the same as the one above
// goes out as the "up" filter's zeros in a few long copies, and in any other
// row a pixel that repeats the pixel before it or the one above is copied
// from there, all found by comparing cairo's pixels directly. Files come out
// about half as large again as zlib's fastest level makes them, for a quarter
// of the work; any PNG reader opens them.

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kMaxDistance = 32768;
constexpr uint32_t kAdlerModulus = 65521;

// The fixed literal/length and distance codes, bit-reversed for writing
// least significant bit first, with the extra bits of each match length.
struct DeflateTables {
    uint16_t literalCode[288];
    uint8_t literalBits[288];
    uint16_t lengthSymbol[kMaxMatch + 1];
    uint8_t lengthExtraBits[kMaxMatch + 1];
    uint16_t lengthExtra[kMaxMatch + 1];

    static uint16_t reversed(uint32_t code, int bits) {
        uint32_t out = 0;
        for (int i = 0; i < bits; ++i) {
            out = (out << 1) | ((code >> i) & 1);
        }
        return static_cast<uint16_t>(out);
    }

    DeflateTables() {
        for (int symbol = 0; symbol < 288; ++symbol) {
            int bits;
            uint32_t code;
            if (symbol < 144) {
                bits = 8, code = 0x30 + symbol;
            } else if (symbol < 256) {
                bits = 9, code = 0x190 + (symbol - 144);
            } else if (symbol < 280) {
                bits = 7, code = symbol - 256;
            } else {
                bits = 8, code = 0xC0 + (symbol - 280);
            }
            literalCode[symbol] = reversed(code, bits);
            literalBits[symbol] = static_cast<uint8_t>(bits);
        }
        static constexpr uint16_t kBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                               15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                               67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr uint8_t kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        for (int i = 0; i < 29; ++i) {
            const int last = i == 28 ? kMaxMatch : kBase[i] + (1 << kExtra[i]) - 1;
            for (int length = kBase[i]; length <= last && length <= kMaxMatch; ++length) {
                lengthSymbol[length] = static_cast<uint16_t>(257 + i);
                lengthExtraBits[length] = kExtra[i];
                lengthExtra[length] = static_cast<uint16_t>(length - kBase[i]);
            }
        }
    }
};

const DeflateTables& deflateTables() {
    static const DeflateTables tables;
    return tables;
}

class DeflateWriter {
public:
    explicit DeflateWriter(std::vector<uint8_t>& out) : m_out(out), m_tables(deflateTables()) {}

    void put(uint32_t value, int bits) {
        m_bits |= uint64_t{value} << m_count;
        m_count += bits;
        while (m_count >= 8) {
            m_out.push_back(static_cast<uint8_t>(m_bits));
            m_bits >>= 8;
            m_count -= 8;
        }
    }

    void literal(uint8_t byte) { put(m_tables.literalCode[byte], m_tables.literalBits[byte]); }

    void literals(const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            literal(bytes[i]);
        }
    }

    // `length` bytes copied from `distance` back, in pieces a match can be.
    void copy(size_t length, uint32_t distance) {
        const DistanceCode code = distanceCode(distance);
        while (length >= kMinMatch) {
            size_t piece = std::min<size_t>(length, kMaxMatch);
            if (length - piece > 0 && length - piece < kMinMatch) {
                piece -= kMinMatch;  // leave a piece long enough to be a match
            }
            const uint16_t symbol = m_tables.lengthSymbol[piece];
            put(m_tables.literalCode[symbol], m_tables.literalBits[symbol]);
            put(m_tables.lengthExtra[piece], m_tables.lengthExtraBits[piece]);
            put(code.code, 5);
            put(code.extra, code.extraBits);
            length -= piece;
        }
    }

    void finish() {
        put(m_tables.literalCode[256], m_tables.literalBits[256]);
        if (m_count > 0) {
            put(0, 8 - m_count);
        }
    }

private:
    struct DistanceCode {
        uint32_t code;
        uint32_t extra;
        int extraBits;
    };

    static DistanceCode distanceCode(uint32_t distance) {
        // Codes 0-3 are the distances 1-4; each later pair doubles the span.
        if (distance <= 4) {
            return {DeflateTables::reversed(distance - 1, 5), 0, 0};
        }
        const int extraBits = std::bit_width(distance - 1) - 2;
        const uint32_t half = ((distance - 1) >> extraBits) & 1;
        const uint32_t symbol = 2 * static_cast<uint32_t>(extraBits) + 2 + half;
        return {DeflateTables::reversed(symbol, 5), (distance - 1) & ((1u << extraBits) - 1), extraBits};
    }

    std::vector<uint8_t>& m_out;
    const DeflateTables& m_tables;
    uint64_t m_bits = 0;
    int m_count = 0;
};

struct Adler32 {
    uint32_t a = 1;
    uint32_t b = 0;

    void add(const uint8_t* bytes, size_t count) {
        while (count > 0) {
            // The largest run whose sums cannot overflow before the modulus is taken.
            const size_t block = std::min<size_t>(count, 5552);
            uint32_t s1 = a;
            uint32_t s2 = b;
            for (size_t i = 0; i < block; ++i) {
                s1 += bytes[i];
                s2 += s1;
            }
            a = s1 % kAdlerModulus;
            b = s2 % kAdlerModulus;
            bytes += block;
            count -= block;
        }
    }

    // `count` zero bytes: the first sum stays, the second gains it `count` times.
    void addZeros(size_t count) { b = static_cast<uint32_t>((b + uint64_t{a} * count) % kAdlerModulus); }

    uint32_t value() const { return (b << 16) | a; }
};

void appendBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void appendChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t length) {
    appendBigEndian32(out, static_cast<uint32_t>(length));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + length);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    appendBigEndian32(out, static_cast<uint32_t>(crc));
}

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

uint32_t pixelAt(const uint8_t* row, int x) {
    uint32_t pixel;
    std::memcpy(&pixel, row + 4 * static_cast<ptrdiff_t>(x), sizeof pixel);
    return pixel;
}

// Equal cairo pixels make equal PNG pixels, so runs are found on cairo's words.
int runAgainst(const uint8_t* row, const uint8_t* reference, int x, int width) {
    int end = x;
    while (end < width && pixelAt(row, end) == pixelAt(reference, end)) {
        ++end;
    }
    return end - x;
}

int runOfPrevious(const uint8_t* row, int x, int width) {
    const uint32_t previous = pixelAt(row, x - 1);
    int end = x;
    while (end < width && pixelAt(row, end) == previous) {
        ++end;
    }
    return end - x;
}

std::vector<uint8_t> writeOurPNG(cairo_surface_t* surface, bool opaque) {
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int channels = opaque ? 3 : 4;
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    const size_t streamRow = rowBytes + 1;  // the filter byte first

    std::vector<uint8_t> zlib;
    zlib.reserve(rowBytes * static_cast<size_t>(height) / 8 + 1024);
    zlib.push_back(0x78);  // deflate, 32 KiB window
    zlib.push_back(0x01);  // no dictionary, check bits
    DeflateWriter deflate(zlib);
    deflate.put(1, 1);  // the last block
    deflate.put(1, 2);  // fixed codes
    Adler32 adler;
    std::vector<uint8_t> row(rowBytes + 1);
    int lastWritten = -1;  // the last row written with its pixels (filter none)
    for (int y = 0; y < height; ++y) {
        const uint8_t* pixels = data + static_cast<ptrdiff_t>(y) * stride;
        const uint8_t* above = y > 0 ? pixels - stride : nullptr;
        if (above != nullptr && std::memcmp(pixels, above, static_cast<size_t>(width) * 4) == 0) {
            // The "up" filter: the difference from the row above, all zeros.
            constexpr uint8_t kUp = 2;
            deflate.literal(kUp);
            deflate.literal(0);
            if (rowBytes - 1 >= kMinMatch) {
                deflate.copy(rowBytes - 1, 1);
            } else {
                for (size_t i = 1; i < rowBytes; ++i) {
                    deflate.literal(0);
                }
            }
            const uint8_t filter = kUp;
            adler.add(&filter, 1);
            adler.addZeros(rowBytes);
            continue;
        }
        convertPNGRow(pixels, width, opaque, row.data());
        deflate.literal(0);
        const uint8_t filter = 0;
        adler.add(&filter, 1);
        adler.add(row.data(), rowBytes);
        // The row above has the pixels of the last one written out in full.
        const size_t upDistance = lastWritten >= 0 ? static_cast<size_t>(y - lastWritten) * streamRow : 0;
        const bool canCopyUp = above != nullptr && lastWritten >= 0 && upDistance <= kMaxDistance;
        int x = 0;
        while (x < width) {
            const int up = canCopyUp ? runAgainst(pixels, above, x, width) : 0;
            const int left = x > 0 ? runOfPrevious(pixels, x, width) : 0;
            if (up == 0 && left == 0) {
                deflate.literals(row.data() + static_cast<ptrdiff_t>(x) * channels,
                                 static_cast<size_t>(channels));
                ++x;
                continue;
            }
            const int run = std::max(up, left);
            deflate.copy(static_cast<size_t>(run) * static_cast<size_t>(channels),
                         up >= left ? static_cast<uint32_t>(upDistance) : static_cast<uint32_t>(channels));
            x += run;
        }
        lastWritten = y;
    }
    deflate.finish();
    appendBigEndian32(zlib, adler.value());

    std::vector<uint8_t> out(std::begin(kPNGSignature), std::end(kPNGSignature));
    out.reserve(zlib.size() + 64);
    uint8_t header[13];
    const auto setBigEndian32 = [](uint8_t* p, uint32_t value) {
        p[0] = static_cast<uint8_t>(value >> 24);
        p[1] = static_cast<uint8_t>(value >> 16);
        p[2] = static_cast<uint8_t>(value >> 8);
        p[3] = static_cast<uint8_t>(value);
    };
    setBigEndian32(header, static_cast<uint32_t>(width));
    setBigEndian32(header + 4, static_cast<uint32_t>(height));
    header[8] = 8;                // bits per channel
    header[9] = opaque ? 2 : 6;   // RGB or RGBA
    header[10] = header[11] = 0;  // deflate, the five filters
    header[12] = 0;               // not interlaced
    appendChunk(out, "IHDR", header, sizeof header);
    appendChunk(out, "IDAT", zlib.data(), zlib.size());
    appendChunk(out, "IEND", nullptr, 0);
    return out;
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
    try {
        return writeOurPNG(surface, isOpaque(surface));
    } catch (const std::bad_alloc&) {
        LXLog("could not encode a PNG: out of memory");
        return {};
    }
}
