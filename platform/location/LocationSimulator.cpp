/*
 * Simulates the device's location services for every CLLocationManager the app makes. Managers
 * register under a serial in a process-wide registry, and each delegate callback is posted to the
 * main run loop under that serial. A manager destroyed before its callback runs therefore gets
 * nothing. The kept part of State (status, regions, significant-change flag) is saved through
 * LocationKeptState after each change. Device settings and fixes stay in memory, and per-manager
 * flags live on the managers. deliverLocations feeds standard delivery, deferral, significant
 * changes and region crossings, in that order.
 */
#include "platform/location/LocationSimulator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <utility>

#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/location/CLError.h"
#include "platform/location/CLLocationManager.h"
#include "platform/location/CLLocationManagerDelegate.h"
#include "platform/location/GPXTrack.h"
#include "platform/location/LocationKeptState.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIApplication.h"

namespace {

// Tag for a manager's deferral timer, so it can be cancelled alone without touching other items
// posted with that manager as target.
constexpr const char* kDeferralTag = "deferral";
// Tag for GPX items posted with the simulator as target; stopGPX cancels only these.
constexpr const char* kGPXTag = "gpx";
// Crossings while the app is not running wait for its next manager; a long
// drive past many fences must not grow this without bound.
constexpr size_t kMaximumWaitingRegionEvents = 100;

// A crossing held for the app's next manager; entered false means an exit.
struct RegionEvent {
    CLCircularRegion region;
    bool entered = false;
};

// Every CLLocationManager alive, by serial. It reflects object lifetimes, so
// reset() and appRelaunched() leave it alone.
struct Registry {
    // Keyed by serial, so liveManagers lists managers in the order they were created.
    std::map<uint64_t, CLLocationManager*> managers;
    // Starts at 1 and only grows, so a serial is never reused and a call posted for a destroyed
    // manager can't reach a newer one.
    uint64_t nextSerial = 1;
};

// Never destroyed: managers owned by other static objects may go away after
// this file's statics at exit.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

// NotDetermined is neither authorised nor refused: it delivers no fixes but gives no Denied error
// either.
bool isAuthorised(CLAuthorizationStatus status) {
    return status == CLAuthorizationStatus::AuthorizedAlways ||
           status == CLAuthorizationStatus::AuthorizedWhenInUse;
}

bool isRefused(CLAuthorizationStatus status) {
    return status == CLAuthorizationStatus::Denied || status == CLAuthorizationStatus::Restricted;
}

CLError makeError(CLErrorCode code) {
    // The code's number is put into the message text.
    return {code, fmt::format("The operation couldn\u2019t be completed. (kCLErrorDomain error {}.)",
                              static_cast<int>(code))};
}

bool appInBackground() {
    return UIApplication::sharedApplication().applicationState() == UIApplicationState::Background;
}

// Smallest angle between two compass readings, in degrees.
double headingChange(double a, double b) {
    // Example: 350 and 10 give fabs 340 and fmod 340, which is over 180, so the result is 20.
    double difference = std::fmod(std::fabs(a - b), 360.0);
    return difference > 180 ? 360 - difference : difference;
}

bool isLimit(double value) {
    // Zero, negative, infinite and NaN all mean no limit, so such a deferral timeout posts no
    // timer.
    return std::isfinite(value) && value > 0;
}

}  // namespace

// A track being played: its fixes stamped with their offsets, and the next one due.
struct LocationSimulator::GPXPlayback {
    // Stamped with offsets from the first point, so the first fix's timestamp is 0.
    std::vector<CLLocation> fixes;
    // Index of the fix that the queued item will deliver.
    size_t next = 0;
    double start = 0;  // the run loop's time of the first point
};

struct LocationSimulator::State {
    // The app's, kept in the data folder. The status is also read off the main thread.
    std::atomic<CLAuthorizationStatus> status = CLAuthorizationStatus::NotDetermined;
    std::vector<LocationKeptState::Region> regions;
    bool significantChanges = false;

