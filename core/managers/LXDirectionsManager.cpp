#include "core/managers/LXDirectionsManager.h"

#include <memory>

#include "platform/log/Log.h"

namespace {
std::unique_ptr<LXDirectionsManager>& slot() {
    static std::unique_ptr<LXDirectionsManager> manager;
    return manager;
}
}  // namespace

LXDirectionsManager& LXDirectionsManager::sharedManager() {
    if (!slot()) {
        slot() = std::make_unique<LXDirectionsManager>();
    }
    return *slot();
}

void LXDirectionsManager::resetSharedManager() { slot().reset(); }

void LXDirectionsManager::clearDestinations() { m_destinations.clear(); }

void LXDirectionsManager::setDestination(const std::string& text, size_t index) {
    if (index >= m_destinations.size()) {
        m_destinations.resize(index + 1);
    }
    m_destinations[index] = text;
}

void LXDirectionsManager::setDirectionsTransportMode(const std::string& mode) { m_mode = mode; }

void LXDirectionsManager::setDirectionsSteps(std::optional<nlohmann::json> steps) { m_steps = std::move(steps); }

void LXDirectionsManager::setTransitTimeDate(std::optional<double> date) { m_transitTimeDate = date; }

void LXDirectionsManager::setTransitTimeIsArrive(bool arrive) { m_transitTimeIsArrive = arrive; }

void LXDirectionsManager::setTransitTimeIsNow(bool now) { m_transitTimeIsNow = now; }
