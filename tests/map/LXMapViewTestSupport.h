#pragma once
// A fixture with the main map made as the map screen makes it, its managers
// fresh, and a delegate that writes down every event it is told.

#include <memory>
#include <string>
#include <vector>

#include "core/managers/LXMarker.h"
#include "map/LXMapView.h"
#include "map/LXMapViewDelegate.h"
#include "platform/foundation/NSStringFormat.h"
#include "tests/support/CoreTest.h"

class RecordingMapDelegate : public LXMapViewDelegate {
public:
    std::vector<std::string> events;
    bool handlesMarkerTaps = true;
    CLLocationCoordinate2D lastCoordinate{0, 0};

    void mapViewWillMove(LXMapView&, bool gesture) override {
        events.push_back(gesture ? "willMove gesture" : "willMove");
    }
    void mapViewIdleAtCameraPosition(LXMapView&, const MapCameraPosition&) override {
        events.push_back("idle");
    }
    void mapViewDidTapAtCoordinate(LXMapView&, CLLocationCoordinate2D c) override {
        lastCoordinate = c;
        events.push_back("tapAtCoordinate");
    }
    void mapViewDidLongPressAtCoordinate(LXMapView&, CLLocationCoordinate2D c) override {
        lastCoordinate = c;
        events.push_back("longPress");
    }
    bool mapViewDidTapMarker(LXMapView&, LXMarker& marker) override {
        events.push_back("tapMarker " + marker.title());
        return handlesMarkerTaps;
    }
    void mapViewDidDropStreetViewManAtCoordinate(LXMapView&, CLLocationCoordinate2D c) override {
        lastCoordinate = c;
        events.push_back("dropStreetViewMan");
    }
    void mapViewDidTapRadarButton(LXMapView&) override { events.push_back("radar"); }
    void mapViewDidTapAlarmsButton(LXMapView&) override { events.push_back("alarms"); }
    void mapViewDidTapRouteTrackingButton(LXMapView&) override { events.push_back("routeTracking"); }
};

class MapViewFixture : public CoreTest {
protected:
    // A phone's map under a 64-point top guide, above a 44-point toolbar.
    static constexpr CGRect kMapFrame{{0, 0}, {375, 667}};

    void SetUp() override {
        CoreTest::SetUp();
        map = makeMap();
        delegate = std::make_shared<RecordingMapDelegate>();
        map->setDelegate(delegate);
        map->setShortcutSourcesForTesting([this] { return alarmsActive; }, [this] { return tracking; });
        map->layoutIfNeeded();
    }

    void TearDown() override {
        map.reset();
        CoreTest::TearDown();
    }

    static std::shared_ptr<LXMapView> makeMap() {
        return LXMapView::mapWithFrame(kMapFrame, MapCameraPosition::cameraWithTarget({0, 0}, 3));
    }

    // A search marker on the map at the map point `at`, selected.
    std::shared_ptr<LXMarker> selectMarkerAt(CGPoint at, std::shared_ptr<UIImage> icon, double anchorY) {
        auto marker =
            LXMarker::markerWithPosition(map->projection().coordinateForPoint(at), LXMarkerTypeSearchResult);
        marker->setTitle("Place");
        marker->setIcon(std::move(icon));
        marker->setGroundAnchor({0.5, anchorY});
        marker->setMap(map.get());
        map->setSelectedMarker(marker);
        return marker;
    }

    std::shared_ptr<LXMapView> map;
    std::shared_ptr<RecordingMapDelegate> delegate;
    bool alarmsActive = false;
    bool tracking = false;
};