    // The app's, in memory only.
    bool promptShowing = false;

    // The device's and the user's.
    std::optional<CLAuthorizationStatus> nextAnswer;
    int requestCount = 0;
    std::optional<CLAuthorizationStatus> lastRequested;
    bool deferredAvailable = true;
    // A negative value makes region monitoring fail; otherwise it caps each monitored radius.
    double maximumDistance = kDefaultMaximumRegionMonitoringDistance;
    std::optional<CLLocation> location;
    std::optional<CLHeading> heading;
    // The last fix reported as significant; the distance for the next one is measured from here,
    // not from the latest fix.
    std::optional<CLLocation> lastSignificantFix;
    // Set when a significant change or a crossing arrives with no manager alive;
    // takePendingLaunchEvent reads it and clears it.
    bool pendingLaunch = false;
    std::vector<RegionEvent> eventsForNextManager;
};

LocationSimulator::LocationSimulator() : m_state(std::make_unique<State>()) {
    loadKeptState();
}

LocationSimulator::~LocationSimulator() = default;

LocationSimulator& LocationSimulator::shared() {
    static LocationSimulator instance;
    return instance;
}

void LocationSimulator::reset() {
    LocationSimulator& simulator = shared();
    // Drops items posted with the simulator as target, such as a playing GPX track, before State
    // is replaced.
    RunLoop::main().cancelTarget(&simulator);
    // The fresh State loses device settings and in-memory values; the kept values come back from
    // the file below.
    simulator.m_state = std::make_unique<State>();
    // A prompt answer posted before this sees a different generation and leaves the status alone.
    ++simulator.m_generation;
    simulator.loadKeptState();
}

void LocationSimulator::appRelaunched() {
    LocationSimulator& simulator = shared();
    ++simulator.m_generation;
    // The relaunched app has no prompt on screen; device settings and the registry stay, and the
    // kept values are read again.
    simulator.m_state->promptShowing = false;
    simulator.loadKeptState();
}

// --- Delivery ---

void LocationSimulator::post(const CLLocationManager& manager, Call call) {
    // The serial is captured, not the pointer; the lookup at run time skips a manager destroyed
    // meanwhile or one with no delegate by then.
    uint64_t serial = manager.m_serial;
    RunLoop::main().post([serial, call = std::move(call)] {
        CLLocationManager* live = liveManager(serial);
        if (live && live->delegate()) {
            call(*live, *live->delegate());
        }
    });
}

std::vector<CLLocationManager*> LocationSimulator::liveManagers() {
    std::vector<CLLocationManager*> managers;
    for (const auto& [serial, manager] : registry().managers) {
        managers.push_back(manager);
    }
    return managers;
}

CLLocationManager* LocationSimulator::liveManager(uint64_t serial) {
    auto found = registry().managers.find(serial);
    return found == registry().managers.end() ? nullptr : found->second;
}

void LocationSimulator::managerCreated(CLLocationManager& manager) {
    // The serial is assigned before registration, so each manager gets its own number.
    manager.m_serial = registry().nextSerial++;
    registry().managers[manager.m_serial] = &manager;
    // The app was launched for these; the platform hands them to the first
    // manager the app makes (its delegate is set by the time they run).
    for (const RegionEvent& event : m_state->eventsForNextManager) {
        post(manager, [event](CLLocationManager& m, CLLocationManagerDelegate& d) {
            if (event.entered) {
                d.locationManagerDidEnterRegion(m, event.region);
            } else {
                d.locationManagerDidExitRegion(m, event.region);
            }
        });
    }
    // Only the first manager made after the crossings receives them.
    m_state->eventsForNextManager.clear();
}

void LocationSimulator::managerDestroyed(CLLocationManager& manager) {
    registry().managers.erase(manager.m_serial);
    // Also drops the manager's deferral timer and anything else posted with it as target.
    RunLoop::main().cancelTarget(&manager);
}

