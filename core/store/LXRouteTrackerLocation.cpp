#include "core/store/LXRouteTrackerLocation.h"

#include "core/store/LXRouteTrackerRoute.h"

namespace {

// Where each attribute stands in the entity's list: the accessors of a fix,
// stored and drawn by the thousand, skip the lookup by name.
enum Attribute : size_t {
    kAltitude,
    kLatitude,
    kLongitude,
    kTimestamp,
    kSpeed,
    kCourse,
    kVerticalAccuracy,
    kHorizontalAccuracy,
};

}  // namespace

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
    return doubleAt(kAltitude);
}
void LXRouteTrackerLocation::setAltitude(double metres) {
    setValueAt(kAltitude, metres);
}
double LXRouteTrackerLocation::latitude() const {
    return doubleAt(kLatitude);
}
void LXRouteTrackerLocation::setLatitude(double degrees) {
    setValueAt(kLatitude, degrees);
}
double LXRouteTrackerLocation::longitude() const {
    return doubleAt(kLongitude);
}
void LXRouteTrackerLocation::setLongitude(double degrees) {
    setValueAt(kLongitude, degrees);
}
double LXRouteTrackerLocation::timestamp() const {
    return doubleAt(kTimestamp);
}
void LXRouteTrackerLocation::setTimestamp(double seconds) {
    setValueAt(kTimestamp, seconds);
}
double LXRouteTrackerLocation::speed() const {
    return doubleAt(kSpeed);
}
void LXRouteTrackerLocation::setSpeed(double metresPerSecond) {
    setValueAt(kSpeed, metresPerSecond);
}
double LXRouteTrackerLocation::course() const {
    return doubleAt(kCourse);
}
void LXRouteTrackerLocation::setCourse(double degrees) {
    setValueAt(kCourse, degrees);
}
double LXRouteTrackerLocation::verticalAccuracy() const {
    return doubleAt(kVerticalAccuracy);
}
void LXRouteTrackerLocation::setVerticalAccuracy(double metres) {
    setValueAt(kVerticalAccuracy, metres);
}
double LXRouteTrackerLocation::horizontalAccuracy() const {
    return doubleAt(kHorizontalAccuracy);
}
void LXRouteTrackerLocation::setHorizontalAccuracy(double metres) {
    setValueAt(kHorizontalAccuracy, metres);
}

std::shared_ptr<LXRouteTrackerRoute> LXRouteTrackerLocation::route() const {
    return std::static_pointer_cast<LXRouteTrackerRoute>(objectForKey("route"));
}
