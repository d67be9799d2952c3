#pragma once
// The simulated location platform: the device's position and heading, the
// user's answers to permission requests, and the app's monitored regions.
// Tests and the host drive it; CLLocationManager objects ask it. Main thread
// only, except authorizationStatus(), which any thread may read. The app's
// authorisation, its monitored regions with their last known state, and
// significant-change monitoring are kept in the device's data folder
// (.platform/location.json, replaced whole on every change), so they survive a
// relaunch as the platform's do; a file that can't be read is logged, moved
// aside (location.json.corrupt, then .corrupt-2...) and the defaults are used.
//
// Whether the app is in the background (for deferral, and for suspending
// updates on system 9 and later unless the manager allows background
// updates) is read from UIApplication's state.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/location/CLAuthorizationStatus.h"
#include "platform/location/CLCircularRegion.h"
#include "platform/location/CLHeading.h"
#include "platform/location/CLLocation.h"

class CLLocationManager;
class CLLocationManagerDelegate;
struct CLError;

class LocationSimulator {
public:
    static constexpr int kMaximumMonitoredRegions = 20;
    static constexpr double kDefaultMaximumRegionMonitoringDistance = 1e5;
    // A manager that monitors significant changes but runs no standard
    // updates hears of a fix only this far from the last one it was given.
    static constexpr double kSignificantChangeDistance = 500;
    // GPX has no standard accuracy element; every played fix claims this much.
    static constexpr double kGPXHorizontalAccuracy = 5;
    static constexpr double kGPXVerticalAccuracy = 10;

    static LocationSimulator& shared();
    // Forgets everything held in memory and reads the kept state of the
    // current device again (a fresh device: tests).
    static void reset();
    // The app was quit and started again on the same device: the kept state is
    // read again, while what belongs to the device and the user stays (its
    // position and heading, the scripted answer, the request count, the
    // capabilities, a pending launch and the region events waiting for the
    // next manager). The kept state is read when the simulator is first used
    // and by these two: a host that picks the device later calls reset().
    static void appRelaunched();

    // --- Permission ---
    CLAuthorizationStatus authorizationStatus() const;
    // Changes the status as the user would in the system settings; managers'
    // delegates hear of it.
    void setAuthorizationStatus(CLAuthorizationStatus status);
    // The answer the next permission request gets. Without one, a request is
    // granted as asked (always, or when in use). The user answers on the next
    // run-loop turn; meanwhile the prompt holds the app out of the active
    // state (UIApplication::systemAlertWillShow), as the system's alert does.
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
    // (held back while it defers); region crossings are reported as they happen:
    // the first fix inside a newly registered region counts as entering it, the
    // first fix outside one only sets its state. A crossing while no manager
    // exists sets the pending launch and is delivered to the next manager made.
    // While the app is not authorised only the device's position changes.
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
    // can't be read. A new track replaces one still playing.
    size_t playGPX(const std::filesystem::path& file, std::string* error);
    void stopGPX();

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
    struct State;
    struct GPXPlayback;
    using Call = std::function<void(CLLocationManager&, CLLocationManagerDelegate&)>;

    LocationSimulator();
    ~LocationSimulator();

    // What CLLocationManager asks of the platform.
    void managerCreated(CLLocationManager& manager);
    void managerDestroyed(CLLocationManager& manager);
    void requestAuthorization(CLAuthorizationStatus kind);
    void startUpdatingLocation(CLLocationManager& manager);
    void stopUpdatingLocation(CLLocationManager& manager);
    void allowDeferredUpdates(CLLocationManager& manager, double distance, double timeout);
    void disallowDeferredUpdates(CLLocationManager& manager);
    void setMonitoringSignificantLocationChanges(bool monitoring);
    void startMonitoringForRegion(CLLocationManager& manager, const CLCircularRegion& region);
    void stopMonitoringForRegion(const std::string& identifier);
    void requestStateForRegion(CLLocationManager& manager, const CLCircularRegion& region);

    // Posts `call` to the main run loop; it runs only if the manager still
    // exists and has a delegate then.
    static void post(const CLLocationManager& manager, Call call);
    // Posts the playback's next point for its time.
    void scheduleGPXFix(std::shared_ptr<GPXPlayback> playback);
    static std::vector<CLLocationManager*> liveManagers();
    static CLLocationManager* liveManager(uint64_t serial);

    void deliverStandard(CLLocationManager& manager, const std::vector<CLLocation>& locations,
                         bool background);
    void finishDeferral(CLLocationManager& manager, const std::optional<CLError>& error);
    void deliverSignificantChanges(const std::vector<CLLocation>& locations,
                                   const std::vector<CLLocationManager*>& skipped);
    void checkRegionCrossings(const std::vector<CLLocation>& locations);
    void loadKeptState();
    void saveKeptState() const;

    std::unique_ptr<State> m_state;
    // Bumped by reset and relaunch: work posted before then is dropped.
    uint64_t m_generation = 0;
};