// --- Permission ---

CLAuthorizationStatus LocationSimulator::authorizationStatus() const {
    return m_state->status;
}

void LocationSimulator::setAuthorizationStatus(CLAuthorizationStatus status) {
    // Setting the same status saves nothing and tells no delegate.
    if (m_state->status == status) {
        return;
    }
    m_state->status = status;
    saveKeptState();
    for (CLLocationManager* manager : liveManagers()) {
        post(*manager, [status](CLLocationManager& m, CLLocationManagerDelegate& d) {
            d.locationManagerDidChangeAuthorizationStatus(m, status);
        });
        // A manager that is updating and now refused also gets a Denied error, posted after the
        // change callback.
        if (isRefused(status) && manager->m_updatingLocation) {
            post(*manager, [](CLLocationManager& m, CLLocationManagerDelegate& d) {
                d.locationManagerDidFailWithError(m, makeError(CLErrorCode::Denied));
            });
        }
    }
}

void LocationSimulator::setNextAuthorizationAnswer(CLAuthorizationStatus status) {
    m_state->nextAnswer = status;
}

int LocationSimulator::authorizationRequestCount() const {
    return m_state->requestCount;
}

std::optional<CLAuthorizationStatus> LocationSimulator::lastRequestedAuthorization() const {
    return m_state->lastRequested;
}

void LocationSimulator::requestAuthorization(CLAuthorizationStatus kind) {
    State& state = *m_state;
    // Every request is counted and recorded, even one that shows no prompt.
    ++state.requestCount;
    state.lastRequested = kind;
    // A prompt appears only from NotDetermined and only one at a time; a request while it shows is
    // just counted.
    if (state.status != CLAuthorizationStatus::NotDetermined || state.promptShowing) {
        return;
    }
    // The status changes when the user answers the prompt, not when it is asked.
    CLAuthorizationStatus answer = state.nextAnswer.value_or(kind);
    // The preset answer is used by one prompt only.
    state.nextAnswer.reset();
    state.promptShowing = true;
    // The system's prompt takes the app out of the active state until it is answered.
    const UIApplication::SystemAlertId alert =
        UIApplication::sharedApplication().systemAlertWillShow("location permission");
    // After reset() or appRelaunched() the answer is dropped, but the alert is hidden either way,
    // so the app leaves the inactive state.
    uint64_t generation = m_generation;
    RunLoop::main().post([generation, answer, alert] {
        LocationSimulator& simulator = shared();
        if (simulator.m_generation == generation) {
            simulator.m_state->promptShowing = false;
            // Goes through setAuthorizationStatus so the change is saved and every live manager is
            // told.
            simulator.setAuthorizationStatus(answer);
        }
        UIApplication::sharedApplication().systemAlertDidHide(alert);
    });
}

// --- Capabilities ---

void LocationSimulator::setDeferredUpdatesAvailable(bool available) {
    m_state->deferredAvailable = available;
}

bool LocationSimulator::deferredUpdatesAvailable() const {
    return m_state->deferredAvailable;
}

void LocationSimulator::setMaximumRegionMonitoringDistance(double metres) {
    m_state->maximumDistance = metres;
}

double LocationSimulator::maximumRegionMonitoringDistance() const {
    return m_state->maximumDistance;
}

bool LocationSimulator::isMonitoringSignificantLocationChanges() const {
    return m_state->significantChanges;
}

void LocationSimulator::setMonitoringSignificantLocationChanges(bool monitoring) {
    if (m_state->significantChanges == monitoring) {
        return;
    }
    m_state->significantChanges = monitoring;
    // Starting afresh reports the next fix wherever it is.
    m_state->lastSignificantFix.reset();
    saveKeptState();
}

// --- Updates ---

