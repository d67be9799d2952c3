#pragma once
// The map screen for core tests: a bare platform map as the main map (with
// the platform's fit for the screen's rules), a directions strip that keeps
// what it is told, a details panel whose state the test sets, and a list of
// the screen calls the services made. install() hands one in; it is
// LXMapScreen::shared() while the test holds it. Main thread only.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/managers/LXDirectionsStrip.h"
#include "core/managers/LXMapScreen.h"
#include "core/managers/LXMarker.h"
#include "platform/mapview/MapCameraUpdate.h"
#include "platform/mapview/MapView.h"

class FakeDirectionsStrip : public LXDirectionsStrip {
public:
    void setVisible(bool shown) override { visible = shown; }
    void reload() override { ++reloads; }
    void setCurrentStep(int64_t index) override { currentStep = index; }

    bool visible = false;
    int reloads = 0;
    int64_t currentStep = -1;
};

class FakeMapScreen : public LXMapScreen {
public:
    static constexpr double kFitInset = 10;

    static std::shared_ptr<FakeMapScreen> install() {
        auto screen = std::make_shared<FakeMapScreen>();
        LXMapScreen::setShared(screen);
        return screen;
    }

    std::shared_ptr<MapView> mainMapView() const override { return map; }
    void animateMainMapToFitBounds(const CoordinateBounds& bounds) override {
        calls.push_back("fit");
        map->animateWithCameraUpdate(MapCameraUpdate::fitBounds(bounds, kFitInset));
    }
    double zoomLevelRequiredForBounds(const CoordinateBounds& bounds) const override {
        return std::floor(map->cameraForUpdate(MapCameraUpdate::fitBounds(bounds, kFitInset)).zoom);
    }
    void renderInfoWindow() override { calls.push_back("renderInfoWindow"); }
    void mainMapDidTapMarker(LXMarker& marker) override { calls.push_back("tap " + marker.title()); }
    double screenWidth() override { return map->bounds().size.width; }
    std::shared_ptr<LXDirectionsStrip> directionsStrip() const override { return strip; }
    bool detailViewShown() const override { return panelShown; }
    bool detailViewIsChild() const override { return panelIsChild; }
    void hideDetailViewAnimated(bool) override {
        calls.push_back("hideDetailView");
        panelShown = false;
    }
    void updateDetailsForCurrentLocationMarker() override { calls.push_back("updateDetails"); }

    std::shared_ptr<MapView> map = std::make_shared<MapView>(CGRect{{0, 0}, {320, 480}});
    std::shared_ptr<FakeDirectionsStrip> strip = std::make_shared<FakeDirectionsStrip>();
    bool panelShown = false;
    bool panelIsChild = false;
    std::vector<std::string> calls;
};
