#include "core/managers/LXSearchManager.h"

#include <memory>

#include "core/companion/Ratewick.h"
#include "core/location/LXLocationManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "platform/log/Log.h"

namespace {
std::unique_ptr<LXSearchManager>& slot() {
    static std::unique_ptr<LXSearchManager> manager;
    return manager;
}

bool canBePlaced(const nlohmann::json& record) {
    if (!record.is_object()) {
        return false;
    }
    const auto position = record.find("position");
    return position != record.end() && position->is_string();
}
}  // namespace

nlohmann::json LXSearchManager::usablePlaces(const std::optional<nlohmann::json>& reply) {
    nlohmann::json kept = nlohmann::json::array();
    if (!reply || !reply->is_array()) {
        if (reply) {
            LXLog("a reply that is not a list holds no places");
        }
        return kept;
    }
    for (const nlohmann::json& record : *reply) {
        if (canBePlaced(record)) {
            kept.push_back(record);
        }
    }
    if (kept.size() != reply->size()) {
        LXLog("{} of {} search results dropped: not a place with a position", reply->size() - kept.size(),
              reply->size());
    }
    return kept;
}

LXSearchManager& LXSearchManager::sharedManager() {
    if (!slot()) {
        slot() = std::make_unique<LXSearchManager>();
    }
    return *slot();
}

void LXSearchManager::resetSharedManager() {
    slot().reset();
}

void LXSearchManager::loadSearchResponse(const nlohmann::json& results) {
    if (!results.is_array()) {
        LXLog("search response ignored: a list was expected, not {}", results.type_name());
        return;
    }
    nlohmann::json kept = usablePlaces(results);

    ++m_numberOfRequestsMade;
    if (m_numberOfRequestsMade > kSignificantRequestCount) {
        Ratewick::userDidSignificantEvent(true);
    }
    LXDirectionsManager::sharedManager().clearCurrentDirections();
    clearCurrentSearch();
    m_searchResults = std::move(kept);
    LXLocationManager::sharedManager().setCurrentLocationTrackingMode(0);
    LXMapOverlayManager::sharedManager().addMarkersForSearchResults(*m_searchResults);
}

void LXSearchManager::clearCurrentSearch() {
    LXMapOverlayManager::sharedManager().removeAllSearchMarkers();
}