void LocationSimulator::startUpdatingLocation(CLLocationManager& manager) {
    // The flag is set even when refused, so fixes flow once the status later becomes authorised; a
    // refused status only posts Denied.
    manager.m_updatingLocation = true;
    manager.m_paused = false;
    if (isRefused(m_state->status)) {
        post(manager, [](CLLocationManager& m, CLLocationManagerDelegate& d) {
            d.locationManagerDidFailWithError(m, makeError(CLErrorCode::Denied));
        });
    }
}

void LocationSimulator::stopUpdatingLocation(CLLocationManager& manager) {
    // Ending the deferral first flushes its held fixes and reports DeferredNotUpdatingLocation.
    if (manager.m_deferring) {
        finishDeferral(manager, makeError(CLErrorCode::DeferredNotUpdatingLocation));
    }
    manager.m_updatingLocation = false;
    manager.m_paused = false;
}

void LocationSimulator::deliverLocations(const std::vector<CLLocation>& locations) {
    if (locations.empty()) {
        return;
    }
    State& state = *m_state;
    // Recorded even without authorisation, so requestStateForRegion and a later deferral start
    // from it.
    state.location = locations.back();
    // Without authorisation no manager gets fixes, significant changes or crossings.
    if (!isAuthorised(state.status)) {
        return;
    }
    bool background = appInBackground();
    // Managers that get no standard delivery here (not updating, paused or suspended); only these
    // get significant-change fixes, so none gets a fix twice.
    std::vector<CLLocationManager*> notUpdating;
    for (CLLocationManager* manager : liveManagers()) {
        // From system 9 the app is suspended in the background unless the
        // manager allows background updates; earlier systems keep updating.
        bool suspended = background && manager->respondsToSetAllowsBackgroundLocationUpdates() &&
                         !manager->m_allowsBackground;
        if (manager->m_updatingLocation && !manager->m_paused && !suspended) {
            deliverStandard(*manager, locations, background);
        } else {
            notUpdating.push_back(manager);
        }
    }
    deliverSignificantChanges(locations, notUpdating);
    checkRegionCrossings(locations);
}

void LocationSimulator::deliverStandard(CLLocationManager& manager, const std::vector<CLLocation>& locations,
                                        bool background) {
    if (!manager.m_deferring) {
        post(manager, [locations](CLLocationManager& m, CLLocationManagerDelegate& d) {
            d.locationManagerDidUpdateLocations(m, locations);
        });
        return;
    }
    // Travel adds up across batches from the fix known when deferral began. Example: three fixes
    // 100 m apart after that fix make 300 m.
    for (const CLLocation& fix : locations) {
        if (manager.m_deferralLastFix) {
            manager.m_deferralTravelled += manager.m_deferralLastFix->distanceFromLocation(fix);
        }
        manager.m_deferralLastFix = fix;
    }
    // The platform holds fixes back only while the app is in the background;
    // in front they flow as usual and still count towards the deferral.
    if (background) {
        manager.m_deferredLocations.insert(manager.m_deferredLocations.end(), locations.begin(),
                                           locations.end());
    } else {
        // Clearing after the move leaves the held list definitely empty, whatever the moved-from
        // vector holds.
        std::vector<CLLocation> batch = std::move(manager.m_deferredLocations);
        manager.m_deferredLocations.clear();
        batch.insert(batch.end(), locations.begin(), locations.end());
        post(manager, [batch](CLLocationManager& m, CLLocationManagerDelegate& d) {
            d.locationManagerDidUpdateLocations(m, batch);
        });
    }
    // Example: distance 500 and 520 m travelled ends it; timeout 60 and 61 s since the start ends
    // it here even before the timer fires.
    bool farEnough =
        isLimit(manager.m_deferralDistance) && manager.m_deferralTravelled >= manager.m_deferralDistance;
    bool longEnough = isLimit(manager.m_deferralTimeout) &&
                      RunLoop::main().now() - manager.m_deferralStart >= manager.m_deferralTimeout;
    if (farEnough || longEnough) {
        // No error: the deferral ended because a limit was reached.
        finishDeferral(manager, std::nullopt);
    }
}

