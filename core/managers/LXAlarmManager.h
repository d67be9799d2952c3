#pragma once
// Turns the stored location alarms into armed regions and map circles, and
// carries out a firing: an alert in front, one local notification behind,
// the fence switched off (deleted when single-use) and the rest re-armed.
// Holds no state of its own. Main thread only.

#include "platform/location/CLCircularRegion.h"

class LXAlarmManager {
public:
    static constexpr double kNotificationDelay = 5.0;

    static LXAlarmManager& sharedManager();
    static void resetSharedManager();

    void updateAlarms();
    // At least one active fence was armed by the last update.
    bool hasActiveAlarms() const;
    void enteredRegion(const CLCircularRegion& fireableRegion);
    void exitedRegion(const CLCircularRegion& region);
};
