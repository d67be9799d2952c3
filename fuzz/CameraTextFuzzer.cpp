// Feeds arbitrary text as the map screen's saved camera from user defaults.
// Checks what must hold for any input: nothing throws or crashes, a camera
// read is finite, and written back it reads again.

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "map/LXMapView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<MapCameraPosition> camera = LXMapView::cameraRepresentationOfString(text);
    if (!camera) {
        return 0;
    }
    check(std::isfinite(camera->target.latitude) && std::isfinite(camera->target.longitude) &&
              std::isfinite(camera->zoom) && std::isfinite(camera->bearing) &&
              std::isfinite(camera->viewingAngle),
          "a saved camera is finite");
    std::string written = LXMapView::stringRepresentationOfCameraPosition(*camera);
    check(LXMapView::cameraRepresentationOfString(written).has_value(), "a camera written back reads again");
    return 0;
}
