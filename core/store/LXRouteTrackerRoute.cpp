#include "core/store/LXRouteTrackerRoute.h"

#include <algorithm>

#include "core/store/LXRouteTrackerLocation.h"

namespace {
constexpr const char* kLocations = "locations";
}

NSEntityDescription LXRouteTrackerRoute::entityDescription() {
    NSEntityDescription entity;
    entity.name = kEntityName;
    entity.attributes = {
        {"summary", NSAttributeType::String, std::string()},
        // The map screen finds its route again by this.
        {"timestamp", NSAttributeType::Date, 0.0, true},
    };
    entity.relationships = {
        {kLocations, LXRouteTrackerLocation::kEntityName, "route", true, NSDeleteRule::Cascade},
    };
    entity.factory = [](const NSEntityDescription& description) {
        return std::make_shared<LXRouteTrackerRoute>(description);
    };
    return entity;
}

std::string LXRouteTrackerRoute::summary() const {
    return stringForKey("summary");
}
void LXRouteTrackerRoute::setSummary(const std::string& summary) {
    setValue(summary, "summary");
}
double LXRouteTrackerRoute::timestamp() const {
    return doubleForKey("timestamp");
}
void LXRouteTrackerRoute::setTimestamp(double seconds) {
    setValue(seconds, "timestamp");
}

std::vector<std::shared_ptr<LXRouteTrackerLocation>> LXRouteTrackerRoute::locations() const {
    const auto objects = objectsForKey(kLocations);
    std::vector<std::shared_ptr<LXRouteTrackerLocation>> typed;
    typed.reserve(objects.size());
    for (const auto& object : objects) {
        typed.push_back(std::static_pointer_cast<LXRouteTrackerLocation>(object));
    }
    return typed;
}

size_t LXRouteTrackerRoute::locationsCount() const {
    return countForKey(kLocations);
}

std::shared_ptr<LXRouteTrackerLocation> LXRouteTrackerRoute::locationAtIndex(size_t index) const {
    return std::static_pointer_cast<LXRouteTrackerLocation>(objectAtIndexForKey(index, kLocations));
}

void LXRouteTrackerRoute::addLocationsObject(const std::shared_ptr<LXRouteTrackerLocation>& location) {
    addObject(location, kLocations);
}

std::vector<LXRouteFix> LXRouteTrackerRoute::fixesInTimeOrder() const {
    std::vector<LXRouteFix> fixes;
    fixes.reserve(locationsCount());
    readNumbersForKey(kLocations, {"timestamp", "latitude", "longitude", "speed"}, [&](const double* n) {
        fixes.push_back({n[0], n[1], n[2], n[3]});
    });
    // The recorder stores them in time order, so the sort is rarely needed.
    const auto earlier = [](const LXRouteFix& a, const LXRouteFix& b) { return a.timestamp < b.timestamp; };
    if (!std::is_sorted(fixes.begin(), fixes.end(), earlier)) {
        std::stable_sort(fixes.begin(), fixes.end(), earlier);
    }
    return fixes;
}
