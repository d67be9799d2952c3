#pragma once
// A stored location alarm. Main thread only, like its context.

#include <memory>
#include <string>

#include "platform/store/NSEntityDescription.h"
#include "platform/store/NSManagedObject.h"

class NSManagedObjectContext;

class LXAlarmFence : public NSManagedObject {
public:
    static constexpr const char* kEntityName = "LXAlarmFence";
    static NSEntityDescription entityDescription();

    using NSManagedObject::NSManagedObject;

    // An identifier for a new fence made at `secondsSince2001`: the decimal
    // text ("%i") of the first whole number at or above the truncated seconds
    // that no stored or pending fence uses yet, so that two fences made within
    // the same second don't share one (a firing region would fire both).
    static std::string uniqueIdentifier(NSManagedObjectContext& context, double secondsSince2001);

    bool active() const;
    void setActive(bool active);
    double centreLatitude() const;
    void setCentreLatitude(double degrees);
    double centreLongitude() const;
    void setCentreLongitude(double degrees);
    std::string identifier() const;
    void setIdentifier(const std::string& identifier);
    std::string message() const;
    void setMessage(const std::string& message);
    double radius() const;
    void setRadius(double metres);
    std::string shape() const;
    void setShape(const std::string& shape);
    bool singleUse() const;
    void setSingleUse(bool singleUse);
    std::string summary() const;
    void setSummary(const std::string& summary);
};
