#pragma once
// A stored recorded route and its fixes. Main thread only, like its context.

#include <memory>
#include <string>
#include <vector>

#include "platform/store/NSEntityDescription.h"
#include "platform/store/NSManagedObject.h"

class LXRouteTrackerLocation;

// What the readers of a whole route use of each fix.
struct LXRouteFix {
    double timestamp = 0;  // seconds since the reference date
    double latitude = 0;
    double longitude = 0;
    double speed = -1;  // negative when the fix had none
};

class LXRouteTrackerRoute : public NSManagedObject {
public:
    static constexpr const char* kEntityName = "LXRouteTrackerRoute";
    static NSEntityDescription entityDescription();

    using NSManagedObject::NSManagedObject;

    std::string summary() const;
    void setSummary(const std::string& summary);
    // Seconds since the reference date (2001-01-01 UTC): the recording's start.
    double timestamp() const;
    void setTimestamp(double seconds);

    // The fixes, unordered (readers sort them by timestamp). The route keeps
    // only their row keys (read on first use; adding does not read the
    // others): each call brings back the fixes still alive and reads the rest
    // from the store.
    std::vector<std::shared_ptr<LXRouteTrackerLocation>> locations() const;
    size_t locationsCount() const;
    // The i-th fix of locations(), without the others: readers that draw a
    // growing route read only what is new.
    std::shared_ptr<LXRouteTrackerLocation> locationAtIndex(size_t index) const;
    void addLocationsObject(const std::shared_ptr<LXRouteTrackerLocation>& location);
    // The fixes ordered by timestamp (equal ones in the order of locations()),
    // read in one pass as numbers: a long route costs its numbers, not an
    // object per fix.
    std::vector<LXRouteFix> fixesInTimeOrder() const;
};
