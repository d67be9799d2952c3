/*
 * Checks UIImage and ImageCodec end to end. The areas covered are PNG and JPEG decoding, refusal
 * of malformed or oversized data with a log line, and PNG encoding that must read back pixel for
 * pixel. The tests also cover picking scale variants by name and the cairo-based drawing helpers:
 * gradients over a shape, mask drawing, cap insets and resizing. The fixture clears the image
 * cache before and after each test and removes WAYFEL_RESOURCES afterwards, so nothing cached or
 * found by one test carries into another. pixelAt reports straight, not premultiplied, RGBA and
 * gives the default Pixel outside the bitmap. The helpers build checksummed PNG headers and
 * compare pixels within a tolerance.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/uikit/ImageCodec.h"
#include "platform/uikit/UIImage.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WayfelTest.h"

namespace {

using Pixel = UIImage::Pixel;

// Compares channel by channel within a tolerance, for lossy JPEG and for blended colours off by
// rounding; where labels the failure.
void expectNear(const Pixel& actual, const Pixel& expected, int tolerance, const std::string& where) {
    EXPECT_NEAR(actual.red, expected.red, tolerance) << where;
    EXPECT_NEAR(actual.green, expected.green, tolerance) << where;
    EXPECT_NEAR(actual.blue, expected.blue, tolerance) << where;
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance) << where;
}

// Bitwise CRC-32 as PNG stores it after each chunk: start from all ones, shift out one bit at a
// time, XOR in the polynomial whenever the dropped bit was 1, and invert at the end.
uint32_t crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is XORed in without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
    }
    return ~crc;
}

// Writes width bytes of value most significant first, as PNG and JPEG headers store them. For
// example, width 2 and value 8192 write 0x20 then 0x00. The caller must keep at + width within
// bytes.
void putBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
    }
}

class UIImageTest : public WayfelTest {
protected:
    // The cache is cleared first so that images cached by an earlier test cannot answer this
    // test's look-ups.
    void SetUp() override {
        WayfelTest::SetUp();
        UIImage::resetImageCache();
    }
    void TearDown() override {
        // Removing the variable and the cache keeps later tests from finding the folder that
        // useResources made for this one.
        unsetenv("WAYFEL_RESOURCES");
        UIImage::resetImageCache();
        WayfelTest::TearDown();
    }

    static std::vector<uint8_t> readFixture(const std::string& name) {
        const std::string bytes = readBytes(testData() / name);
        // An empty read is flagged here, and the test then carries on with no bytes.
        EXPECT_FALSE(bytes.empty()) << name;
        return {bytes.begin(), bytes.end()};
    }

    // A resources folder of our own holding images/<file> for each file given, as flat colours.
    void useResources(const std::vector<std::pair<std::string, int>>& filesAndPixelSides) {
        // Each file holds a red square of the given side in pixels. The file name's suffix decides
        // the scale, and the pixel side divided by that scale gives the point size.
        const std::filesystem::path images = dataDir() / "resources" / "images";
        std::filesystem::create_directories(images);
        for (const auto& [file, side] : filesAndPixelSides) {
            const auto image = UIImage::imageWithColor(UIColor::redColor(), {double(side), double(side)});
            const std::vector<uint8_t> png = image->pngData();
            std::ofstream(images / file, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        // Overwrites any earlier value; TearDown removes it.
        setenv("WAYFEL_RESOURCES", (dataDir() / "resources").c_str(), 1);
    }
};

TEST_F(UIImageTest, DecodesPNGWithAlpha) {
    const auto image = UIImage::imageWithData(readFixture("quadrants.png"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), CGSizeMake(4, 4));
    // Straight alpha: the half-transparent blue reads back as 255 blue at alpha 128, not
    // premultiplied.
    EXPECT_EQ(image->pixelAt(0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(image->pixelAt(3, 1), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(image->pixelAt(1, 3), (Pixel{0, 0, 255, 128}));
    EXPECT_EQ(image->pixelAt(3, 3), (Pixel{0, 0, 0, 0}));
    // Coordinates past either edge of the 4 × 4 bitmap give the default Pixel.
    EXPECT_EQ(image->pixelAt(4, 0), (Pixel{}));
    EXPECT_EQ(image->pixelAt(-1, 0), (Pixel{}));

    // The scale makes points of pixels; pngData reads back the same pixels.
    const auto retina = UIImage::imageWithData(image->pngData(), 2);
    ASSERT_NE(retina, nullptr);
    // 4 pixels at scale 2 are 2 points, while pixelAt still addresses pixels, so (1, 3) is the
    // same pixel as before.
    EXPECT_EQ(retina->size(), CGSizeMake(2, 2));
    EXPECT_EQ(retina->scale(), 2);
    EXPECT_EQ(retina->pixelAt(1, 3), (Pixel{0, 0, 255, 128}));

    // A PNG without alpha arrives opaque.
    const auto opaque = UIImage::imageWithData(readFixture("opaque_rgb.png"));
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(opaque->size(), CGSizeMake(3, 2));
    EXPECT_EQ(opaque->pixelAt(2, 0), (Pixel{10, 20, 30, 255}));
    EXPECT_EQ(opaque->pixelAt(0, 1), (Pixel{200, 100, 50, 255}));
}

// Snapshots are encoded by our own fast writer: what it writes must read back as what cairo's
// own writer would have written, for every alpha and colour, opaque or not.
TEST_F(UIImageTest, EncodedPNGReadsBackAsCairosOwnWriterWouldHaveIt) {
    // In ARGB32, alpha takes every value from 0 to 255 along x; in RGB24 it stays 255. Each colour
    // channel is a fraction of alpha, so the data is premultiplied by construction.
    auto fill = [](cairo_format_t format) {
        CairoSurface surface(cairo_image_surface_create(format, 256, 3), cairo_surface_destroy);
        uint8_t* data = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        for (int y = 0; y < 3; ++y) {
            for (uint32_t x = 0; x < 256; ++x) {
                // Premultiplied: no colour exceeds its alpha.
                const uint32_t alpha = format == CAIRO_FORMAT_RGB24 ? 255 : x;
                // Example: x 200 in row 0 gives alpha 200, red 200 / 3 = 66, green 1400 / 11 = 127
                // and blue 200.
                const uint32_t pixel = (alpha << 24) | ((alpha * (y + 1) / 3) << 16) |
                                       ((alpha * 7 / 11) << 8) | (alpha / (y + 1));
                // The pixel is stored as one native-endian 32-bit word, the layout of cairo's
                // image formats.
                std::memcpy(data + y * stride + 4 * x, &pixel, sizeof pixel);
            }
        }
        // Tells cairo its data was written directly, before anything reads the surface.
        cairo_surface_mark_dirty(surface.get());
        return surface;
    };
    // Gathers cairo's own PNG output in memory; the closure pointer is the output vector.
    auto cairoWriter = [](cairo_surface_t* surface) {
        std::vector<uint8_t> out;
        cairo_surface_write_to_png_stream(
            surface,
            [](void* closure, const unsigned char* bytes, unsigned int length) {
                auto* vector = static_cast<std::vector<uint8_t>*>(closure);
                vector->insert(vector->end(), bytes, bytes + length);
                return CAIRO_STATUS_SUCCESS;
            },
            &out);
        return out;
    };
    for (cairo_format_t format : {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24}) {
        SCOPED_TRACE(format);
        const CairoSurface surface = fill(format);
        const std::vector<uint8_t> ours = ImageCodec::encodePNG(surface.get());
        ASSERT_FALSE(ours.empty());
        std::string error;
        // Both encodings pass through the same decoder, so the test compares decoded pixels, not
        // PNG bytes.
        const CairoSurface read = ImageCodec::decodePNG(ours, &error);
        const CairoSurface expected = ImageCodec::decodePNG(cairoWriter(surface.get()), &error);
        ASSERT_TRUE(read && expected) << error;
        const int stride = cairo_image_surface_get_stride(read.get());
        ASSERT_EQ(stride, cairo_image_surface_get_stride(expected.get()));
        // All 3 rows are compared in full, stride padding included.
        EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(read.get()),
                              cairo_image_surface_get_data(expected.get()), static_cast<size_t>(stride) * 3),
                  0);
    }
}

// Screens repeat rows and pixels: the writer copies them instead of writing
// them again. Every kind of copy must read back as the same pixels, at widths
// where a row is shorter than a copy can be and where the row above is
// further back than a copy can reach.
TEST_F(UIImageTest, EncodedPNGKeepsRepeatedRowsAndRuns) {
    struct Case {
        int width;
        int height;
    };
    // Widths 1 and 2 make rows shorter than a copy. 300 × 40 has many repeated bands. At 8192
    // pixels, each row's pixels take 32768 bytes.
    for (const Case c : {Case{1, 4}, Case{2, 3}, Case{300, 40}, Case{8192, 3}}) {
        for (cairo_format_t format : {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24}) {
            SCOPED_TRACE(fmt::format("{}x{} format {}", c.width, c.height, static_cast<int>(format)));
            CairoSurface surface(cairo_image_surface_create(format, c.width, c.height),
                                 cairo_surface_destroy);
            uint8_t* data = cairo_image_surface_get_data(surface.get());
            const int stride = cairo_image_surface_get_stride(surface.get());
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    // Bands of rows repeat; across a row, runs of one colour
                    // (longer than a copy can be) and pixels that match the row above.
                    const uint32_t band = static_cast<uint32_t>(y / 3);
                    // Below x 100, runs are 7 pixels long. From 100 to 200, x / 90 is 1 up to 179
                    // and 2 after that. Past 200, odd pixels drop to 0, so single pixels
                    // alternate.
                    const uint32_t run =
                        static_cast<uint32_t>(x < 100 ? x / 7 : (x > 200 && x % 2 ? 0 : x / 90));
                    // Alpha switches between 128 and 255 whenever band + run changes parity, so
                    // neighbouring bands and runs also differ in alpha.
                    const uint32_t alpha =
                        format == CAIRO_FORMAT_RGB24 ? 255 : 128 + ((band + run) % 2) * 127;
                    // The channels are again fractions of alpha, which keeps the pixels
                    // premultiplied.
                    const uint32_t pixel = (alpha << 24) | ((alpha * (band % 5) / 4) << 16) |
                                           ((alpha * (run % 9) / 8) << 8) | (alpha / 2);
                    std::memcpy(data + y * stride + 4 * x, &pixel, sizeof pixel);
                }
            }
            cairo_surface_mark_dirty(surface.get());
            const std::vector<uint8_t> ours = ImageCodec::encodePNG(surface.get());
            std::string error;
            const CairoSurface read = ImageCodec::decodePNG(ours, &error);
            ASSERT_TRUE(read) << error;
            const int readStride = cairo_image_surface_get_stride(read.get());
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    uint32_t expected;
                    uint32_t actual;
                    std::memcpy(&expected, data + y * stride + 4 * x, sizeof expected);
                    std::memcpy(&actual, cairo_image_surface_get_data(read.get()) + y * readStride + 4 * x,
                                sizeof actual);
                    if (format == CAIRO_FORMAT_RGB24) {
                        expected |= 0xff000000u;
                    }
                    // ASSERT ends the whole test at the first pixel that differs, instead of
                    // reporting thousands of them.
                    ASSERT_EQ(actual, expected) << "at " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(UIImageTest, DecodesJPEG) {
    const std::vector<uint8_t> bytes = readFixture("halves.jpg");
    // The format is recognised from the bytes alone.
    EXPECT_EQ(ImageCodec::formatOfData(bytes), ImageCodec::Format::JPEG);
    const auto image = UIImage::imageWithData(bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), CGSizeMake(16, 8));
    // JPEG is lossy, so each half's colour is checked within 8 per channel.
    expectNear(image->pixelAt(3, 4), {200, 30, 30, 255}, 8, "left half");
    expectNear(image->pixelAt(12, 4), {30, 30, 200, 255}, 8, "right half");
}

TEST_F(UIImageTest, MalformedDataGivesNoImage) {
    const std::vector<uint8_t> png = readFixture("quadrants.png");
    const std::vector<uint8_t> jpeg = readFixture("halves.jpg");

    std::vector<uint8_t> random(600);
    // A fixed-seed linear congruential generator gives the same 600 bytes on every run.
    uint32_t state = 12345;
    for (uint8_t& byte : random) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    // A valid header (checksum and all) that declares another size.
    const auto pngOfSize = [&png](uint32_t width, uint32_t height) {
        // The PNG signature is 8 bytes, followed by the header chunk. Its length sits at 8, its
        // type at 12, the width at 16 and the height at 20, then five one-byte fields. The CRC at
        // 29 covers the 17 bytes of type and data.
        std::vector<uint8_t> bytes = png;
        putBigEndian(bytes, 16, width, 4);
        putBigEndian(bytes, 20, height, 4);
        putBigEndian(bytes, 29, crc32(bytes.data() + 12, 17), 4);
        return bytes;
    };
    // The same for a JPEG frame header.
    const auto jpegOfSize = [&jpeg](uint32_t width, uint32_t height) {
        std::vector<uint8_t> bytes = jpeg;
        // Finds the first 0xFF 0xC0 frame marker, which is followed by a two-byte length and a
        // precision byte, so the height is at +5 and the width at +7. The loop bound keeps both
        // writes inside the data. With no marker, the bytes come back unchanged.
        for (size_t i = 0; i + 8 < bytes.size(); ++i) {
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
                putBigEndian(bytes, i + 5, height, 2);
                putBigEndian(bytes, i + 7, width, 2);
                break;
            }
        }
        return bytes;
    };
    const std::vector<uint8_t> hugePNG = pngOfSize(100000, 100000);
    const std::vector<uint8_t> hugeJPEG = jpegOfSize(60000, 60000);
    std::vector<uint8_t> justOverLimit = png;
    // Only the width changes, to one past the largest side allowed. The CRC is recomputed so that
    // the header itself is well formed.
    putBigEndian(justOverLimit, 16, UIGraphics::kMaxPixelDimension + 1, 4);
    putBigEndian(justOverLimit, 29, crc32(justOverLimit.data() + 12, 17), 4);

    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const auto prefix = [](const std::vector<uint8_t>& bytes, size_t size) {
        // Callers pass sizes no larger than bytes.size().
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size));
    };
    // Each reason is text the log must contain. An 8192 × 8192 bitmap at 4 bytes per pixel is
    // 268435456 bytes. 4097 × 4096 passes on each side but has one column more than 4096 × 4096.
    const Case cases[] = {
        {"empty", {}, "no image data"},
        {"random bytes", random, "neither PNG nor JPEG"},
        {"PNG signature only", prefix(png, 8), "not a PNG"},
        {"truncated PNG", prefix(png, png.size() / 2), "broken PNG"},
        {"truncated JPEG", prefix(jpeg, jpeg.size() * 3 / 4), "Premature end of JPEG file"},
        {"JPEG start of image only", {0xFF, 0xD8, 0xFF}, "broken JPEG"},
        {"PNG declaring a huge size", hugePNG, "too large"},
        {"PNG one pixel wider than allowed", justOverLimit, "too large"},
        {"JPEG declaring a huge size", hugeJPEG, "too large"},
        // Each side allowed, but a bitmap of 256 MiB from a few bytes: refused before it is made.
        {"PNG of 8192 x 8192", pngOfSize(8192, 8192), "too large"},
        {"JPEG of 8192 x 8192", jpegOfSize(8192, 8192), "too large"},
        {"PNG a column wider than the pixels allowed", pngOfSize(4097, 4096), "too large"},
    };
    for (const Case& c : cases) {
        // The log is cleared for each case, so each check sees only that case's lines.
        Log::clear();
        EXPECT_EQ(UIImage::imageWithData(c.bytes), nullptr) << c.label;
        EXPECT_TRUE(Log::contains("could not read image data")) << c.label;
        EXPECT_TRUE(Log::contains(c.reason))
            << c.label << ": " << (Log::lines().empty() ? "" : Log::lines().back());
    }
}

TEST_F(UIImageTest, ImageNamedPicksTheScreenScale) {
    // dot and hi come out 2 points wide at their own scales, and plain is 5 pixels at scale 1, so
    // 5 points.
    useResources({{"dot.png", 2}, {"dot@2x.png", 4}, {"dot@3x.png", 6}, {"hi@3x.png", 6}, {"plain.png", 5}});
    struct Case {
        double screenScale;
        std::string name;
        double expectedScale;
    };
    // With no file for the screen's scale, a larger scale or the plain file is taken; hi at screen
    // scale 1 still gives scale 3.
    const Case cases[] = {
        {1, "dot", 1},     {2, "dot", 2},
        {3, "dot", 3},     {2, "hi", 3},     // only a larger scale: used, still 2 x 2 points
        {1, "hi", 3},      {3, "plain", 1},  // only the plain file
        {2, "dot.png", 2},                   // an extension is taken as given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " at " + std::to_string(c.screenScale));
        changeDevice([&](DeviceProfile& device) { device.scale = c.screenScale; });
        const auto image = UIImage::imageNamed(c.name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->scale(), c.expectedScale);
        EXPECT_EQ(image->size(), c.name == "plain" ? CGSizeMake(5, 5) : CGSizeMake(2, 2));
        // Pointer equality: the second look-up returns the very same image object.
        EXPECT_EQ(UIImage::imageNamed(c.name), image);  // cached
        // Dumps name an image by what it was asked for, whatever copy of it is shown.
        EXPECT_EQ(image->name(), c.name);
        EXPECT_EQ(image->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate)->name(), c.name);
        EXPECT_EQ(image->resizedImage({1, 1}, false)->name(), c.name);
        EXPECT_EQ(image->imageByDrawingGradientOverShape(UIColor::redColor(), UIColor::blueColor())->name(),
                  c.name);
    }

    Log::clear();
    // Two misses of one name must log it only once.
    EXPECT_EQ(UIImage::imageNamed("absent"), nullptr);
    EXPECT_EQ(UIImage::imageNamed("absent"), nullptr);
    const std::vector<std::string> lines = Log::lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("absent") != line.npos; }),
              1);
    // Kept for the test to fail on; a look-up that may miss keeps nothing.
    EXPECT_EQ(UIImage::imageNamedIfPresent("not_here_either"), nullptr);
    // Only names looked up through imageNamed are recorded as missing.
    EXPECT_EQ(UIImage::missingImageNames(), std::vector<std::string>{"absent"});
    UIImage::forgetMissingImageNames();  // missed on purpose
}

TEST_F(UIImageTest, BundledIconsAreWhiteShapesOf22Points) {
    // Each bundled icon must load at every screen scale, at that scale, and measure 22 × 22
    // points.
    for (const char* name : {"directions_arrow", "location_arrow", "traffic", "layers", "bookmark", "search",
                             "close", "pin", "star", "alarm", "record", "streetview_figure"}) {
        for (double scale : {1.0, 2.0, 3.0}) {
            changeDevice([&](DeviceProfile& device) { device.scale = scale; });
            const auto icon = UIImage::imageNamed(name);
            ASSERT_NE(icon, nullptr) << name;
            EXPECT_EQ(icon->scale(), scale) << name;
            EXPECT_EQ(icon->size(), CGSizeMake(22, 22)) << name;
            // Corners are background; the middle column holds some of the shape.
            EXPECT_EQ(icon->pixelAt(0, 0).alpha, 0) << name;
            bool drawn = false;
            // Scans the middle pixel column from the top until it finds one fully opaque white
            // pixel.
            for (int y = 0; y < icon->pixelHeight() && !drawn; ++y) {
                const Pixel pixel = icon->pixelAt(icon->pixelWidth() / 2, y);
                drawn = pixel.alpha == 255 && pixel == (Pixel{255, 255, 255, 255});
            }
            EXPECT_TRUE(drawn) << name;
        }
    }
}

TEST_F(UIImageTest, GradientFollowsTheShapeFromTopToBottom) {
    // Opaque on the left, transparent on the right, half transparent in a middle column.
    const auto shape = UIImage::imageWithSize({8, 40}, 1, [](cairo_t* cr) {
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_rectangle(cr, 0, 0, 3, 40);
        cairo_fill(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
        cairo_rectangle(cr, 3, 0, 1, 40);
        cairo_fill(cr);
    });
    ASSERT_NE(shape, nullptr);
    // The gradient runs from red on the top row to blue on the bottom row, and it is painted only
    // where the shape has alpha.
    const auto tinted = shape->imageByDrawingGradientOverShape(UIColor::redColor(), UIColor::blueColor());
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->size(), shape->size());
    EXPECT_EQ(tinted->scale(), shape->scale());
    expectNear(tinted->pixelAt(1, 0), {255, 0, 0, 255}, 8, "top row");
    expectNear(tinted->pixelAt(1, 39), {0, 0, 255, 255}, 8, "bottom row");
    // Halfway down, the mix is about 128 red and 128 blue.
    expectNear(tinted->pixelAt(1, 20), {128, 0, 128, 255}, 8, "middle");
    for (int y : {0, 20, 39}) {
        // The transparent columns stay the default Pixel, and the half-transparent column stays
        // partly transparent on every row checked.
        for (int x = 4; x < 8; ++x) {
            EXPECT_EQ(tinted->pixelAt(x, y), (Pixel{}));
        }
        EXPECT_GT(tinted->pixelAt(3, y).alpha, 0);
        EXPECT_LT(tinted->pixelAt(3, y).alpha, 255);
    }

    // One colour for both ends: the shape in that one colour.
    const auto flat =
        shape->imageByDrawingGradientOverShape(UIColor::colorWithWhite(0.45), UIColor::colorWithWhite(0.45));
    for (int y : {0, 39}) {
        // 0.45 × 255 = 114.75, so 115 within 1.
        expectNear(flat->pixelAt(0, y), {115, 115, 115, 255}, 1, "flat");
    }
}

TEST_F(UIImageTest, TemplateDrawingPaintsThroughAlpha) {
    const auto image = UIImage::imageWithData(readFixture("quadrants.png"));
    ASSERT_NE(image, nullptr);
    const auto painted = UIImage::imageWithSize({4, 4}, 1, [&](cairo_t* cr) {
        // Drawing as a mask paints the given colour wherever the image has alpha, taking its alpha
        // and ignoring its colours.
        image->drawAsMaskInRect(cr, {{0, 0}, {4, 4}}, UIColor::whiteColor());
    });
    EXPECT_EQ(painted->pixelAt(0, 0), (Pixel{255, 255, 255, 255}));
    // The blue quadrant at alpha 128 becomes white at alpha 128, and the transparent one stays
    // empty.
    EXPECT_EQ(painted->pixelAt(0, 3), (Pixel{255, 255, 255, 128}));
    EXPECT_EQ(painted->pixelAt(3, 3), (Pixel{}));

    const auto asTemplate = image->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(asTemplate->renderingMode(), UIImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(image->renderingMode(), UIImageRenderingMode::Automatic);
    // A new rendering mode gives a copy: the original keeps Automatic, and the pixels are
    // unchanged.
    EXPECT_EQ(asTemplate->pixelAt(0, 0), image->pixelAt(0, 0));
}

TEST_F(UIImageTest, CapInsetsStretchOnlyTheMiddle) {
    // 3 x 3 pixels: red corners, green edges, a blue centre.
    const auto tile = UIImage::imageWithSize({3, 3}, 1, [](cairo_t* cr) {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                // edges counts how many of x and y equal the middle index. That gives 0 for
                // corners (red), 1 for edges (green) and 2 for the centre (blue). The bools
                // convert to colour values of 0 or 1.
                const int edges = (x == 1) + (y == 1);
                cairo_set_source_rgb(cr, edges == 0, edges == 1, edges == 2);
                cairo_rectangle(cr, x, y, 1, 1);
                cairo_fill(cr);
            }
        }
    });
    const auto resizable = tile->resizableImageWithCapInsets(UIEdgeInsetsMake(1, 1, 1, 1));
    EXPECT_EQ(resizable->capInsets(), UIEdgeInsetsMake(1, 1, 1, 1));
    const auto drawn = UIImage::imageWithSize({9, 9}, 1, [&](cairo_t* cr) {
        // Insets of 1 keep the one-pixel border. The single centre pixel stretches over the 7 × 7
        // middle of the 9 × 9 result.
        resizable->drawInRect(cr, {{0, 0}, {9, 9}});
    });
    const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    EXPECT_EQ(drawn->pixelAt(0, 0), red);
    EXPECT_EQ(drawn->pixelAt(8, 8), red);
    EXPECT_EQ(drawn->pixelAt(8, 0), red);
    // Edge pixels stretch along their edge only, so the top edge is green and the pixel just
    // inside it is centre blue.
    EXPECT_EQ(drawn->pixelAt(4, 0), green);
    EXPECT_EQ(drawn->pixelAt(0, 4), green);
    EXPECT_EQ(drawn->pixelAt(1, 4), blue);
    EXPECT_EQ(drawn->pixelAt(4, 4), blue);
    EXPECT_EQ(drawn->pixelAt(7, 7), blue);
}

TEST_F(UIImageTest, ResizeKeepsAspectWhenAsked) {
    const auto wide = UIImage::imageWithColor(UIColor::redColor(), {20, 10}, 2);
    ASSERT_NE(wide, nullptr);
    // 20 points at scale 2 are 40 pixels.
    EXPECT_EQ(wide->pixelWidth(), 40);

    // Fitting 2:1 inside 10 × 10 gives 10 × 5 points at the same scale 2, which is 20 × 10 pixels,
    // so (10, 5) lies inside.
    const auto fitted = wide->resizedImage({10, 10}, true);
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(fitted->size(), CGSizeMake(10, 5));
    EXPECT_EQ(fitted->scale(), 2);
    EXPECT_EQ(fitted->pixelAt(10, 5), (Pixel{255, 0, 0, 255}));

    // Here the width limits: 22 wide means 11 high, well under 28.
    const auto tall = wide->resizedImage({22, 28}, true);
    EXPECT_EQ(tall->size(), CGSizeMake(22, 11));

    // Without keeping the aspect ratio, the image fills 10 × 10 points, which is 20 × 20 pixels,
    // and (19, 19) is its last pixel.
    const auto stretched = wide->resizedImage({10, 10}, false);
    EXPECT_EQ(stretched->size(), CGSizeMake(10, 10));
    EXPECT_EQ(stretched->pixelAt(19, 19), (Pixel{255, 0, 0, 255}));

    // A zero side gives no image.
    EXPECT_EQ(wide->resizedImage({0, 10}, true), nullptr);
}

TEST_F(UIImageTest, BitmapsHaveSensibleBounds) {
    const auto dot = UIImage::imageWithColor(UIColor::colorWithRGBA(0, 0.5, 1, 1));
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->size(), CGSizeMake(1, 1));
    // 0.5 × 255 = 127.5, which becomes 128.
    EXPECT_EQ(dot->pixelAt(0, 0), (Pixel{0, 128, 255, 255}));
    // 22 points at scale 2 are 44 pixels, never 45 for floating point's sake.
    EXPECT_EQ(UIImage::imageWithSize({22, 22}, 2, nullptr)->pixelWidth(), 44);
    // Zero, NaN and oversized sides give no bitmap; 5000 points at scale 2 would be 10000 pixels
    // wide.
    EXPECT_EQ(UIImage::imageWithSize({0, 10}, 2, nullptr), nullptr);
    EXPECT_EQ(UIImage::imageWithSize({5000, 10}, 2, nullptr), nullptr);
    EXPECT_EQ(UIImage::imageWithSize({std::nan(""), 10}, 2, nullptr), nullptr);
}

}  // namespace
