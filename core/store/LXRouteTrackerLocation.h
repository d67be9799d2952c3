#pragma once
// One stored fix of a recorded route. Main thread only, like its context.

#include <memory>

#include "platform/store/NSEntityDescription.h"
#include "platform/store/NSManagedObject.h"

class LXRouteTrackerRoute;

class LXRouteTrackerLocation : public NSManagedObject {
public:
    static constexpr const char* kEntityName = "LXRouteTrackerLocation";
    static NSEntityDescription entityDescription();

    using NSManagedObject::NSManagedObject;

    double altitude() const;
    void setAltitude(double metres);
    double latitude() const;
    void setLatitude(double degrees);
    double longitude() const;
    void setLongitude(double degrees);
    // Seconds since the reference date (2001-01-01 UTC): the fix's own time.
    double timestamp() const;
    void setTimestamp(double seconds);
    double speed() const;
    void setSpeed(double metresPerSecond);
    double course() const;
    void setCourse(double degrees);
    double verticalAccuracy() const;
    void setVerticalAccuracy(double metres);
    double horizontalAccuracy() const;
    void setHorizontalAccuracy(double metres);
    std::shared_ptr<LXRouteTrackerRoute> route() const;
};
