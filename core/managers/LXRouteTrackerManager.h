#pragma once
// The route recorder. While recording, each batch of fixes is filtered on
// the serial queue "com.brenlow.wayfel.routetracker"; accepted fixes are
// stored on the main thread (the filter waits for each), and the recorded
// track is redrawn once per batch that stored something. Main thread, except
// the filter.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/location/CLLocation.h"

class LXRouteTrackerRoute;

class LXRouteTrackerManager {
public:
    static constexpr double kAccuracyLimit = 30.0;
    static constexpr double kMinimumDistance = 7.0;
    static constexpr double kMinimumInterval = 5.0;
    static constexpr int64_t kMaximumTolerance = 15;
    static constexpr int64_t kMinimumTolerance = 2;
    static constexpr int64_t kToleranceStep = 2;

    static LXRouteTrackerManager& sharedManager();
    static void resetSharedManager();
    ~LXRouteTrackerManager();

    void startTracking();
    void stopTracking();
    bool isTracking() const { return m_tracking; }
    // Null while nothing is being recorded.
    std::shared_ptr<LXRouteTrackerRoute> currentRoute() const { return m_currentRoute; }

    // A batch of fixes, oldest first, from the location service.
    void newLocationsRecieved(const std::vector<CLLocation>& locations);
    // Stores one accepted fix in the current route (main thread, from the filter).
    void recordLocation(const CLLocation& location);

    // Blocks until the filter has run every batch handed to it (tests).
    void drainBackgroundProcessing();
    // The filter's state, for tests and dumps (read on the main thread after draining).
    int64_t consecutiveInaccuratesCount() const { return m_consecutiveInaccuratesCount; }
    int64_t consecutiveInaccuraciesBeforeOverride() const { return m_consecutiveInaccuraciesBeforeOverride; }
    bool shouldIgnoreAccuracy() const { return m_shouldIgnoreAccuracy; }
    const std::optional<CLLocation>& lastStoredCLLocation() const { return m_lastStoredCLLocation; }

private:
    LXRouteTrackerManager();
    friend std::default_delete<LXRouteTrackerManager>;
    void filterLocations(const std::vector<CLLocation>& locations);

    bool m_tracking = false;
    bool m_shouldIgnoreAccuracy = false;
    std::shared_ptr<LXRouteTrackerRoute> m_currentRoute;
    std::optional<CLLocation> m_lastStoredCLLocation;
    int64_t m_consecutiveInaccuratesCount = 0;
    int64_t m_consecutiveInaccuraciesBeforeOverride = kMaximumTolerance;
    std::shared_ptr<DispatchQueue> m_backgroundProcessingQueue;
};
