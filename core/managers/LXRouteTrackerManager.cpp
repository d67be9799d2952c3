#include "core/managers/LXRouteTrackerManager.h"

#include <algorithm>
#include <utility>

#include "core/companion/Ratewick.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/intl/NSDate.h"
#include "platform/intl/NSDateFormatter.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIApplication.h"

namespace {

std::unique_ptr<LXRouteTrackerManager>& slot() {
    static std::unique_ptr<LXRouteTrackerManager> manager;
    return manager;
}

void post(const char* name) {
    NSNotificationCenter::defaultCenter().postNotificationName(name);
}

}  // namespace

LXRouteTrackerManager& LXRouteTrackerManager::sharedManager() {
    if (!slot()) {
        slot().reset(new LXRouteTrackerManager());
    }
    return *slot();
}

void LXRouteTrackerManager::resetSharedManager() {
    slot().reset();
}

LXRouteTrackerManager::LXRouteTrackerManager()
    : m_backgroundProcessingQueue(DispatchQueue::createSerial(kQueueLabel)) {}

LXRouteTrackerManager::~LXRouteTrackerManager() {
    // Batches still queued capture this object; they must finish (storing
    // nothing, as the recording number has moved on) before it goes.
    ++m_recording;
    if (m_batchesInFlight.load() > 0) {
        m_backgroundProcessingQueue->drain();
    }
}

std::string LXRouteTrackerManager::dateTextForTimestamp(double secondsSinceReferenceDate) {
    return NSDateFormatter::localizedStringFromDate(
        NSDate::dateWithTimeIntervalSinceReferenceDate(secondsSinceReferenceDate),
        NSDateFormatterStyle::Short, NSDateFormatterStyle::Medium);
}

// --- Recording ---

bool LXRouteTrackerManager::startTracking() {
    if (m_tracking) {
        return true;
    }
    m_startFailure.reset();
    LXCoreDataManager& store = LXCoreDataManager::sharedManager();
    NSManagedObjectContext* context = store.managedObjectContext();
    const bool open = context && store.persistentStoreCoordinator()->hasStore();
    auto route = open ? context->insertNewObject<LXRouteTrackerRoute>() : nullptr;
    if (!route) {
        const auto& opening = store.storeOpenError();
        m_startFailure = StoreError{StoreErrorCode::NoStore, opening ? opening->message : "no store is open"};
        LXLog("no store to record a route in ({}); not recording", m_startFailure->message);
        return false;
    }
    const double now = RunLoop::main().now();
    route->setTimestamp(now - NSDate::kTimeIntervalSince1970);
    route->setSummary(dateTextForTimestamp(route->timestamp()));
    // A route that could not be saved has left the context again (the save
    // rolls back): fixes added to it would never reach the store.
    StoreError error;
    if (!store.trySaveContext(&error)) {
        m_startFailure = error;
        LXLog("the new route could not be saved ({}); not recording", error.message);
        return false;
    }
    m_currentRoute = std::move(route);
    m_tracking = true;
    ++m_recording;
    m_unstoredLocations = 0;
    m_toldOfUnstoredLocations = false;
    {
        std::lock_guard lock(m_lastStoredMutex);
        m_lastStoredCLLocation.reset();
    }
    // Queued behind any batch of an earlier recording, which stores nothing.
    ++m_batchesInFlight;
    m_backgroundProcessingQueue->async([this] {
        m_filter = {};
        --m_batchesInFlight;
    });
    post(kDidBeginTrackingNotification);
    post(kStateDidChangeNotification);
    return true;
}

void LXRouteTrackerManager::stopTracking() {
    if (!m_tracking) {
        return;
    }
    m_tracking = false;
    ++m_recording;
    reportUnstoredLocations();
    LXCoreDataManager::sharedManager().saveContext();
    m_currentRoute.reset();
    // In the background or while inactive the map is left alone; the return
    // to the foreground redraws it.
    if (UIApplication::sharedApplication().applicationState() == UIApplicationState::Active) {
        LXMapOverlayManager::sharedManager().updateTrackedRoute(nullptr);
    }
    post(kDidEndTrackingNotification);
    post(kStateDidChangeNotification);
    Ratewick::userDidSignificantEvent(true);
}

