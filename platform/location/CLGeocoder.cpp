#include "platform/location/CLGeocoder.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/dispatch/RunLoop.h"
#include "platform/files/FileSystem.h"
#include "platform/foundation/NSBundle.h"
#include "platform/json/JSONNesting.h"
#include "platform/json/JSONText.h"
#include "platform/log/Log.h"

namespace {

std::vector<CLPlacemark> readPlaces(const std::filesystem::path& path) {
    std::vector<CLPlacemark> places;
    std::string bytes;
    FileStatus read = FileSystem::current().readFile(path, &bytes);
    if (!read) {
        LXLog("no geocoder places at {} ({})", path.string(), read.message());
        return places;
    }
    nlohmann::json list = parseBoundedJSON(bytes);
    if (!list.is_array()) {
        LXLog("geocoder places at {} are not a JSON array", path.string());
        return places;
    }
    for (const auto& entry : list) {
        if (!entry.is_object() || !entry.value("name", nlohmann::json()).is_string() ||
            !entry.value("latitude", nlohmann::json()).is_number() ||
            !entry.value("longitude", nlohmann::json()).is_number()) {
            LXLog("skipping a geocoder place without name, latitude and longitude: {}", jsonText(entry));
            continue;
        }
        CLPlacemark place;
        place.name = entry["name"].get<std::string>();
        place.locality = entry.value("locality", std::string());
        place.coordinate = {entry["latitude"].get<double>(), entry["longitude"].get<double>()};
        places.push_back(std::move(place));
    }
    return places;
}

// Read once per resources folder (tests may point WAYFEL_RESOURCES elsewhere).
const std::vector<CLPlacemark>& places() {
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::vector<CLPlacemark>> byFolder;
    std::filesystem::path root = NSBundle::mainBundle().resourcePath();
    std::lock_guard lock(mutex);
    auto found = byFolder.find(root);
    if (found == byFolder.end()) {
        found = byFolder.emplace(root, readPlaces(root / "geocoder" / "places.json")).first;
    }
    return found->second;
}

}  // namespace

std::vector<CLPlacemark> CLGeocoder::placemarksNear(const CLLocation& location) {
    const CLPlacemark* nearest = nullptr;
    double nearestDistance = kSearchRadius;
    for (const CLPlacemark& place : places()) {
        double distance =
            location.distanceFromLocation(CLLocation(place.coordinate.latitude, place.coordinate.longitude));
        if (distance <= nearestDistance) {
            nearest = &place;
            nearestDistance = distance;
        }
    }
    if (!nearest) {
        return {};
    }
    return {*nearest};
}

NSError CLGeocoder::noResultError() {
    NSError error;
    error.domain = kCLErrorDomain;
    error.code = kCLErrorNetwork;
    error.localizedDescription = "The operation couldn\u2019t be completed. (kCLErrorDomain error 2.)";
    return error;
}

void CLGeocoder::reverseGeocodeLocation(const CLLocation& location,
                                        CLGeocodeCompletionHandler completionHandler) {
    RunLoop::main().postAfter(kAnswerDelay, [location, completionHandler = std::move(completionHandler)] {
        std::vector<CLPlacemark> found = placemarksNear(location);
        if (!completionHandler) {
            return;
        }
        if (found.empty()) {
            completionHandler({}, noResultError());
        } else {
            completionHandler(found, std::nullopt);
        }
    });
}
