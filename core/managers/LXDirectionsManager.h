#pragma once
// The directions manager's state that a routing hand-over writes. Requests,
// routes and their drawing follow with the manager itself. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class LXDirectionsManager {
public:
    static LXDirectionsManager& sharedManager();
    static void resetSharedManager();

    void clearDestinations();
    void setDestination(const std::string& text, size_t index);
    const std::vector<std::string>& destinations() const { return m_destinations; }
    void setDirectionsTransportMode(const std::string& mode);
    const std::string& directionsTransportMode() const { return m_mode; }
    void setDirectionsSteps(std::optional<nlohmann::json> steps);
    void setTransitTimeDate(std::optional<double> date);
    void setTransitTimeIsArrive(bool arrive);
    void setTransitTimeIsNow(bool now);
    bool transitTimeIsArrive() const { return m_transitTimeIsArrive; }
    bool transitTimeIsNow() const { return m_transitTimeIsNow; }
    std::optional<double> transitTimeDate() const { return m_transitTimeDate; }

private:
    std::vector<std::string> m_destinations;
    std::string m_mode = "DRIVING";
    std::optional<nlohmann::json> m_steps;
    std::optional<double> m_transitTimeDate;
    bool m_transitTimeIsArrive = false;
    bool m_transitTimeIsNow = true;
};
