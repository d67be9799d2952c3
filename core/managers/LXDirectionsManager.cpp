/*
 * Implements the directions manager: it keeps destinations and options in user defaults, sends
 * requests through the web bridge, holds the last answer's routes and drives the overlay manager,
 * the map screen's strip and the notifications. The constructor runs the migration of the old keys
 * first, then reads the list and the options back through the setters, which write each value at
 * once. An answer goes through loadDirectionsResult, routesChanged and a delayed
 * selectRouteAtIndex(0) on the main run loop. Every change of the routes bumps a generation
 * counter, so a pending selection drops itself. Delayed tasks are posted with this manager as
 * target and cancelled in the destructor.
 */
#include "core/managers/LXDirectionsManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/companion/Ratewick.h"
#include "core/location/LXLocationManager.h"
#include "core/managers/LXDirectionsStrip.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMapScreen.h"
#include "core/managers/LXSearchManager.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"

namespace {

// Separate tags let routesChanged cancel a pending first-route selection without touching a
// pending step zoom.
constexpr const char* kFirstRouteTag = "selectFirstRoute";
constexpr const char* kStepZoomTag = "zoomForStep";
// Answers shown since launch above which each further one is a significant event.
constexpr int64_t kSignificantAnswerCount = 2;
// Dates beyond this (about the year 287000) cannot be sent as milliseconds.
constexpr double kLargestSendableSeconds = 9.0e12;

std::unique_ptr<LXDirectionsManager>& slot() {
    static std::unique_ptr<LXDirectionsManager> manager;
    return manager;
}

// Any other stored mode is logged and discarded by the constructor.
bool isTransportMode(const std::string& mode) {
    return mode == "DRIVING" || mode == "BICYCLING" || mode == "WALKING" || mode == "TRANSIT";
}

// A stored text, or none when the key is absent or holds anything else.
std::optional<std::string> storedText(const std::string& key) {
    auto value = NSUserDefaults::standardUserDefaults().objectForKey(key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        LXLog("ignoring stored {}: not a text", key);
        return std::nullopt;
    }
    return value->get<std::string>();
}

// A stored boolean (numbers count as their truth); anything else reads NO.
bool storedBool(const std::string& key) {
    // Example: a stored 0.0 reads NO, a stored 2 reads YES, and a stored text "YES" is logged and
    // reads NO.
    auto value = NSUserDefaults::standardUserDefaults().objectForKey(key);
    if (!value) {
        return false;
    }
    if (value->is_boolean()) {
        return value->get<bool>();
    }
    if (value->is_number()) {
        return value->get<double>() != 0;
    }
    LXLog("ignoring stored {}: not a boolean", key);
    return false;
}

void post(const char* name) {
    NSNotificationCenter::defaultCenter().postNotificationName(name);
}

}  // namespace

LXDirectionsManager& LXDirectionsManager::sharedManager() {
    if (!slot()) {
        slot() = std::make_unique<LXDirectionsManager>();
    }
    return *slot();
}

void LXDirectionsManager::resetSharedManager() {
    slot().reset();
}

LXDirectionsManager::LXDirectionsManager() {
    // Must run before the read below: it may turn the two old address keys into the stored list
    // that is read next.
    migrateFromPreWaypointNSUD();

    std::vector<std::string> stored;
    // An entry that is not a text becomes "", so the following ones keep their indexes.
    if (auto value = NSUserDefaults::standardUserDefaults().objectForKey(kDestinationsKey)) {
        if (value->is_array()) {
            for (const auto& entry : *value) {
                // A wrong entry keeps its place so that the start and end stay where they were.
                stored.push_back(entry.is_string() ? entry.get<std::string>() : std::string());
            }
        } else {
            LXLog("ignoring stored {}: not a list", kDestinationsKey);
        }
    }
    // Written back at once, so wrong entries are stored as "" from now on.
    setDestinations(std::move(stored));
    // The padding to two entries happens after the list is stored, so it reaches user defaults
    // only with the next write.
    while (m_destinations.size() < 2) {
        m_destinations.emplace_back();
    }

    // Reading back through the setters also rewrites the stored values, so a stored number such as
    // 1 is kept as a boolean from now on.
    setAvoidHighways(storedBool(kAvoidHighwaysKey));
    setAvoidTolls(storedBool(kAvoidTollsKey));
    std::string mode = storedText(kTransportModeKey).value_or("");
    // A cleared mode makes setDirectionsTransportMode remove the stored key.
    if (!mode.empty() && !isTransportMode(mode)) {
        LXLog("ignoring stored transport mode {}", mode);
        mode.clear();
    }
    setDirectionsTransportMode(mode);
}

LXDirectionsManager::~LXDirectionsManager() {
    // Both delayed tasks are posted with this manager as target; the first-route task captures
    // `this`.
    RunLoop::main().cancelTarget(this);
}