void LocationSimulator::allowDeferredUpdates(CLLocationManager& manager, double distance, double timeout) {
    auto fail = [&manager](CLErrorCode code) {
        post(manager, [code](CLLocationManager& m, CLLocationManagerDelegate& d) {
            d.locationManagerDidFinishDeferredUpdatesWithError(m, makeError(code));
        });
    };
    // Checked in this order; each failure posts only the finished-with-error callback and leaves
    // any current deferral alone.
    if (!m_state->deferredAvailable) {
        fail(CLErrorCode::DeferredFailed);
        return;
    }
    if (!manager.m_updatingLocation) {
        fail(CLErrorCode::DeferredNotUpdatingLocation);
        return;
    }
    // Any desired accuracy above kCLLocationAccuracyBest is refused.
    if (manager.m_desiredAccuracy > kCLLocationAccuracyBest) {
        fail(CLErrorCode::DeferredAccuracyTooLow);
        return;
    }
    // Asking again while deferring restarts the count; fixes held so far stay held.
    RunLoop& loop = RunLoop::main();
    loop.cancelTarget(&manager, kDeferralTag);
    manager.m_deferring = true;
    manager.m_deferralDistance = distance;
    manager.m_deferralTimeout = timeout;
    manager.m_deferralStart = loop.now();
    manager.m_deferralTravelled = 0;
    // Travel is measured from the last known fix, or from the first fix after this when there is
    // none.
    manager.m_deferralLastFix = m_state->location;
    // The timer checks this number, so one left from an earlier request does nothing even if it
    // escaped cancellation.
    uint64_t generation = ++manager.m_deferralGeneration;
    if (isLimit(timeout)) {
        uint64_t serial = manager.m_serial;
        loop.postAfter(
            timeout,
            [serial, generation] {
                CLLocationManager* live = liveManager(serial);
                if (live && live->m_deferring && live->m_deferralGeneration == generation) {
                    shared().finishDeferral(*live, std::nullopt);
                }
            },
            &manager, kDeferralTag);
    }
}

void LocationSimulator::disallowDeferredUpdates(CLLocationManager& manager) {
    if (manager.m_deferring) {
        finishDeferral(manager, makeError(CLErrorCode::DeferredCanceled));
    }
}

void LocationSimulator::finishDeferral(CLLocationManager& manager, const std::optional<CLError>& error) {
    std::vector<CLLocation> held = std::move(manager.m_deferredLocations);
    manager.m_deferredLocations.clear();
    manager.m_deferring = false;
    manager.m_deferralLastFix.reset();
    // The number changes again so a pending timer finds a mismatch, besides being cancelled on the
    // next line.
    ++manager.m_deferralGeneration;
    RunLoop::main().cancelTarget(&manager, kDeferralTag);
    // Held fixes arrive before the finish callback; an empty error means the deferral ended
    // normally.
    if (!held.empty()) {
        post(manager, [held](CLLocationManager& m, CLLocationManagerDelegate& d) {
            d.locationManagerDidUpdateLocations(m, held);
        });
    }
    post(manager, [error](CLLocationManager& m, CLLocationManagerDelegate& d) {
        d.locationManagerDidFinishDeferredUpdatesWithError(m, error);
    });
}

void LocationSimulator::deliverSignificantChanges(const std::vector<CLLocation>& locations,
                                                  const std::vector<CLLocationManager*>& notUpdating) {
    State& state = *m_state;
    if (!state.significantChanges) {
        return;
    }
    std::vector<CLLocation> significant;
    for (const CLLocation& fix : locations) {
        // The first fix after monitoring starts always counts. Example with threshold D: fixes at
        // 0, 0.5 D and D from the start report the first and the third.
        if (!state.lastSignificantFix ||
            fix.distanceFromLocation(*state.lastSignificantFix) >= kSignificantChangeDistance) {
            significant.push_back(fix);
            state.lastSignificantFix = fix;
        }
    }
    if (significant.empty()) {
        return;
    }
    // With no manager alive the fixes are not kept; only the launch is marked pending.
    if (registry().managers.empty()) {
        state.pendingLaunch = true;
        return;
    }
    for (CLLocationManager* manager : notUpdating) {
        post(*manager, [significant](CLLocationManager& m, CLLocationManagerDelegate& d) {
            d.locationManagerDidUpdateLocations(m, significant);
        });
    }
}

