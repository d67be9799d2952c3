#pragma once
// The nearby-search button on the main map, left of the map-type menu. Main
// thread only.

#include <memory>
#include <string>

#include "map/LXMapViewElement.h"

class UIButton;

class LXRadarSearchButton : public LXMapViewElement {
public:
    LXRadarSearchButton();

    std::string className() const override { return "LXRadarSearchButton"; }

    // Tells the map (which tells the map screen to open the nearby search).
    void radarSearchTapped();

    const std::shared_ptr<UIButton>& mainButton() const { return m_mainButton; }

private:
    std::shared_ptr<UIButton> m_mainButton;
};
