// Feeds arbitrary bytes to the GPX reader (the host's gpx command plays
// files from anywhere) and, when a track comes out, turns it into fixes,
// checking what must hold for any input: a refused file says why, a track
// has at least one point and no more than the limit, every point lies on
// the globe, offsets never go backwards in a file without times, and every
// fix is finite.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/location/GPXTrack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string error;
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    std::optional<GPXTrack> track = GPXTrack::parse(xml, &error);
    if (!track) {
        check(!error.empty(), "a refusal says why");
        return 0;
    }
    check(!track->points().empty(), "a track has points");
    check(track->points().size() <= GPXTrack::kMaximumPoints, "the point limit is kept");
    bool timed = true;
    for (const GPXTrack::Point& point : track->points()) {
        check(std::isfinite(point.latitude) && std::fabs(point.latitude) <= 90, "latitude on the globe");
        check(std::isfinite(point.longitude) && std::fabs(point.longitude) <= 180, "longitude on the globe");
        check(!point.elevation || std::isfinite(*point.elevation), "elevation finite");
        check(!point.time || std::isfinite(*point.time), "time finite");
        timed = timed && point.time.has_value();
    }
    const std::vector<double> offsets = track->offsets();
    check(offsets.size() == track->points().size(), "one offset per point");
    for (size_t i = 0; i < offsets.size(); ++i) {
        check(std::isfinite(offsets[i]), "offsets finite");
        if (!timed && i > 0) {
            check(offsets[i] > offsets[i - 1], "untimed points one after another");
        }
    }
    for (const CLLocation& fix : track->locations(1e9, 5, 5)) {
        check(std::isfinite(fix.coordinate().latitude) && std::isfinite(fix.coordinate().longitude),
              "fix position finite");
        check(std::isfinite(fix.timestamp()), "fix time finite");
        check(std::isfinite(fix.speed()) && std::isfinite(fix.course()), "fix speed and course finite");
    }
    return 0;
}
