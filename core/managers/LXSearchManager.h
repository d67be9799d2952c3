#pragma once
// The one holder of the current search results. Whichever screen got a list of
// places hands it to loadSearchResponse, which clears directions and the old
// result markers, stops following the user and has the overlay manager put one
// marker per place on the map. From the third list on, each one is a
// significant event for the rating prompt.
//
// Place records are the page's JSON objects as they arrive ("title",
// "description", "position", optional "bounds", "types", "placesKey"; details
// answers add "place_id", "website", "reviews", ...); they are never changed.
//
// Main thread only.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

class LXSearchManager {
public:
    // Lists loaded beyond this many count as significant events.
    static constexpr int64_t kSignificantRequestCount = 2;

    static LXSearchManager& sharedManager();
    // Tests and relaunch: forget the shared manager; the next use makes a new one.
    static void resetSharedManager();

    // The places of a reply that can be shown: the records (objects) with a
    // text "position", in their order; anything but a list has none. Screens
    // list exactly these, so row i is the marker of index i. A log line says
    // how many were left out.
    static nlohmann::json usablePlaces(const std::optional<nlohmann::json>& reply);

    // Shows a list of place records (a details record comes as a one-element
    // list). Anything but an array is logged and ignored, so the results held
    // stay. Of the entries, only the usable places are kept and put on the map.
    void loadSearchResponse(const nlohmann::json& results);
    // Removes every search-result marker from the map; the results stay.
    void clearCurrentSearch();

    // The list last shown (only the entries that were kept); none until then.
    const std::optional<nlohmann::json>& searchResults() const { return m_searchResults; }
    // Lists shown since launch.
    int64_t numberOfRequestsMade() const { return m_numberOfRequestsMade; }

private:
    std::optional<nlohmann::json> m_searchResults;
    int64_t m_numberOfRequestsMade = 0;
};
