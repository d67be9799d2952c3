#pragma once
// Everything about directions that outlives a screen: the destinations typed
// or chosen, the transport mode and avoid options (kept in user defaults), the
// transit time settings (not kept), the routes of the last answer shown and
// the selected route. Requests go through the web bridge; drawing goes to the
// overlay manager; every change is announced by a named notification (no
// object, no user information).
//
// Routes are the page's JSON records as they arrive (an array of routes, each
// with "bounds", "path", "steps", "endLatLng", ...); they are never changed.
//
// Main thread only; the delayed route and step selections run on the main run loop.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/web/LXJavascriptBridge.h"

inline constexpr const char* kDirectionsManagerDidRecieveNewRoutesNotification =
    "LXNDirectionsManagerDidRecieveNewRoutesNotification";
inline constexpr const char* kDirectionsManagerDidClearRoutesNotification =
    "LXNDirectionsManagerDidClearRoutesNotification";
inline constexpr const char* kDirectionsManagerDidChangeSelectedRouteNotification =
    "LXNDirectionsManagerDidChangeSelectedRouteNotification";
inline constexpr const char* kDirectionsManagerDidChangeSelectedStepNotification =
    "LXNDirectionsManagerDidChangeSelectedStepNotification";

class LXDirectionsStrip;

class LXDirectionsManager {
public:
    // User-defaults keys.
    static constexpr const char* kDestinationsKey = "DestinationsKey";
    static constexpr const char* kAvoidHighwaysKey = "AvoidHways";
    static constexpr const char* kAvoidTollsKey = "AvoidTolls";
    static constexpr const char* kTransportModeKey = "TransportMode";
    static constexpr const char* kConvertedKey = "ConvertedFromPreWaypointsKey";
    static constexpr const char* kConvertedValue = "CONVERTED";
    static constexpr const char* kOldFromAddressKey = "FromAddressKey";
    static constexpr const char* kOldToAddressKey = "ToAddressKey";

    static constexpr double kFirstRouteSelectionDelay = 0.2;
    static constexpr double kStepZoomDelay = 0.01;
    // setDestination beyond this index is refused: filling the gap would only waste memory.
    static constexpr int64_t kMaxDestinationIndex = 99;

    // The shared manager, made (and its stored state read) on first use.
    static LXDirectionsManager& sharedManager();
    // Tests and relaunch: forget the shared manager; the next use makes a new one.
    static void resetSharedManager();

    LXDirectionsManager();
    ~LXDirectionsManager();
    LXDirectionsManager(const LXDirectionsManager&) = delete;
    LXDirectionsManager& operator=(const LXDirectionsManager&) = delete;

    // --- Destinations: index 0 the start, index 1 the end ---
    const std::vector<std::string>& destinations() const { return m_destinations; }
    // Replaces the list and stores it.
    void setDestinations(std::vector<std::string> destinations);
    // Fills the list with empty texts up to `index`, sets the entry and stores
    // the list; a negative index or one above kMaxDestinationIndex is logged and ignored.
    void setDestination(const std::string& text, int64_t index);
    // Two empty texts; not stored by itself.
    void clearDestinations();
    // Reverses in place; not stored.
    void reverseDestinations();

    // --- Options (stored) ---
    // "DRIVING", "BICYCLING", "WALKING" or "TRANSIT"; empty until set (a request then sets "DRIVING").
    const std::string& directionsTransportMode() const { return m_mode; }
    // An empty mode removes the stored one.
    void setDirectionsTransportMode(const std::string& mode);
    bool avoidTolls() const { return m_avoidTolls; }
    void setAvoidTolls(bool avoid);
    bool avoidHighways() const { return m_avoidHighways; }
    void setAvoidHighways(bool avoid);

    // --- Transit time (not stored) ---
    bool transitTimeIsNow() const { return m_transitTimeIsNow; }
    void setTransitTimeIsNow(bool now);
    bool transitTimeIsArrive() const { return m_transitTimeIsArrive; }
    void setTransitTimeIsArrive(bool arrive);
    // Seconds since 1970.
    std::optional<double> transitTimeDate() const { return m_transitTimeDate; }
    void setTransitTimeDate(std::optional<double> date);

    // --- Requests and routes ---
    // Clears the current directions and sends the first two destinations to
    // the bridge (the current-location text becomes the current-location
    // marker's position); the completion gets the bridge's answer unchanged,
    // and on success the caller hands the routes to loadDirectionsResult.
    void requestDirectionsWithCallback(LXBridgeCompletion completion);
    // Shows an answer: keeps the routes, has every route drawn, posts the
    // new-routes notification and selects route 0 kFirstRouteSelectionDelay
    // seconds later, if the same routes are still held then. Anything but a
    // non-empty array of routes is logged and ignored.
    // Taken by value: an answer handed over with std::move is kept without a copy.
    void loadDirectionsResult(nlohmann::json routes);
    const std::optional<nlohmann::json>& directionsSteps() const { return m_steps; }
    // Sets the routes without other effects (a pending route selection is dropped).
    void setDirectionsSteps(std::optional<nlohmann::json> steps);
    // -1: no single route is selected (all routes shown).
    int64_t currentRouteIndex() const { return m_currentRouteIndex; }
    void setCurrentRouteIndex(int64_t index) { m_currentRouteIndex = index; }
    void selectRouteAtIndex(int64_t index);
    void selectStepAtIndex(int64_t index);
    void clearCurrentDirections();
    // Answers shown since launch.
    int64_t numberOfRequestsMade() const { return m_numberOfRequestsMade; }
    // The map screen's directions strip (LXMapScreen); null before the screen exists.
    static std::shared_ptr<LXDirectionsStrip> directionsOverlay();

    // The arrival and departure values of a request, in milliseconds since 1970.
    std::optional<int64_t> arrivalTimeMilliseconds() const;
    std::optional<int64_t> departureTimeMilliseconds() const;

private:
    void migrateFromPreWaypointNSUD();
    void synchronizeDestinations();
    void routesChanged();

    std::vector<std::string> m_destinations;
    std::string m_mode;
    bool m_avoidTolls = false;
    bool m_avoidHighways = false;
    bool m_transitTimeIsNow = true;
    bool m_transitTimeIsArrive = true;
    std::optional<double> m_transitTimeDate;
    std::optional<nlohmann::json> m_steps;
    int64_t m_currentRouteIndex = -1;
    int64_t m_numberOfRequestsMade = 0;
    // Counts every change of the routes, so that a delayed selection can tell
    // whether the routes it was scheduled for are still the ones held.
    uint64_t m_routesGeneration = 0;
};
