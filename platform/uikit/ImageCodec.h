#pragma once
// Decoding PNG and JPEG bytes into bitmaps and encoding bitmaps as PNG.
// Bytes come from the network and from files, so anything malformed,
// truncated, larger than UIGraphics::kMaxPixelDimension on a side or of more
// than kMaxDecodedPixels gives nullptr and an error text, never a crash. The
// size is read from the header, before any bitmap is made: a few hundred
// bytes of compressed data may name a bitmap of hundreds of megabytes.
// Any thread.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/uikit/UIGraphics.h"

class ImageCodec {
public:
    enum class Format { Unknown, PNG, JPEG };

    // At most a 64 MiB bitmap: more than a phone camera's photo, several
    // times any picture the app is sent or shows.
    static constexpr uint64_t kMaxDecodedPixels = 4096 * 4096;

    static Format formatOfData(std::span<const uint8_t> bytes);

    // The pixel size a PNG's header gives, read without decoding; false when
    // the bytes do not start as a PNG or name a size decodePNG() refuses.
    static bool sizeOfPNG(std::span<const uint8_t> bytes, int* width, int* height);

    // An ARGB32 bitmap of the PNG or JPEG in `bytes`.
    static CairoSurface decode(std::span<const uint8_t> bytes, std::string* error);
    static CairoSurface decodePNG(std::span<const uint8_t> bytes, std::string* error);
    static CairoSurface decodeJPEG(std::span<const uint8_t> bytes, std::string* error);

    // Empty when it cannot be written. Written for speed (repeated rows and
    // pixels copied, the fixed deflate codes): snapshots are taken far more
    // often than read.
    static std::vector<uint8_t> encodePNG(cairo_surface_t* surface);
};