void LocationSimulator::checkRegionCrossings(const std::vector<CLLocation>& locations) {
    State& state = *m_state;
    bool changed = false;
    for (const CLLocation& fix : locations) {
        // Every fix is checked against every region, so a batch that goes in and out again reports
        // both crossings in order.
        for (LocationKeptState::Region& kept : state.regions) {
            CLRegionState now = kept.region.containsCoordinate(fix.coordinate()) ? CLRegionState::Inside
                                                                                 : CLRegionState::Outside;
            if (now == kept.state) {
                continue;
            }
            // Unknown to outside is only learning the state, not a crossing.
            bool crossed = now == CLRegionState::Inside || kept.state == CLRegionState::Inside;
            kept.state = now;
            changed = true;
            if (!crossed) {
                continue;
            }
            RegionEvent event{kept.region, now == CLRegionState::Inside};
            std::vector<CLLocationManager*> managers = liveManagers();
            if (managers.empty()) {
                state.pendingLaunch = true;
                // At the cap the oldest waiting crossing is dropped: the 101st removes the first.
                if (state.eventsForNextManager.size() >= kMaximumWaitingRegionEvents) {
                    state.eventsForNextManager.erase(state.eventsForNextManager.begin());
                }
                state.eventsForNextManager.push_back(event);
                continue;
            }
            for (CLLocationManager* manager : managers) {
                post(*manager, [event](CLLocationManager& m, CLLocationManagerDelegate& d) {
                    if (event.entered) {
                        d.locationManagerDidEnterRegion(m, event.region);
                    } else {
                        d.locationManagerDidExitRegion(m, event.region);
                    }
                });
            }
        }
    }
    // Saved once per batch, and only if a region's state changed.
    if (changed) {
        saveKeptState();
    }
}

void LocationSimulator::deliverHeading(const CLHeading& heading) {
    m_state->heading = heading;
    for (CLLocationManager* manager : liveManagers()) {
        if (!manager->m_updatingHeading) {
            continue;
        }
        double filter = manager->m_headingFilter;
        // A negative filter delivers every heading. Otherwise a change smaller than the filter
        // from that manager's last delivered heading is skipped. Example: filter 5, last 358, new
        // 2 gives a change of 4, so it is skipped.
        if (filter >= 0 && manager->m_lastDeliveredHeading &&
            headingChange(heading.magneticHeading, manager->m_lastDeliveredHeading->magneticHeading) <
                filter) {
            continue;
        }
        // Kept per manager and moved only on delivery, so small drifts add up until they pass the
        // filter.
        manager->m_lastDeliveredHeading = heading;
        post(*manager, [heading](CLLocationManager& m, CLLocationManagerDelegate& d) {
            d.locationManagerDidUpdateHeading(m, heading);
        });
    }
}

void LocationSimulator::failWithError(int code) {
    CLError error = makeError(static_cast<CLErrorCode>(code));
    for (CLLocationManager* manager : liveManagers()) {
        if (manager->m_updatingLocation || manager->m_updatingHeading) {
            post(*manager, [error](CLLocationManager& m, CLLocationManagerDelegate& d) {
                d.locationManagerDidFailWithError(m, error);
            });
        }
    }
}

