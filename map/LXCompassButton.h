#pragma once
// The compass on the main map: a needle that keeps pointing north as the map
// turns; a tap turns the map north up. Main thread only.

#include <memory>
#include <string>

#include "map/LXMapViewElement.h"

class UIImageView;

class LXCompassButton : public LXMapViewElement {
public:
    LXCompassButton();

    std::string className() const override { return "LXCompassButton"; }

    // Turns the needle by -bearing whole degrees.
    void updateBearingTo(int bearing);
    // Records "Compass Tapped" and animates the map's bearing to 0.
    void compassTapped();

    const std::shared_ptr<UIImageView>& pinImageView() const { return m_pinImageView; }

private:
    std::shared_ptr<UIImageView> m_pinImageView;
};
