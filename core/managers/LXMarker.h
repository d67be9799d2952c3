#pragma once
// The one marker of the app: every pin, dot and arrow on a map. It adds to the
// platform marker what the app knows of the place behind it; setting its kind
// sets its icon and ground anchor. Main thread only.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/mapview/CoordinateBounds.h"
#include "platform/mapview/MapMarker.h"

// Plain enums with a fixed width: a value outside the list is still stored as given.
enum LXMarkerType : int32_t {
    LXMarkerTypeSearchResult = 0,
    LXMarkerTypeBookmark = 1,
    LXMarkerTypeDroppedPin = 2,
    LXMarkerTypeCurrentLocation = 3,
    LXMarkerTypePanorama = 4,
    LXMarkerTypeDirectionsStep = 5,
    LXMarkerTypeRouteEnd = 6,
};

enum LXStreetViewStatus : int32_t {
    LXStreetViewStatusUnknown = 0,
    LXStreetViewStatusUnavailable = 1,
    LXStreetViewStatusAvailable = 2,
};

class LXMarker : public MapMarker {
public:
    // What the info window shows of a marker. The text form concatenates the
    // fields, so two different markers can share a text ("a0" + "x" and "a" +
    // "0x"); compare the values, which compare field by field.
    struct MarkerHash {
        std::string coordinateText;
        std::optional<std::string> address;
        int32_t streetViewStatus = 0;
        // The platform title; empty counts as absent.
        std::string title;

        // "%@%@%i%@": coordinate text, address, status, title; an absent address
        // or title gives kAbsentPlaceholder.
        std::string text() const;
        bool operator==(const MarkerHash&) const = default;
    };
    static constexpr const char* kAbsentPlaceholder = "(null)";

    // A new marker at `position` with the look of `type`, not on any map.
    static std::shared_ptr<LXMarker> markerWithPosition(CLLocationCoordinate2D position, LXMarkerType type);

    LXMarker() = default;

    LXMarkerType markerType() const { return m_markerType; }
    // Stores the kind and applies its icon and ground anchor; a kind outside the
    // list keeps the icon, gets the pin anchor and a log line.
    void setMarkerType(LXMarkerType type);

    MarkerHash markerHash() const;

    // 0-based place in the result list or route (the route end: the number of steps).
    int64_t index() const { return m_index; }
    void setIndex(int64_t index) { m_index = index; }
    // Route markers: the route's number of steps.
    int64_t count() const { return m_count; }
    void setCount(int64_t count) { m_count = count; }
    LXStreetViewStatus streetViewStatus() const { return m_streetViewStatus; }
    void setStreetViewStatus(LXStreetViewStatus status) { m_streetViewStatus = status; }
    const std::optional<std::string>& address() const { return m_address; }
    void setAddress(std::optional<std::string> address) { m_address = std::move(address); }
    bool isHotel() const { return m_isHotel; }
    void setIsHotel(bool isHotel) { m_isHotel = isHotel; }
    // The key for a place-details request; none for pins, bookmarks, the current location and routes.
    const std::optional<std::string>& placesKey() const { return m_placesKey; }
    void setPlacesKey(std::optional<std::string> key) { m_placesKey = std::move(key); }
    const std::optional<CoordinateBounds>& bounds() const { return m_bounds; }
    void setBounds(std::optional<CoordinateBounds> bounds) { m_bounds = std::move(bounds); }
    // A step marker's step record; the route-end marker's whole route record. Never changed.
    const std::shared_ptr<const nlohmann::json>& directionsStep() const { return m_directionsStep; }
    void setDirectionsStep(std::shared_ptr<const nlohmann::json> step) { m_directionsStep = std::move(step); }

private:
    LXMarkerType m_markerType = LXMarkerTypeSearchResult;
    int64_t m_index = 0;
    int64_t m_count = 0;
    LXStreetViewStatus m_streetViewStatus = LXStreetViewStatusUnknown;
    std::optional<std::string> m_address;
    bool m_isHotel = false;
    std::optional<std::string> m_placesKey;
    std::optional<CoordinateBounds> m_bounds;
    std::shared_ptr<const nlohmann::json> m_directionsStep;
};
