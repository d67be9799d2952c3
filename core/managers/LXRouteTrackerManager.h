#pragma once
// The route recorder. While recording, each batch of fixes is filtered on
// the serial queue "com.brenlow.wayfel.routetracker"; the batch's accepted
// fixes are stored on the main thread in one hop and one transaction (the
// filter waits for it), and the recorded track is redrawn once per batch
// that stored something. Main thread, except the filter.
//
// Every recording starts with a fresh filter: no last stored fix, no poor
// fixes counted, the full tolerance. Fixes with a negative (invalid)
// horizontal accuracy and fixes older than the route's start are ignored. A
// recording whose route has left the store (deleted from under it) ends at
// its next accepted fix.
//
// A batch the store refuses (a full disk) is lost, but leaves the filter as
// if its accepted fixes had never come, so the next batch tries again and
// fixes are kept again once the store takes them. The first refusal of a
// recording posts kDidFailToStoreLocationsNotification (the map screen tells
// the user); the log says when storing stops working and, when it works
// again or the recording ends, how many fixes were lost.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/location/CLLocation.h"
#include "platform/store/StoreValue.h"

class LXRouteTrackerLocation;
class LXRouteTrackerRoute;

class LXRouteTrackerManager {
public:
    static constexpr double kAccuracyLimit = 30.0;
    static constexpr double kMinimumDistance = 7.0;
    static constexpr double kMinimumInterval = 5.0;
    static constexpr int64_t kMaximumTolerance = 15;
    static constexpr int64_t kMinimumTolerance = 2;
    static constexpr int64_t kToleranceStep = 2;
    // Filtering this many fixes costs less than waking the queue's thread
    // for them: such a batch is filtered on the queue from the calling
    // thread when the queue is idle (see newLocationsRecieved()).
    static constexpr size_t kFixesFilteredWithoutHop = 64;

    static constexpr const char* kQueueLabel = "com.brenlow.wayfel.routetracker";
    static constexpr const char* kDidBeginTrackingNotification =
        "LXNRouteTrackerDidBeginTrackingNotification";
    static constexpr const char* kDidEndTrackingNotification = "LXNRouteTrackerDidEndTrackingNotification";
    static constexpr const char* kStateDidChangeNotification = "LXNRouteTrackerStateDidChangeNotification";
    // Posted (object nil) at most once per recording, the first time the store refuses its fixes.
    static constexpr const char* kDidFailToStoreLocationsNotification =
        "LXNRouteTrackerDidFailToStoreLocationsNotification";

    static LXRouteTrackerManager& sharedManager();
    static void resetSharedManager();
    ~LXRouteTrackerManager();

    // False when the recording could not start: startFailure() says why
    // (NoStore: the store could not be opened; SaveFailed: it refused the new
    // route, as on a full disk). Already recording counts as started.
    bool startTracking();
    void stopTracking();
    bool isTracking() const { return m_tracking; }
    // Why the last startTracking() did not start; empty after one that did.
    const std::optional<StoreError>& startFailure() const { return m_startFailure; }
    // Null while nothing is being recorded.
    std::shared_ptr<LXRouteTrackerRoute> currentRoute() const { return m_currentRoute; }

    // A batch of fixes, oldest first, from the location service.
    void newLocationsRecieved(const std::vector<CLLocation>& locations);
    // Stores one fix in the current route (main thread). The filter stores
    // a batch's accepted fixes together, in one transaction.
    void recordLocation(const CLLocation& location);

    // A route's start (seconds since the reference date) as the recorder names
    // new routes and the route screens show dates: short date, medium time, in
    // the device's locale and zone. One text for both, so an unrenamed route
    // is recognised by its name equalling its date.
    static std::string dateTextForTimestamp(double secondsSinceReferenceDate);

    // The route being recorded cannot be deleted: its fixes are still arriving.
    bool canDeleteRoute(const std::shared_ptr<LXRouteTrackerRoute>& route) const;
    // Deletes and saves; false (and nothing changes) for the current route, a
    // null route or a failed save.
    bool deleteRoute(const std::shared_ptr<LXRouteTrackerRoute>& route);

    // Blocks until the filter has run every batch handed to it (tests).
    void drainBackgroundProcessing();
    // The filter's state, for tests and dumps (read on the main thread after draining).
    int64_t consecutiveInaccuratesCount() const { return m_filter.consecutiveInaccuratesCount; }
    int64_t consecutiveInaccuraciesBeforeOverride() const {
        return m_filter.consecutiveInaccuraciesBeforeOverride;
    }
    bool shouldIgnoreAccuracy() const { return m_filter.shouldIgnoreAccuracy; }
    const std::optional<CLLocation>& lastStoredCLLocation() const { return m_lastStoredCLLocation; }
    // Accepted fixes of this recording lost since the store last took a batch.
    int64_t unstoredLocationsCount() const { return m_unstoredLocations; }

private:
    LXRouteTrackerManager();
    friend std::default_delete<LXRouteTrackerManager>;

    // What the filter carries from fix to fix.
    struct FilterState {
        bool shouldIgnoreAccuracy = false;
        int64_t consecutiveInaccuratesCount = 0;
        int64_t consecutiveInaccuraciesBeforeOverride = kMaximumTolerance;
    };
    using StoredLocations = std::vector<std::shared_ptr<LXRouteTrackerLocation>>;

    // Runs on the queue for one batch of the recording numbered `recording`.
    void filterLocations(const std::vector<CLLocation>& locations, uint64_t recording, double routeStart);
    // A poor fix counted into `state`; `log` for the state the filter goes on with.
    static void countPoorFix(FilterState& state, bool log);
    // The filter's one hop per batch: stores the fixes when that recording is
    // still going on, and queues the redraw.
    bool storeAcceptedLocations(const std::vector<CLLocation>& locations, uint64_t recording);
    // Stores the fixes in one transaction; `stored` gets them on success.
    bool storeLocations(const std::vector<CLLocation>& locations, StoredLocations* stored);
    void noteUnstoredLocations(size_t count, const StoreError& error);
    void reportUnstoredLocations();
    std::optional<CLLocation> lastStoredForFilter() const;

    // Main thread.
    bool m_tracking = false;
    std::shared_ptr<LXRouteTrackerRoute> m_currentRoute;
    // Written on the main thread under the lock; the filter reads it under the lock.
    std::optional<CLLocation> m_lastStoredCLLocation;
    mutable std::mutex m_lastStoredMutex;
    // Bumped on every start and stop, so batches of an ended recording store nothing.
    std::atomic<uint64_t> m_recording{0};
    std::atomic<int64_t> m_batchesInFlight{0};
    // Lets a redraw queued on the main loop notice that the manager is gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);

    std::optional<StoreError> m_startFailure;
    // Main thread: the store's refusals during this recording.
    int64_t m_unstoredLocations = 0;
    bool m_toldOfUnstoredLocations = false;

    // The filter's own state: only the queue touches it.
    FilterState m_filter;
    std::shared_ptr<DispatchQueue> m_backgroundProcessingQueue;
};
