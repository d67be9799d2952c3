#pragma once
// The location service. So far only the entry points that start-up and the
// life cycle call, each recorded in the log; updates, permissions and region
// monitoring follow with the service itself. Main thread only.

#include "platform/dispatch/RunLoop.h"

// The platform's authorisation states.
enum class CLAuthorizationStatus {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4,
};

class LXLocationManager {
public:
    static LXLocationManager& sharedManager();
    static void resetSharedManager();

    void startMonitoringUserIfAuthorised();
    void stopMonitoringUserMainThreadGuaranteed(bool guaranteed);
    void setNeedsBackgroundLocationUpdates(bool needs);
    bool needsBackgroundLocationUpdates() const { return m_needsBackground; }
    void updateDesiredAccuracy();
    // Schedules updateDesiredAccuracy `delay` seconds ahead (perform-after-delay on the main loop).
    void scheduleDesiredAccuracyUpdate(double delay);
    void launchedFromGeoFence();
    // A route is being recorded or manual region monitoring is on.
    bool needsFineBackgroundMonitoring() const { return m_needsFineBackgroundMonitoring; }
    void setNeedsFineBackgroundMonitoringForTesting(bool on) { m_needsFineBackgroundMonitoring = on; }

    // The platform's answer; settable until the simulated location platform exists.
    static CLAuthorizationStatus authorizationStatus();
    static void setAuthorizationStatusForTesting(CLAuthorizationStatus status);

private:
    bool m_needsBackground = false;
    bool m_needsFineBackgroundMonitoring = false;
};
