#pragma once
// The simulated location platform: the device's position and heading, the
// user's answers to permission requests, and the app's monitored regions.
// Tests and the host drive it; CLLocationManager objects ask it. Main thread
// only. The app's authorisation, monitored regions and their last known state
// are kept in the device's data folder (.platform/location.json), so they
// survive a relaunch as the platform's do.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/location/CLAuthorizationStatus.h"
#include "platform/location/CLCircularRegion.h"
#include "platform/location/CLHeading.h"
#include "platform/location/CLLocation.h"

class CLLocationManager;

class LocationSimulator {
public:
    static constexpr int kMaximumMonitoredRegions = 20;
    static constexpr double kDefaultMaximumRegionMonitoringDistance = 1e5;

    static LocationSimulator& shared();
    // Forgets everything held in memory and reads the kept state of the
    // current device again (tests, relaunch).
    static void reset();

    // --- Permission ---
    CLAuthorizationStatus authorizationStatus() const;
    // Changes the status as the user would in the system settings; managers'
    // delegates hear of it.
    void setAuthorizationStatus(CLAuthorizationStatus status);
    // The answer the next permission request gets. Without one, a request is
    // granted as asked (always, or when in use).
    void setNextAuthorizationAnswer(CLAuthorizationStatus status);
    // How many permission requests were made, and the kind of the last one.
    int authorizationRequestCount() const;
    std::optional<CLAuthorizationStatus> lastRequestedAuthorization() const;

    // --- Capabilities ---
    void setDeferredUpdatesAvailable(bool available);
    bool deferredUpdatesAvailable() const;
    void setMaximumRegionMonitoringDistance(double metres);
    double maximumRegionMonitoringDistance() const;
    bool isMonitoringSignificantLocationChanges() const;

    // --- The device moving ---
    // Fixes in time order. Each updating manager gets them as one batch
    // (held back while it defers); region crossings are reported as they happen.
    void deliverLocations(const std::vector<CLLocation>& locations);
    void deliverLocation(const CLLocation& location) { deliverLocations({location}); }
    void deliverHeading(const CLHeading& heading);
    void failWithError(int code);
    // The platform pausing and resuming updates for managers that allow it.
    void pauseUpdates();
    void resumeUpdates();
    // Plays a GPX file's track points (then its waypoints when it has no
    // track) on the main run loop's clock: the first at once, the others at
    // their time offsets from it (1 s apart when the file has no times).
    // Returns the number of fixes scheduled; 0 with `error` set when the file
    // can't be read.
    size_t playGPX(const std::filesystem::path& file, std::string* error);

    std::optional<CLLocation> location() const;
    std::optional<CLHeading> heading() const;

    // --- Monitored regions (shared by every manager of the app) ---
    std::vector<CLCircularRegion> monitoredRegions() const;
    // The last state reported for a monitored region.
    CLRegionState stateForRegion(const std::string& identifier) const;
    // True when a region was entered or exited while no manager existed, as
    // the platform would relaunch the app in the background with the
    // location key; taking it clears it.
    bool takePendingLaunchEvent();

private:
    friend class CLLocationManager;
    LocationSimulator();
    struct State;
    State* m_state;
};
