#pragma once
// The statistics of one recorded route. So far: the route it was opened for;
// the figures and the map follow with the screen itself. Main thread only.

#include <memory>

#include "platform/uikit/UIViewController.h"

class LXRouteTrackerRoute;

class LXRouteTrackerStatisticsViewController : public UIViewController {
public:
    explicit LXRouteTrackerStatisticsViewController(std::shared_ptr<LXRouteTrackerRoute> route)
        : m_route(std::move(route)) {}

    std::string className() const override { return "LXRouteTrackerStatisticsViewController"; }

    const std::shared_ptr<LXRouteTrackerRoute>& route() const { return m_route; }

private:
    std::shared_ptr<LXRouteTrackerRoute> m_route;
};
