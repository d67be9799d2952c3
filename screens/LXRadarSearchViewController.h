#pragma once
// The nearby-search screen. So far: the region it was opened for; its
// categories and requests follow with the screen itself. Main thread only.

#include "platform/mapview/MapProjection.h"
#include "platform/uikit/UIViewController.h"

class LXRadarSearchViewController : public UIViewController {
public:
    // `delegate`: the map screen that presents this one.
    LXRadarSearchViewController(UIViewController* delegate, const MapVisibleRegion& visibleRegion)
        : m_delegate(delegate), m_visibleRegion(visibleRegion) {}

    std::string className() const override { return "LXRadarSearchViewController"; }

    const MapVisibleRegion& visibleRegion() const { return m_visibleRegion; }
    UIViewController* delegate() const { return m_delegate; }

private:
    UIViewController* m_delegate;
    MapVisibleRegion m_visibleRegion;
};
