#pragma once
// The map screen. So far: the root of the navigation stack, the target of
// start-up's notices, the first-appearance duties and the directions entry;
// the map, its bars and events follow with the screen itself. Main thread only.

#include <memory>

#include "platform/uikit/UIViewController.h"

class LXDirectionsViewController;
class MapView;

class LXMapViewController : public UIViewController {
public:
    std::string className() const override { return "LXMapViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Opens the directions screen and returns it.
    std::shared_ptr<LXDirectionsViewController> directionsTapped(const void* sender);

    // Tests: the once-per-process first appearance happens again.
    static void resetFirstAppearance();

    // The platform map view the screen shows (its own map view class follows with the screen).
    const std::shared_ptr<MapView>& mapView() const { return m_mapView; }

private:
    std::shared_ptr<MapView> m_mapView;
};
