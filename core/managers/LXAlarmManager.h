#pragma once
// Turns the stored location alarms into armed regions and map circles, and
// carries out a firing: an alert in front, one local notification behind,
// the fence switched off (deleted when single-use) and the rest re-armed.
// Holds no state of its own. Main thread only.
//
// A fence fires once per arming: a hand-over for a fence that is already
// switched off does nothing. A fence's notification carries its identifier
// and row in its userInfo, so a new firing replaces only that fence's
// pending notification.
//
// A fence whose retirement could not be saved is still active in the store
// (the failed save rolled back). Armed again, it would fire every few seconds
// while the device stays inside; so it stays disarmed for the rest of the
// process, or until the store shows it switched off (the list's switch).

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "platform/location/CLCircularRegion.h"

class LXAlarmFence;

class LXAlarmManager {
public:
    static constexpr double kNotificationDelay = 5.0;
    static constexpr const char* kAlarmsDidChangeNotification = "LXNLocationAlarmsDidChangeNotification";
    static constexpr const char* kFiredEventName = "Location Alarm Fired";
    // userInfo keys of a fence's local notification.
    static constexpr const char* kNotificationIdentifierKey = "LXAlarmFenceIdentifier";
    static constexpr const char* kNotificationFenceKey = "LXAlarmFenceObjectID";

    static LXAlarmManager& sharedManager();
    static void resetSharedManager();

    void updateAlarms();
    // At least one active fence was armed by the last update.
    bool hasActiveAlarms() const;
    void enteredRegion(const CLCircularRegion& fireableRegion);
    void exitedRegion(const CLCircularRegion& region);

private:
    // Row and identifier together: a row freed by a deletion may be reused.
    using FenceKey = std::pair<int64_t, std::string>;
    static FenceKey keyOf(const LXAlarmFence& fence);

    std::set<FenceKey> m_unretiredFences;
};