void LXRouteTrackerManager::newLocationsRecieved(const std::vector<CLLocation>& locations) {
    if (!m_tracking || locations.empty()) {
        return;
    }
    const uint64_t recording = m_recording.load();
    const double routeStart = m_currentRoute->timestamp();
    // A hop to the queue's thread, and the store's hop back, cost more than
    // filtering a usual batch: a small one runs on the queue from this thread
    // when the queue is idle (in order after its earlier batches, never beside
    // them), as a synchronous dispatch to an idle queue does.
    if (locations.size() <= kFixesFilteredWithoutHop && m_backgroundProcessingQueue->runHereIfIdle([&] {
            filterLocations(locations, recording, routeStart);
        })) {
        return;
    }
    ++m_batchesInFlight;
    m_backgroundProcessingQueue->async([this, locations, recording, routeStart] {
        filterLocations(locations, recording, routeStart);
        --m_batchesInFlight;
    });
}

// --- The filter (on the queue) ---

std::optional<CLLocation> LXRouteTrackerManager::lastStoredForFilter() const {
    std::lock_guard lock(m_lastStoredMutex);
    return m_lastStoredCLLocation;
}

void LXRouteTrackerManager::countPoorFix(FilterState& state, bool log) {
    ++state.consecutiveInaccuratesCount;
    if (state.consecutiveInaccuratesCount > state.consecutiveInaccuraciesBeforeOverride) {
        if (log) {
            LXLog("LOW ACCURACY GPS SIGNAL OVERRIDE");
        }
        state.consecutiveInaccuraciesBeforeOverride =
            std::max(state.consecutiveInaccuraciesBeforeOverride - kToleranceStep, kMinimumTolerance);
        state.shouldIgnoreAccuracy = true;
    }
    if (log) {
        LXLog("LOW ACCURACY GPS LOCATION RECIEVED");
    }
}

void LXRouteTrackerManager::filterLocations(const std::vector<CLLocation>& locations, uint64_t recording,
                                            double routeStart) {
    // The batch is judged as if each accepted fix is stored, measuring from
    // the one accepted before it; all of them go to the store in one hop.
    // `refused` follows the same fixes as if none were stored (a fix the store
    // refuses changes nothing): it is where the filter stands when the store
    // turns the batch down.
    FilterState refused = m_filter;
    std::optional<CLLocation> last = lastStoredForFilter();
    std::vector<CLLocation> accepted;
    for (const CLLocation& location : locations) {
        if (m_recording.load() != recording) {
            return;
        }
        // A negative accuracy marks an invalid fix, not a perfect one.
        if (location.horizontalAccuracy() < 0) {
            continue;
        }
        // Fixes the platform held back from before the recording began belong to no route.
        if (location.timeIntervalSinceReferenceDate() < routeStart) {
            continue;
        }
        const bool accurate = location.horizontalAccuracy() <= kAccuracyLimit;
        if (!accurate && !refused.shouldIgnoreAccuracy) {
            countPoorFix(refused, false);
        }
        if (!accurate && !m_filter.shouldIgnoreAccuracy) {
            countPoorFix(m_filter, true);
            continue;
        }
        const bool farAndLate = !last || (location.distanceFromLocation(*last) > kMinimumDistance &&
                                          location.timestamp() - last->timestamp() > kMinimumInterval);
        if (!farAndLate) {
            continue;
        }
        accepted.push_back(location);
        last = location;
        m_filter.consecutiveInaccuratesCount = 0;
        m_filter.shouldIgnoreAccuracy = false;
        if (accurate && m_filter.consecutiveInaccuraciesBeforeOverride != kMaximumTolerance) {
            LXLog("GPS ACCURACY IMPROVED");
            m_filter.consecutiveInaccuraciesBeforeOverride =
                std::min(m_filter.consecutiveInaccuraciesBeforeOverride + kToleranceStep, kMaximumTolerance);
        }
    }
    if (accepted.empty()) {
        return;
    }
    bool stored = false;
    DispatchQueue::main().sync([&] { stored = storeAcceptedLocations(accepted, recording); });
    if (!stored) {
        m_filter = refused;
    }
}

// --- Storing (main thread) ---

