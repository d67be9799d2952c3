#include "core/store/LXRouteTrackerRoute.h"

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