void LocationSimulator::pauseUpdates() {
    for (CLLocationManager* manager : liveManagers()) {
        // Only managers that update, pause automatically and aren't paused yet pause;
        // resumeUpdates resumes every paused one.
        if (manager->m_updatingLocation && manager->m_pausesAutomatically && !manager->m_paused) {
            manager->m_paused = true;
            post(*manager, [](CLLocationManager& m, CLLocationManagerDelegate& d) {
                d.locationManagerDidPauseLocationUpdates(m);
            });
        }
    }
}

void LocationSimulator::resumeUpdates() {
    for (CLLocationManager* manager : liveManagers()) {
        if (manager->m_paused) {
            manager->m_paused = false;
            post(*manager, [](CLLocationManager& m, CLLocationManagerDelegate& d) {
                d.locationManagerDidResumeLocationUpdates(m);
            });
        }
    }
}

size_t LocationSimulator::playGPX(const std::filesystem::path& file, std::string* error) {
    std::string why;
    // The file is read before the current track stops, so a bad file leaves the current playback
    // running.
    std::optional<GPXTrack> track = GPXTrack::load(file, &why);
    if (!track) {
        LXLog("can't play a GPX track: {}", why);
        if (error) {
            *error = why;
        }
        return 0;
    }
    stopGPX();
    auto playback = std::make_shared<GPXPlayback>();
    // Stamped with their offsets here and with the clock when they are due.
    playback->fixes = track->locations(0, kGPXHorizontalAccuracy, kGPXVerticalAccuracy);
    // The first fix has offset 0, so it is due at once.
    playback->start = RunLoop::main().now();
    // Read before the playback is moved away.
    const size_t count = playback->fixes.size();
    scheduleGPXFix(std::move(playback));
    return count;
}

// Only the next point is ever queued: each is posted, for its own time from
// the start, as the one before it is delivered, so a long track keeps one
// item on the run loop instead of one per point.
void LocationSimulator::scheduleGPXFix(std::shared_ptr<GPXPlayback> playback) {
    // Each time is counted from the start, not from the previous delivery. Example: start 1000 and
    // offsets 0, 1 and 2 make them due at 1000, 1001 and 1002, so a late one doesn't shift the
    // rest.
    const double due = playback->start + playback->fixes[playback->next].timestamp();
    RunLoop::main().postAt(
        due,
        [playback] {
            const CLLocation& fix = playback->fixes[playback->next++];
            // Queued before the delivery, so that a delegate stopping or replacing the track cancels it.
            if (playback->next < playback->fixes.size()) {
                shared().scheduleGPXFix(playback);
            }
            // The fix keeps coordinate, altitude, accuracies, course and speed, and is stamped
            // with the run loop's current time.
            shared().deliverLocation(CLLocation(fix.coordinate(), fix.altitude(), fix.horizontalAccuracy(),
                                                fix.verticalAccuracy(), fix.course(), fix.speed(),
                                                RunLoop::main().now()));
        },
        this, kGPXTag);
}

void LocationSimulator::stopGPX() {
    // Cancels the queued next fix; the last delivered fix stays the simulator's location.
    RunLoop::main().cancelTarget(this, kGPXTag);
}

std::optional<CLLocation> LocationSimulator::location() const {
    return m_state->location;
}

std::optional<CLHeading> LocationSimulator::heading() const {
    return m_state->heading;
}

// --- Regions ---

std::vector<CLCircularRegion> LocationSimulator::monitoredRegions() const {
    std::vector<CLCircularRegion> regions;
    for (const LocationKeptState::Region& kept : m_state->regions) {
        regions.push_back(kept.region);
    }
    return regions;
}

// The first region with that identifier; Unknown when none is monitored.
CLRegionState LocationSimulator::stateForRegion(const std::string& identifier) const {
    for (const LocationKeptState::Region& kept : m_state->regions) {
        if (kept.region.identifier() == identifier) {
            return kept.state;
        }
    }
    return CLRegionState::Unknown;
}

bool LocationSimulator::takePendingLaunchEvent() {
    return std::exchange(m_state->pendingLaunch, false);
}

