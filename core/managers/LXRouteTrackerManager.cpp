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
    return NSDateFormatter::localizedStringFromDate(NSDate::dateWithTimeIntervalSinceReferenceDate(secondsSinceReferenceDate),
                                                    NSDateFormatterStyle::Short, NSDateFormatterStyle::Medium);
}

// --- Recording ---

void LXRouteTrackerManager::startTracking() {
    if (m_tracking) {
        return;
    }
    LXCoreDataManager& store = LXCoreDataManager::sharedManager();
    NSManagedObjectContext* context = store.managedObjectContext();
    auto route = context ? context->insertNewObject<LXRouteTrackerRoute>() : nullptr;
    if (!route) {
        LXLog("no store to record a route in; not recording");
        return;
    }
    const double now = RunLoop::main().now();
    route->setTimestamp(now - NSDate::kTimeIntervalSince1970);
    route->setSummary(dateTextForTimestamp(route->timestamp()));
    // A route that could not be saved has left the context again (the save
    // rolls back): fixes added to it would never reach the store.
    if (!store.saveContext()) {
        LXLog("the new route could not be saved; not recording");
        return;
    }
    m_currentRoute = std::move(route);
    m_tracking = true;
    ++m_recording;
    {
        std::lock_guard lock(m_lastStoredMutex);
        m_lastStoredCLLocation.reset();
    }
    // Queued behind any batch of an earlier recording, which stores nothing.
    ++m_batchesInFlight;
    m_backgroundProcessingQueue->async([this] {
        resetFilter();
        --m_batchesInFlight;
    });
    post(kDidBeginTrackingNotification);
    post(kStateDidChangeNotification);
}

void LXRouteTrackerManager::stopTracking() {
    if (!m_tracking) {
        return;
    }
    m_tracking = false;
    ++m_recording;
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
    ++m_batchesInFlight;
    m_backgroundProcessingQueue->async([this, locations, recording, routeStart] {
        filterLocations(locations, recording, routeStart);
        --m_batchesInFlight;
    });
}

// --- The filter (on the queue) ---

void LXRouteTrackerManager::resetFilter() {
    m_consecutiveInaccuratesCount = 0;
    m_consecutiveInaccuraciesBeforeOverride = kMaximumTolerance;
    m_shouldIgnoreAccuracy = false;
}

std::optional<CLLocation> LXRouteTrackerManager::lastStoredForFilter() const {
    std::lock_guard lock(m_lastStoredMutex);
    return m_lastStoredCLLocation;
}

void LXRouteTrackerManager::filterLocations(const std::vector<CLLocation>& locations, uint64_t recording,
                                            double routeStart) {
    bool storedAny = false;
    for (const CLLocation& location : locations) {
        if (m_recording.load() != recording) {
            break;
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
        if (accurate || m_shouldIgnoreAccuracy) {
            const std::optional<CLLocation> last = lastStoredForFilter();
            const bool farAndLate = !last || (location.distanceFromLocation(*last) > kMinimumDistance &&
                                              location.timestamp() - last->timestamp() > kMinimumInterval);
            if (!farAndLate) {
                continue;
            }
            bool stored = false;
            DispatchQueue::main().sync([&] { stored = storeAcceptedLocation(location, recording); });
            if (!stored) {
                // Nothing changes: the next fix that is far and late enough gets its chance.
                continue;
            }
            m_consecutiveInaccuratesCount = 0;
            m_shouldIgnoreAccuracy = false;
            if (accurate && m_consecutiveInaccuraciesBeforeOverride != kMaximumTolerance) {
                LXLog("GPS ACCURACY IMPROVED");
                m_consecutiveInaccuraciesBeforeOverride =
                    std::min(m_consecutiveInaccuraciesBeforeOverride + kToleranceStep, kMaximumTolerance);
            }
            storedAny = true;
        } else {
            ++m_consecutiveInaccuratesCount;
            if (m_consecutiveInaccuratesCount > m_consecutiveInaccuraciesBeforeOverride) {
                LXLog("LOW ACCURACY GPS SIGNAL OVERRIDE");
                m_consecutiveInaccuraciesBeforeOverride =
                    std::max(m_consecutiveInaccuraciesBeforeOverride - kToleranceStep, kMinimumTolerance);
                m_shouldIgnoreAccuracy = true;
            }
            LXLog("LOW ACCURACY GPS LOCATION RECIEVED");
        }
    }
    if (storedAny) {
        // One redraw per batch, of whatever is being recorded when it runs
        // (none when the recording stopped meanwhile: the track leaves the map).
        DispatchQueue::main().async([this, alive = std::weak_ptr<int>(m_lifetime)] {
            if (alive.lock()) {
                LXMapOverlayManager::sharedManager().updateTrackedRoute(m_currentRoute);
            }
        });
    }
}

// --- Storing (main thread) ---

bool LXRouteTrackerManager::storeAcceptedLocation(const CLLocation& location, uint64_t recording) {
    if (!m_tracking || m_recording.load() != recording) {
        LXLog("the recording ended before the fix could be stored; dropped");
        return false;
    }
    return storeLocation(location);
}

void LXRouteTrackerManager::recordLocation(const CLLocation& location) {
    if (!m_currentRoute) {
        LXLog("no route is being recorded; fix dropped");
        return;
    }
    storeLocation(location);
}

bool LXRouteTrackerManager::storeLocation(const CLLocation& location) {
    LXCoreDataManager& store = LXCoreDataManager::sharedManager();
    NSManagedObjectContext* context = store.managedObjectContext();
    // A route deleted from under the recording, or one of a store that has
    // been closed, can't take the fix: it would be saved without a route.
    if (context && (m_currentRoute->managedObjectContext() != context || m_currentRoute->isDeleted())) {
        LXLog("the route being recorded is no longer in the store; fix dropped, recording ends");
        stopTracking();
        return false;
    }
    auto fix = context ? context->insertNewObject<LXRouteTrackerLocation>() : nullptr;
    if (!fix) {
        LXLog("no store for the fix; dropped");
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
    // The failed save has been logged and rolled back; the filter measures
    // from the last fix that really is in the store.
    if (!store.saveContext()) {
        return false;
    }
    std::lock_guard lock(m_lastStoredMutex);
    m_lastStoredCLLocation = location;
    return true;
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
