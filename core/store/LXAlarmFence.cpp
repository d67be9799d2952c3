#include "core/store/LXAlarmFence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "platform/log/Log.h"
#include "platform/store/NSManagedObjectContext.h"

NSEntityDescription LXAlarmFence::entityDescription() {
    NSEntityDescription entity;
    entity.name = kEntityName;
    entity.attributes = {
        {"active", NSAttributeType::Boolean, false},
        {"centreLatitude", NSAttributeType::Double, 0.0},
        {"centreLongitude", NSAttributeType::Double, 0.0},
        // A firing region finds its fences by this.
        {"identifier", NSAttributeType::String, std::string(), true},
        {"message", NSAttributeType::String, std::string()},
        {"radius", NSAttributeType::Double, 100.0},
        {"shape", NSAttributeType::String, std::string("circle")},
        {"singleUse", NSAttributeType::Boolean, false},
        {"summary", NSAttributeType::String, std::string()},
    };
    entity.factory = [](const NSEntityDescription& description) {
        return std::make_shared<LXAlarmFence>(description);
    };
    return entity;
}

bool LXAlarmFence::active() const {
    return boolForKey("active");
}
void LXAlarmFence::setActive(bool active) {
    setValue(active, "active");
}
double LXAlarmFence::centreLatitude() const {
    return doubleForKey("centreLatitude");
}
void LXAlarmFence::setCentreLatitude(double degrees) {
    setValue(degrees, "centreLatitude");
}
double LXAlarmFence::centreLongitude() const {
    return doubleForKey("centreLongitude");
}
void LXAlarmFence::setCentreLongitude(double degrees) {
    setValue(degrees, "centreLongitude");
}
std::string LXAlarmFence::identifier() const {
    return stringForKey("identifier");
}
void LXAlarmFence::setIdentifier(const std::string& identifier) {
    setValue(identifier, "identifier");
}
std::string LXAlarmFence::message() const {
    return stringForKey("message");
}
void LXAlarmFence::setMessage(const std::string& message) {
    setValue(message, "message");
}
double LXAlarmFence::radius() const {
    return doubleForKey("radius");
}
void LXAlarmFence::setRadius(double metres) {
    setValue(metres, "radius");
}
std::string LXAlarmFence::shape() const {
    return stringForKey("shape");
}
void LXAlarmFence::setShape(const std::string& shape) {
    setValue(shape, "shape");
}
bool LXAlarmFence::singleUse() const {
    return boolForKey("singleUse");
}
void LXAlarmFence::setSingleUse(bool singleUse) {
    setValue(singleUse, "singleUse");
}
std::string LXAlarmFence::summary() const {
    return stringForKey("summary");
}
void LXAlarmFence::setSummary(const std::string& summary) {
    setValue(summary, "summary");
}

std::string LXAlarmFence::uniqueIdentifier(NSManagedObjectContext& context, double secondsSince2001) {
    // "%i" of the truncated seconds: a 32-bit int, clamped rather than overflowed.
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    int64_t candidate = 0;
    if (!std::isnan(secondsSince2001)) {
        candidate = static_cast<int64_t>(std::trunc(std::clamp(secondsSince2001, kMin, kMax)));
    }
    std::unordered_set<std::string> taken;
    StoreError error;
    if (auto fences = context.fetch<LXAlarmFence>({}, &error)) {
        for (const auto& fence : *fences) {
            taken.insert(fence->identifier());
        }
    } else {
        LXLog("fences not read, the identifier may not be unique: {}", error.message);
    }
    while (taken.count(std::to_string(candidate))) {
        ++candidate;
    }
    return std::to_string(candidate);
}