bool LXRouteTrackerManager::storeAcceptedLocations(const std::vector<CLLocation>& locations,
                                                   uint64_t recording) {
    if (!m_tracking || m_recording.load() != recording) {
        LXLog("the recording ended before its fixes could be stored; {} dropped", locations.size());
        return false;
    }
    StoredLocations stored;
    if (!storeLocations(locations, &stored)) {
        return false;
    }
    // One redraw per batch, of whatever is being recorded when it runs (none
    // when the recording stopped meanwhile: the track leaves the map). The
    // batch's fixes are kept alive until then, so the redraw reads them
    // without going back to the store; afterwards the map's track alone
    // holds their coordinates.
    DispatchQueue::main().async([this, alive = std::weak_ptr<int>(m_lifetime), stored = std::move(stored)] {
        if (alive.lock()) {
            LXMapOverlayManager::sharedManager().updateTrackedRoute(m_currentRoute);
        }
    });
    return true;
}

void LXRouteTrackerManager::recordLocation(const CLLocation& location) {
    if (!m_currentRoute) {
        LXLog("no route is being recorded; fix dropped");
        return;
    }
    StoredLocations stored;
    storeLocations({location}, &stored);
}

bool LXRouteTrackerManager::storeLocations(const std::vector<CLLocation>& locations,
                                           StoredLocations* stored) {
    LXCoreDataManager& store = LXCoreDataManager::sharedManager();
    NSManagedObjectContext* context = store.managedObjectContext();
    // A route deleted from under the recording, or one of a store that has
    // been closed, can't take the fixes: they would be saved without a route.
    if (context && (m_currentRoute->managedObjectContext() != context || m_currentRoute->isDeleted())) {
        LXLog("the route being recorded is no longer in the store; fixes dropped, recording ends");
        stopTracking();
        return false;
    }
    if (!context) {
        LXLog("no store for the fixes; dropped");
        return false;
    }
    for (const CLLocation& location : locations) {
        auto fix = context->insertNewObject<LXRouteTrackerLocation>();
        if (!fix) {
            LXLog("no store for the fixes; dropped");
            context->rollback();
            return false;
        }
        fix->setTimestamp(location.timeIntervalSinceReferenceDate());
        fix->setLatitude(location.coordinate().latitude);
        fix->setLongitude(location.coordinate().longitude);
        fix->setAltitude(location.altitude());
        fix->setHorizontalAccuracy(location.horizontalAccuracy());
        fix->setVerticalAccuracy(location.verticalAccuracy());
        fix->setSpeed(location.speed());
        fix->setCourse(location.course());
        m_currentRoute->addLocationsObject(fix);
        stored->push_back(std::move(fix));
    }
    // A refused save is rolled back: the filter measures from the last fix
    // that really is in the store.
    StoreError error;
    if (!store.trySaveContext(&error)) {
        stored->clear();
        noteUnstoredLocations(locations.size(), error);
        return false;
    }
    reportUnstoredLocations();
    std::lock_guard lock(m_lastStoredMutex);
    m_lastStoredCLLocation = locations.back();
    return true;
}

void LXRouteTrackerManager::noteUnstoredLocations(size_t count, const StoreError& error) {
    // Said once per run of refusals, not once per batch: a full disk would otherwise fill the log too.
    if (m_unstoredLocations == 0) {
        LXLog(
            "the store refuses the recording's fixes ({}); recording goes on and tries again with each batch",
            error.message);
    }
    m_unstoredLocations += static_cast<int64_t>(count);
    if (!m_toldOfUnstoredLocations) {
        m_toldOfUnstoredLocations = true;
        post(kDidFailToStoreLocationsNotification);
    }
}

void LXRouteTrackerManager::reportUnstoredLocations() {
    if (m_unstoredLocations > 0) {
        LXLog("{} fixes of the recording were lost while the store refused them", m_unstoredLocations);
        m_unstoredLocations = 0;
    }
}

// --- Stored routes ---

bool LXRouteTrackerManager::canDeleteRoute(const std::shared_ptr<LXRouteTrackerRoute>& route) const {
    return route && route != m_currentRoute;
}

bool LXRouteTrackerManager::deleteRoute(const std::shared_ptr<LXRouteTrackerRoute>& route) {
    if (!canDeleteRoute(route)) {
        LXLog("the route being recorded cannot be deleted");
        return false;
    }
    LXCoreDataManager& store = LXCoreDataManager::sharedManager();
    NSManagedObjectContext* context = store.managedObjectContext();
    if (!context) {
        return false;
    }
    context->deleteObject(route);
    return store.saveContext();
}

void LXRouteTrackerManager::drainBackgroundProcessing() {
    m_backgroundProcessingQueue->drain();
}
