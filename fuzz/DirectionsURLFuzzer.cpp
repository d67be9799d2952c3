// Feeds arbitrary text as the URL the app is opened with. Checks what must
// hold for any input: nothing throws or crashes, only a directions request
// URL gives a request, and a request's coordinates are real places.

#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/mapkit/MKDirectionsRequest.h"

namespace {

void checkItem(const MKMapItem& item) {
    if (item.isCurrentLocation) {
        return;
    }
    const CLLocationCoordinate2D& c = item.placemark.coordinate;
    check(std::isfinite(c.latitude) && std::isfinite(c.longitude), "coordinates are finite");
    check(std::fabs(c.latitude) <= 90 && std::fabs(c.longitude) <= 180, "coordinates are on the globe");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string_view url(reinterpret_cast<const char*>(data), size);
    bool isRequestURL = MKDirectionsRequest::isDirectionsRequestURL(url);
    std::optional<MKDirectionsRequest> request = MKDirectionsRequest::fromURL(url);
    if (request) {
        check(isRequestURL, "only a directions request URL gives a request");
        checkItem(request->source());
        checkItem(request->destination());
    }
    return 0;
}