void LXDirectionsManager::migrateFromPreWaypointNSUD() {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // Any value counts as converted: converting again would overwrite the list with empty texts.
    if (defaults.objectForKey(kConvertedKey)) {
        return;
    }
    // A missing or non-text old key gives "", so the migrated list always has two entries.
    setDestinations({storedText(kOldFromAddressKey).value_or(""), storedText(kOldToAddressKey).value_or("")});
    defaults.removeObjectForKey(kOldFromAddressKey);
    defaults.removeObjectForKey(kOldToAddressKey);
    // The marker is written only after the old keys are removed.
    defaults.setString(kConvertedValue, kConvertedKey);
    defaults.synchronize();
}

// --- Destinations ---

void LXDirectionsManager::setDestinations(std::vector<std::string> destinations) {
    m_destinations = std::move(destinations);
    synchronizeDestinations();
}

void LXDirectionsManager::synchronizeDestinations() {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // The whole list is written as one JSON array on every change.
    defaults.setObject(nlohmann::json(m_destinations), kDestinationsKey);
    defaults.synchronize();
}

void LXDirectionsManager::setDestination(const std::string& text, int64_t index) {
    if (index < 0 || index > kMaxDestinationIndex) {
        LXLog("ignoring destination at index {}", index);
        return;
    }
    auto position = static_cast<size_t>(index);
    // Example: with 2 entries, setDestination("X", 4) resizes to 5, leaving entries 2 and 3 as ""
    // and setting entry 4 to "X".
    if (m_destinations.size() <= position) {
        m_destinations.resize(position + 1);
    }
    m_destinations[position] = text;
    synchronizeDestinations();
}

void LXDirectionsManager::clearDestinations() {
    // Callers that want the cleared list kept must store it themselves, for example with
    // setDestinations.
    m_destinations.assign(2, std::string());
}

void LXDirectionsManager::reverseDestinations() {
    // Reversing a padded list of two swaps start and end; longer lists are reversed whole.
    std::reverse(m_destinations.begin(), m_destinations.end());
}

// --- Options ---

void LXDirectionsManager::setDirectionsTransportMode(const std::string& mode) {
    m_mode = mode;
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    if (mode.empty()) {
        defaults.removeObjectForKey(kTransportModeKey);
    } else {
        defaults.setString(mode, kTransportModeKey);
    }
    defaults.synchronize();
}

void LXDirectionsManager::setAvoidTolls(bool avoid) {
    m_avoidTolls = avoid;
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(avoid, kAvoidTollsKey);
    defaults.synchronize();
}

void LXDirectionsManager::setAvoidHighways(bool avoid) {
    m_avoidHighways = avoid;
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(avoid, kAvoidHighwaysKey);
    defaults.synchronize();
}

void LXDirectionsManager::setTransitTimeIsNow(bool now) {
    m_transitTimeIsNow = now;
}

void LXDirectionsManager::setTransitTimeIsArrive(bool arrive) {
    m_transitTimeIsArrive = arrive;
}

void LXDirectionsManager::setTransitTimeDate(std::optional<double> date) {
    m_transitTimeDate = date;
}

namespace {
// Whole seconds of `date` as milliseconds; none for no date or one that cannot be sent.
std::optional<int64_t> milliseconds(std::optional<double> date) {
    if (!date) {
        return std::nullopt;
    }
    // The bound keeps the product in range: 9.0e12 s is 9.0e15 ms, far below the int64 limit of
    // about 9.2e18.
    if (!std::isfinite(*date) || std::fabs(*date) > kLargestSendableSeconds) {
        LXLog("transit time {} cannot be sent; sending none", *date);
        return std::nullopt;
    }
    // Example: 1.5e9 gives 1500000000000; 12.7 gives 12000, and -12.7 truncates to -12 and gives
    // -12000.
    return static_cast<int64_t>(std::trunc(*date)) * 1000;
}
}  // namespace

std::optional<int64_t> LXDirectionsManager::arrivalTimeMilliseconds() const {
    // With "now" set (the default) neither time is sent; otherwise the arrive flag decides which
    // one of the two gets the date.
    if (m_transitTimeIsNow || !m_transitTimeIsArrive) {
        return std::nullopt;
    }
    return milliseconds(m_transitTimeDate);
}

std::optional<int64_t> LXDirectionsManager::departureTimeMilliseconds() const {
    if (m_transitTimeIsNow || m_transitTimeIsArrive) {
        return std::nullopt;
    }
    return milliseconds(m_transitTimeDate);
}

// --- Requests and routes ---

