#include "core/store/LXRouteTrackerLocation.h"

#include "core/store/LXRouteTrackerRoute.h"

NSEntityDescription LXRouteTrackerLocation::entityDescription() {
    NSEntityDescription entity;
    entity.name = kEntityName;
    entity.attributes = {
        {"altitude", NSAttributeType::Double, 0.0},
        {"latitude", NSAttributeType::Double, 0.0},
        {"longitude", NSAttributeType::Double, 0.0},
        {"timestamp", NSAttributeType::Date, 0.0},
        // Negative, as the platform gives them, when unknown.
        {"speed", NSAttributeType::Double, -1.0},
        {"course", NSAttributeType::Double, -1.0},
        {"verticalAccuracy", NSAttributeType::Double, 0.0},
        {"horizontalAccuracy", NSAttributeType::Double, 0.0},
    };
    // Indexed: a route's fixes are read and deleted by it.
    entity.relationships = {
        {"route", LXRouteTrackerRoute::kEntityName, "locations", false, NSDeleteRule::Nullify, true},
    };
    entity.factory = [](const NSEntityDescription& description) {
        return std::make_shared<LXRouteTrackerLocation>(description);
    };
    return entity;
}

double LXRouteTrackerLocation::altitude() const {
    return doubleForKey("altitude");
}
void LXRouteTrackerLocation::setAltitude(double metres) {
    setValue(metres, "altitude");
}
double LXRouteTrackerLocation::latitude() const {
    return doubleForKey("latitude");
}
void LXRouteTrackerLocation::setLatitude(double degrees) {
    setValue(degrees, "latitude");
}
double LXRouteTrackerLocation::longitude() const {
    return doubleForKey("longitude");
}
void LXRouteTrackerLocation::setLongitude(double degrees) {
    setValue(degrees, "longitude");
}
double LXRouteTrackerLocation::timestamp() const {
    return doubleForKey("timestamp");
}
void LXRouteTrackerLocation::setTimestamp(double seconds) {
    setValue(seconds, "timestamp");
}
double LXRouteTrackerLocation::speed() const {
    return doubleForKey("speed");
}
void LXRouteTrackerLocation::setSpeed(double metresPerSecond) {
    setValue(metresPerSecond, "speed");
}
double LXRouteTrackerLocation::course() const {
    return doubleForKey("course");
}
void LXRouteTrackerLocation::setCourse(double degrees) {
    setValue(degrees, "course");
}
double LXRouteTrackerLocation::verticalAccuracy() const {
    return doubleForKey("verticalAccuracy");
}
void LXRouteTrackerLocation::setVerticalAccuracy(double metres) {
    setValue(metres, "verticalAccuracy");
}
double LXRouteTrackerLocation::horizontalAccuracy() const {
    return doubleForKey("horizontalAccuracy");
}
void LXRouteTrackerLocation::setHorizontalAccuracy(double metres) {
    setValue(metres, "horizontalAccuracy");
}

std::shared_ptr<LXRouteTrackerRoute> LXRouteTrackerLocation::route() const {
    return std::static_pointer_cast<LXRouteTrackerRoute>(objectForKey("route"));
}