void LocationSimulator::startMonitoringForRegion(CLLocationManager& manager, const CLCircularRegion& region) {
    State& state = *m_state;
    auto fail = [&](const char* why) {
        LXLog("can't monitor region {}: {}", region.identifier(), why);
        post(manager, [region](CLLocationManager& m, CLLocationManagerDelegate& d) {
            d.locationManagerMonitoringDidFailForRegion(m, region,
                                                        makeError(CLErrorCode::RegionMonitoringFailure));
        });
    };
    // A negative maximum distance means the device has no region monitoring.
    if (state.maximumDistance < 0) {
        fail("region monitoring is unavailable");
        return;
    }
    // !(radius >= 0) also refuses a NaN radius.
    if (region.identifier().empty() || !CLLocationCoordinate2DIsValid(region.center()) ||
        !(region.radius() >= 0)) {
        fail("it needs an identifier, a valid centre and a radius of at least 0");
        return;
    }
    // Example: 5000 m asked with a maximum of 1000 m is monitored at 1000 m, and the start
    // callback reports the clamped region.
    CLCircularRegion monitored(region.center(), std::min(region.radius(), state.maximumDistance),
                               region.identifier());
    auto existing =
        std::find_if(state.regions.begin(), state.regions.end(),
                     [&](const LocationKeptState::Region& kept) { return kept.region == monitored; });
    // An equal region is replaced with its state reset to Unknown, even when the cap is reached.
    if (existing != state.regions.end()) {
        *existing = {monitored, CLRegionState::Unknown};
    } else if (state.regions.size() >= static_cast<size_t>(kMaximumMonitoredRegions)) {
        fail("the app already monitors the most regions it may");
        return;
    } else {
        state.regions.push_back({monitored, CLRegionState::Unknown});
    }
    saveKeptState();
    post(manager, [monitored](CLLocationManager& m, CLLocationManagerDelegate& d) {
        d.locationManagerDidStartMonitoringForRegion(m, monitored);
    });
}

void LocationSimulator::stopMonitoringForRegion(const std::string& identifier) {
    auto& regions = m_state->regions;
    // Removes every region with the identifier; an unknown identifier saves nothing.
    auto removed = std::remove_if(regions.begin(), regions.end(), [&](const LocationKeptState::Region& kept) {
        return kept.region.identifier() == identifier;
    });
    if (removed != regions.end()) {
        regions.erase(removed, regions.end());
        saveKeptState();
    }
}

void LocationSimulator::requestStateForRegion(CLLocationManager& manager, const CLCircularRegion& region) {
    const State& state = *m_state;
    CLCircularRegion asked = region;
    // If a monitored region equals the one asked about, the answer uses the monitored copy; the
    // last match wins.
    for (const LocationKeptState::Region& kept : state.regions) {
        if (kept.region == region) {
            asked = kept.region;
        }
    }
    CLRegionState answer = CLRegionState::Unknown;
    // Unknown when there is no fix yet or no authorisation.
    if (state.location && isAuthorised(state.status)) {
        answer = asked.containsCoordinate(state.location->coordinate()) ? CLRegionState::Inside
                                                                        : CLRegionState::Outside;
    }
    post(manager, [answer, asked](CLLocationManager& m, CLLocationManagerDelegate& d) {
        d.locationManagerDidDetermineState(m, answer, asked);
    });
}

// --- The kept state ---

void LocationSimulator::loadKeptState() {
    // Defaults come back when there is no data folder or the file is missing or unreadable.
    LocationKeptState kept = LocationKeptState::load();
    m_state->status = kept.status;
    m_state->regions = std::move(kept.regions);
    m_state->significantChanges = kept.significantChanges;
}

void LocationSimulator::saveKeptState() const {
    LocationKeptState kept;
    kept.status = m_state->status;
    kept.regions = m_state->regions;
    kept.significantChanges = m_state->significantChanges;
    kept.save();
}