void LXDirectionsManager::requestDirectionsWithCallback(LXBridgeCompletion completion) {
    LXJavascriptBridge& bridge = LXJavascriptBridge::sharedBridge();
    bridge.forceLoad();
    // Cleared before the current location is looked up, so a failed lookup still leaves the map
    // without routes.
    clearCurrentDirections();
    if (m_mode.empty()) {
        setDirectionsTransportMode("DRIVING");
    }

    // A copy, so that replacing the current-location text with coordinates leaves the stored list
    // unchanged.
    std::vector<std::string> places = m_destinations;
    const std::string currentLocationText = NSLocalizedString("GENERIC_CURRENT_LOCATION");
    for (auto& place : places) {
        if (place != currentLocationText) {
            continue;
        }
        auto position = LXMapOverlayManager::sharedManager().currentLocationMarkerPosition();
        if (!position) {
            // An empty completion is allowed; either way the bridge is not called once a
            // current-location entry has no marker position.
            if (completion) {
                completion(std::nullopt,
                           LXJavascriptBridge::localizedStringForErrorCode("CURRENT_LOCATION_UNKNOWN"));
            }
            return;
        }
        place = stringWithCLLocationCoordinate(*position);
    }
    // Pads a short list so both indexes exist; entries after index 1 are not sent.
    places.resize(std::max<size_t>(places.size(), 2));

    bridge.requestDirectionsFrom(places[0], places[1], m_mode, m_avoidTolls, m_avoidHighways,
                                 arrivalTimeMilliseconds(), departureTimeMilliseconds(),
                                 std::move(completion));
}

void LXDirectionsManager::routesChanged() {
    // Cancelling by tag drops a first-route selection that has not run yet; the generation check
    // in its task covers one already queued.
    ++m_routesGeneration;
    RunLoop::main().cancelTarget(this, kFirstRouteTag);
}

void LXDirectionsManager::loadDirectionsResult(nlohmann::json routes) {
    if (!routes.is_array() || routes.empty()) {
        LXLog("ignoring a directions answer without routes");
        return;
    }
    LXSearchManager::sharedManager().clearCurrentSearch();
    ++m_numberOfRequestsMade;
    // The count is raised first, so the third answer since launch and each later one count as
    // significant events.
    if (m_numberOfRequestsMade > kSignificantAnswerCount) {
        Ratewick::userDidSignificantEvent(true);
    }
    if (auto overlay = directionsOverlay()) {
        overlay->setVisible(true);
        overlay->reload();
    }
    // Example: 3 routes give -1 (all routes shown until the delayed selection), and a single route
    // gives 0.
    m_currentRouteIndex = routes.size() >= 2 ? -1 : 0;
    m_steps = std::move(routes);
    // Called before the new selection is scheduled, so it cancels the old one but not the new one.
    routesChanged();
    LXMapOverlayManager::sharedManager().updateForDirections();

    const uint64_t generation = m_routesGeneration;
    // The generation at scheduling time is captured by value and compared when the task runs.
    RunLoop::main().postAfter(
        kFirstRouteSelectionDelay,
        [this, generation] {
            // A clear or a newer answer in between means these routes are gone.
            if (generation != m_routesGeneration || !m_steps || m_steps->empty()) {
                return;
            }
            selectRouteAtIndex(0);
            // selectRouteAtIndex has already updated the overlays and posted with index 0;
            // afterwards the stored index goes back to -1.
            m_currentRouteIndex = -1;
        },
        this, kFirstRouteTag);

    post(kDirectionsManagerDidRecieveNewRoutesNotification);
}

void LXDirectionsManager::setDirectionsSteps(std::optional<nlohmann::json> steps) {
    m_steps = std::move(steps);
    routesChanged();
}

void LXDirectionsManager::selectRouteAtIndex(int64_t index) {
    m_currentRouteIndex = index;
    LXMapOverlayManager::sharedManager().updateForCurrentRoute();
    if (auto overlay = directionsOverlay()) {
        overlay->reload();
    }
    post(kDirectionsManagerDidChangeSelectedRouteNotification);
}

void LXDirectionsManager::selectStepAtIndex(int64_t index) {
    // The lambda captures only the index and reaches the overlay manager through sharedManager,
    // not through this manager.
    RunLoop::main().postAfter(
        kStepZoomDelay, [index] { LXMapOverlayManager::sharedManager().zoomForDirectionsStepAtIndex(index); },
        this, kStepZoomTag);
    LXLocationManager::sharedManager().setCurrentLocationTrackingMode(0);
    if (auto overlay = directionsOverlay()) {
        overlay->setCurrentStep(index);
    }
    post(kDirectionsManagerDidChangeSelectedStepNotification);
}

std::shared_ptr<LXDirectionsStrip> LXDirectionsManager::directionsOverlay() {
    std::shared_ptr<LXMapScreen> screen = LXMapScreen::shared();
    // Without a map screen the result is null, and callers skip the strip.
    return screen ? screen->directionsStrip() : nullptr;
}

void LXDirectionsManager::clearCurrentDirections() {
    // routesChanged bumps the generation, so a pending first-route selection returns without
    // selecting.
    m_currentRouteIndex = -1;
    m_steps.reset();
    routesChanged();
    if (auto overlay = directionsOverlay()) {
        overlay->setVisible(false);
    }
    LXMapOverlayManager::sharedManager().removeAllDirectionsOverlays();
    post(kDirectionsManagerDidClearRoutesNotification);
}
