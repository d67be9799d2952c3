// Feeds arbitrary bytes to the coordinate and bounds text readers, writes the
// results back and checks what must hold for any input: reading never gives
// a non-finite number, a written text reads back to the same text (or the same
// bounds, up to the rounding of six decimals and single precision), and URL
// signing and base64 never break on junk.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/web/NSString_LX_CoordinateBounds.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "fuzz/FuzzCheck.h"
#include "platform/crypto/Crypto.h"

namespace {

// The vendor's published example signing key: any valid key will do here.
constexpr std::string_view kSecret = "vNIXE0xscrmjlyV-12Nj_BvUPaw=";
// Six decimals plus single precision near 180 degrees lose at most ~8e-6.
constexpr double kTolerance = 2e-5;

double angleBetween(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

double eastwardSpan(const CoordinateBounds& b) {
    double span = b.northEast().longitude - b.southWest().longitude;
    return span < 0 ? span + 360 : span;
}

// Rounding may tip a box exactly 180 degrees wide over to its other side, so
// there the corners' longitudes may come back swapped.
bool nearlySame(const CoordinateBounds& a, const CoordinateBounds& b) {
    if (std::fabs(a.southWest().latitude - b.southWest().latitude) > kTolerance ||
        std::fabs(a.northEast().latitude - b.northEast().latitude) > kTolerance) {
        return false;
    }
    if (angleBetween(a.southWest().longitude, b.southWest().longitude) <= kTolerance &&
        angleBetween(a.northEast().longitude, b.northEast().longitude) <= kTolerance) {
        return true;
    }
    return std::fabs(eastwardSpan(a) - 180) <= kTolerance &&
           angleBetween(a.southWest().longitude, b.northEast().longitude) <= kTolerance &&
           angleBetween(a.northEast().longitude, b.southWest().longitude) <= kTolerance;
}

void checkCoordinates(std::string_view text) {
    CLLocationCoordinate2D c = coordinateValue(text);
    check(std::isfinite(c.latitude) && std::isfinite(c.longitude), "coordinate reads finite");
    std::string written = stringWithCLLocationCoordinate(c);
    check(stringWithCLLocationCoordinate(coordinateValue(written)) == written, "coordinate text round trip");

    // Coordinates of any size also make absurd image sizes; they must be clamped, never undefined.
    std::string url = streetViewURLStringWithSize(CGSizeMake(c.latitude, c.longitude), c, "KEY", kSecret);
    check(url.find("/maps/api/streetview?location=" + written + "&size=") != std::string::npos,
          "image URL carries the coordinate text");
}

void checkBounds(std::string_view text) {
    CoordinateBounds bounds = coordinateBoundsValue(text);
    check(bounds.isValid(), "bounds read valid");
    CLLocationCoordinate2D sw = bounds.southWest();
    CLLocationCoordinate2D ne = bounds.northEast();
    check(CLLocationCoordinate2DIsValid(sw) && CLLocationCoordinate2DIsValid(ne), "corners in range");
    check(sw.latitude <= ne.latitude, "south below north");
    check(eastwardSpan(bounds) <= 180, "the narrower box is taken");
    check(bounds.containsCoordinate(sw) && bounds.containsCoordinate(ne), "bounds hold their corners");
    check(nearlySame(bounds, coordinateBoundsValue(stringWithCoordinateBounds(bounds))),
          "bounds text round trip");
}

void checkSigningAndBase64(std::string_view text) {
    std::string signature =
        signURLPathAndQuery(text.substr(0, text.size() / 2), text.substr(text.size() / 2));
    check(signature.empty() || signature.size() == 28, "a signature is 20 bytes in base64");
    if (auto bytes = base64Decode(text)) {
        std::string encoded = base64Encode(*bytes);
        check(encoded.size() == text.size(), "decoded base64 encodes to the same length");
        check(base64Decode(encoded) == bytes, "base64 round trip");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    checkCoordinates(text);
    checkBounds(text);
    checkSigningAndBase64(text);
    return 0;
}
