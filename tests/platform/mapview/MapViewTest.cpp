/*
 * Checks MapView behaviour through a RecordingDelegate that logs each callback as a string. Camera
 * moves, immediate or animated, report willMove and change at once, with idle coming later through
 * the event loop. The tests also cover gestures, zoom clamping, padding, tap hit-testing by z
 * order, the info window, long press and drag, overlay ownership and delegate lifetime. SetUp
 * builds a map with the recording delegate, makeMap() can be called again for a fresh pair, and
 * loop() from WayfelTest runs the virtual clock.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mapview/MapCircle.h"
#include "platform/mapview/MapMarker.h"
#include "platform/mapview/MapPolyline.h"
#include "platform/mapview/MapView.h"
#include "platform/mapview/MapViewDelegate.h"
#include "tests/support/WayfelTest.h"

namespace {

using Events = std::vector<std::string>;

// handleMarkerTaps is returned from didTapMarker; true tells the map the tap was handled, so it
// neither selects the marker nor moves the camera.
class RecordingDelegate : public MapViewDelegate {
public:
    Events events;
    bool handleMarkerTaps = false;

    void willMove(MapView&, bool gesture) override {
        events.push_back(gesture ? "willMove(gesture)" : "willMove");
    }
    void didChangeCameraPosition(MapView&, const MapCameraPosition&) override { events.push_back("change"); }
    void idleAtCameraPosition(MapView&, const MapCameraPosition&) override { events.push_back("idle"); }
    void didTapAtCoordinate(MapView&, CLLocationCoordinate2D) override { events.push_back("tapMap"); }
    void didLongPressAtCoordinate(MapView&, CLLocationCoordinate2D) override {
        events.push_back("longPress");
    }
    bool didTapMarker(MapView&, MapMarker& marker) override {
        events.push_back("tapMarker " + marker.title());
        return handleMarkerTaps;
    }
    void didTapInfoWindowOfMarker(MapView&, MapMarker& marker) override {
        events.push_back("tapInfo " + marker.title());
    }
    void didTapOverlay(MapView&, MapOverlay& overlay) override {
        events.push_back("tapOverlay " + overlay.title());
    }
    void didBeginDraggingMarker(MapView&, MapMarker&) override { events.push_back("beginDrag"); }
    void didDragMarker(MapView&, MapMarker&) override { events.push_back("drag"); }
    void didEndDraggingMarker(MapView&, MapMarker&) override { events.push_back("endDrag"); }
};

// repeat and join build the expected event sequences, such as one "change" per animation step.
Events repeat(const std::string& event, int times) {
    return Events(static_cast<size_t>(times), event);
}

Events join(std::initializer_list<Events> parts) {
    Events all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The way an app's own map class listens to itself.
class SelfListeningMap : public MapView, public MapViewDelegate {
public:
    // The map passes itself to setDelegateObserver in its own constructor, before any shared_ptr
    // to it exists.
    SelfListeningMap() : MapView(CGRectMake(0, 0, 100, 100)) { setDelegateObserver(this); }
    void idleAtCameraPosition(MapView&, const MapCameraPosition& position) override {
        restedAt.push_back(position);
    }
    std::vector<MapCameraPosition> restedAt;
};

class MapViewTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        makeMap();
    }

    // The map holds the delegate that the fixture's pointer keeps alive; AGoneDelegateIsNotCalled
    // resets that pointer to drop it.
    void makeMap() {
        map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480), MapCameraPosition{{0, 0}, 10, 0, 0});
        delegate = std::make_shared<RecordingDelegate>();
        map->setDelegate(delegate);
    }

    // setMap puts the marker on the map's overlay list in the order it was added; equal zIndex
    // values are then ordered by that.
    std::shared_ptr<MapMarker> addMarker(CLLocationCoordinate2D position, const std::string& title,
                                         int zIndex = 0) {
        auto marker = std::make_shared<MapMarker>(position);
        marker->setTitle(title);
        marker->setZIndex(zIndex);
        marker->setMap(map.get());
        return marker;
    }

    CGPoint pointOf(CLLocationCoordinate2D c) const { return map->projection().pointForCoordinate(c); }

    std::shared_ptr<MapView> map;
    std::shared_ptr<RecordingDelegate> delegate;
};

}  // namespace

// Each immediate move reports willMove and change at once. A single idle follows both, but only
// once the loop runs. zoomIn takes 12 to 13.
TEST_F(MapViewTest, ImmediateMovesComeToRestOnTheNextTurnOnce) {
    map->setCamera({{1, 1}, 12, 0, 0});
    map->moveCamera(MapCameraUpdate::zoomIn());
    EXPECT_EQ(delegate->events, (Events{"willMove", "change", "willMove", "change"}));
    loop().runUntilIdle();
    EXPECT_EQ(delegate->events, (Events{"willMove", "change", "willMove", "change", "idle"}));
    EXPECT_EQ(map->camera().zoom, 13.0f);
}

// An animation reports willMove at once, then kCameraAnimationSteps changes over
// kCameraAnimationDuration, ending exactly on the requested camera, and then idle. Running the
// loop again adds nothing, so the total is the step count plus 2.
TEST_F(MapViewTest, AnimatedMovesStepOnTheVirtualClockAndEndExactly) {
    const MapCameraPosition end{{2, -3}, 14, 90, 20};
    map->animateToCameraPosition(end);
    EXPECT_EQ(delegate->events, (Events{"willMove"}));
    EXPECT_TRUE(map->isAnimatingCamera());
    loop().advance(MapView::kCameraAnimationDuration / 2);
    EXPECT_GT(map->camera().zoom, 10.0f);
    EXPECT_LT(map->camera().zoom, 14.0f);
    loop().advance(MapView::kCameraAnimationDuration / 2 + 0.001);
    EXPECT_FALSE(map->isAnimatingCamera());
    EXPECT_EQ(map->camera(), end);
    EXPECT_EQ(delegate->events,
              join({{"willMove"}, repeat("change", MapView::kCameraAnimationSteps), {"idle"}}));
    loop().runUntilIdle();
    EXPECT_EQ(delegate->events.back(), "idle");
    EXPECT_EQ(delegate->events.size(), static_cast<size_t>(MapView::kCameraAnimationSteps) + 2);
}

// An immediate move part way through the animation cancels it: after a full second only that
// move's three events appear, and the zoom stays at 8.
TEST_F(MapViewTest, AnImmediateMoveStopsAnAnimation) {
    map->animateToZoom(15);
    loop().advance(0.1);
    delegate->events.clear();
    map->setCamera({{5, 5}, 8, 0, 0});
    loop().advance(1);
    EXPECT_EQ(delegate->events, (Events{"willMove", "change", "idle"}));
    EXPECT_EQ(map->camera().zoom, 8.0f);
}

// A pan of (100, -40) carries the coordinate under the centre from (160, 240) to (260, 200), with
// two change events. A pinch of scale 4 is log2(4) = 2 levels, so zoom goes from 10 to 12.
// Disabled gestures and a scale of 0 or infinity are refused with false.
TEST_F(MapViewTest, GesturesFollowTheFingerAndReportAsGestures) {
    CLLocationCoordinate2D underFinger = map->projection().coordinateForPoint({160, 240});
    ASSERT_TRUE(map->simulatePan(100, -40));
    loop().runUntilIdle();
    EXPECT_EQ(delegate->events, (Events{"willMove(gesture)", "change", "change", "idle"}));
    CGPoint now = pointOf(underFinger);
    EXPECT_NEAR(now.x, 260, 1e-6);
    EXPECT_NEAR(now.y, 200, 1e-6);

    delegate->events.clear();
    ASSERT_TRUE(map->simulatePinch(4));
    loop().runUntilIdle();
    EXPECT_EQ(delegate->events, (Events{"willMove(gesture)", "change", "idle"}));
    EXPECT_EQ(map->camera().zoom, 12.0f);

    map->settings().setAllGesturesEnabled(false);
    EXPECT_FALSE(map->simulatePan(10, 10));
    EXPECT_FALSE(map->simulatePinch(2));
    map->settings().zoomGestures = true;
    EXPECT_FALSE(map->simulatePinch(0));
    EXPECT_FALSE(map->simulatePinch(INFINITY));
}

TEST_F(MapViewTest, ZoomStaysInRangeAsAFloat) {
    map->setCamera({{0, 0}, INFINITY, 0, 0});
    EXPECT_EQ(map->camera().zoom, 21.0f);
    map->setCamera({{0, 0}, NAN, 0, 0});
    EXPECT_EQ(map->camera().zoom, 21.0f);
    map->setMinZoom(5, 9);
    EXPECT_EQ(map->camera().zoom, 9.0f);
    map->setMinZoom(9, 5);
    map->setMinZoom(0, 30);
    EXPECT_EQ(map->minZoom(), 5.0f);
    EXPECT_EQ(map->maxZoom(), 9.0f);
    map->moveCamera(MapCameraUpdate::fitBounds(CoordinateBounds({1, 1}, {1, 1})));
    EXPECT_EQ(map->camera().zoom, 9.0f);
}

// With top 100, left 0, bottom 20 and right 40, the target lands at x = 0 + 280 / 2 = 140 and y =
// 100 + 360 / 2 = 280.
TEST_F(MapViewTest, PaddingPutsTheTargetAtThePaddedCentre) {
    map->setPadding({100, 0, 20, 40});
    CGPoint center = pointOf(map->camera().target);
    EXPECT_NEAR(center.x, 140, 1e-9);
    EXPECT_NEAR(center.y, 280, 1e-9);
}

// The tap lands on the pin's icon, 30 points above its position. If the delegate handles it,
// nothing is selected and the camera stays. Otherwise the marker is selected,
// onSelectedMarkerChanged fires once, and within a second the camera is centred on the marker.
// Both runs report the tap first.
TEST_F(MapViewTest, MarkerTapsHandledOrSelectedAndCentred) {
    struct Case {
        bool handled;
        bool selected;
    };
    for (Case c : {Case{true, false}, Case{false, true}}) {
        makeMap();
        delegate->handleMarkerTaps = c.handled;
        const CLLocationCoordinate2D where{0.05, 0.05};
        auto marker = addMarker(where, "pin");
        int selections = 0;
        map->onSelectedMarkerChanged = [&](MapMarker*) { ++selections; };
        CGPoint p = pointOf(where);
        // The default pin stands on its position: its icon is above the point.
        map->simulateTapAtPoint({p.x + 5, p.y - 30});
        loop().advance(1);
        EXPECT_EQ(map->selectedMarker() == marker, c.selected) << c.handled;
        EXPECT_EQ(selections, c.selected ? 1 : 0) << c.handled;
        bool centred = std::abs(map->camera().target.latitude - where.latitude) < 1e-9;
        EXPECT_EQ(centred, c.selected) << c.handled;
        EXPECT_EQ(delegate->events.front(), "tapMarker pin") << c.handled;
    }
}

// Taps above the shared position hit "high" by its z index. The polyline ignores taps until it is
// made tappable; then a tap 6 points from it hits the line, while one 20 points away falls to the
// map. The tappable circle is hit, and once "high" is gone, "later" beats "low" at equal z because
// it was added after.
TEST_F(MapViewTest, TapsHitTheTopmostThingFirst) {
    auto low = addMarker({0, 0}, "low", 1);
    auto high = addMarker({0, 0}, "high", 2);
    auto later = addMarker({0, 0}, "later", 1);
    auto line = std::make_shared<MapPolyline>(MapMutablePath({{-0.1, -0.1}, {-0.1, 0.1}}));
    line->setTitle("route");
    line->setStrokeWidth(4);
    line->setMap(map.get());
    auto area = std::make_shared<MapCircle>(CLLocationCoordinate2D{0.1, 0}, 200);
    area->setTitle("area");
    area->setTappable(true);
    area->setMap(map.get());

    delegate->handleMarkerTaps = true;
    CGPoint center = pointOf({0, 0});
    CGPoint onLine = pointOf({-0.1, 0});
    map->simulateTapAtPoint({center.x, center.y - 10});
    map->simulateTapAtPoint({onLine.x, onLine.y + 6});  // not tappable yet
    line->setTappable(true);
    map->simulateTapAtPoint({onLine.x, onLine.y + 6});
    map->simulateTapAtPoint({onLine.x, onLine.y + 20});
    map->simulateTapAtPoint(pointOf({0.1, 0}));
    high->setMap(nullptr);
    map->simulateTapAtPoint({center.x, center.y - 10});
    EXPECT_EQ(delegate->events, (Events{"tapMarker high", "tapMap", "tapOverlay route", "tapMap",
                                        "tapOverlay area", "tapMarker later"}));
}

// A tap at the info window's centre reports tapInfo. A drag is refused until the marker is
// draggable; then it reports begin, drag and end, and the marker's position ends up under (10,
// 10).
TEST_F(MapViewTest, InfoWindowLongPressAndDrag) {
    auto marker = addMarker({0, 0}, "pin");
    map->setSelectedMarker(marker);
    auto window = map->infoWindowRect();
    ASSERT_TRUE(window.has_value());
    map->simulateTapAtPoint({CGRectGetMidX(*window), CGRectGetMidY(*window)});
    map->simulateLongPressAtPoint({10, 10});
    EXPECT_FALSE(map->simulateDragMarker(*marker, {10, 10}));
    marker->setDraggable(true);
    EXPECT_TRUE(map->simulateDragMarker(*marker, {10, 10}));
    CGPoint dropped = pointOf(marker->position());
    EXPECT_NEAR(dropped.x, 10, 1e-6);
    EXPECT_NEAR(dropped.y, 10, 1e-6);
    EXPECT_EQ(delegate->events, (Events{"tapInfo pin", "longPress", "beginDrag", "drag", "endDrag"}));
    // A tap on open map closes the selection.
    map->simulateTapAtPoint({300, 470});
    EXPECT_EQ(map->selectedMarker(), nullptr);
}

// Overlays are kept in the order they were added, markers and polylines together. Moving a marker
// to another map takes it off this one and clears its selection, and selecting a marker that is
// not on this map is ignored. clear() detaches every overlay.
TEST_F(MapViewTest, SettingTheMapAddsMovesAndRemovesOverlays) {
    auto other = std::make_shared<MapView>(CGRectMake(0, 0, 100, 100));
    auto a = addMarker({0, 0}, "a");
    auto line = std::make_shared<MapPolyline>();
    line->setMap(map.get());
    auto b = addMarker({1, 1}, "b");
    ASSERT_EQ(map->overlays().size(), 3u);
    EXPECT_EQ(map->overlays()[0], a);
    EXPECT_EQ(map->overlays()[1], line);
    EXPECT_EQ(map->overlays()[2], b);

    map->setSelectedMarker(a);
    a->setMap(other.get());
    EXPECT_EQ(a->map(), other.get());
    EXPECT_EQ(map->selectedMarker(), nullptr);
    EXPECT_EQ(map->overlays().size(), 2u);
    EXPECT_EQ(other->overlays().size(), 1u);

    map->setSelectedMarker(a);  // not on this map
    EXPECT_EQ(map->selectedMarker(), nullptr);

    line->setMap(nullptr);
    EXPECT_EQ(map->overlays().size(), 1u);
    map->clear();
    EXPECT_TRUE(map->overlays().empty());
    EXPECT_EQ(b->map(), nullptr);

    // The map keeps what is on it alive; a dying map lets its overlays go.
    std::weak_ptr<MapMarker> kept = b;
    b->setMap(map.get());
    b.reset();
    EXPECT_FALSE(kept.expired());
    other.reset();
    EXPECT_EQ(a->map(), nullptr);

    MapMarker unowned;
    unowned.setMap(map.get());
    EXPECT_EQ(unowned.map(), nullptr);
    EXPECT_EQ(map->overlays().size(), 1u);
}

// Once the delegate is gone, camera moves and taps go ahead without calling it, and the camera
// keeps its zoom of 5.
TEST_F(MapViewTest, AGoneDelegateIsNotCalled) {
    delegate.reset();
    map->setCamera({{1, 1}, 5, 0, 0});
    map->simulateTapAtPoint({5, 5});
    loop().runUntilIdle();
    EXPECT_EQ(map->camera().zoom, 5.0f);
}

// The self-listening map gets exactly one idle at the camera it was set to, and can still take a
// separate delegate afterwards.
TEST_F(MapViewTest, AMapMayBeItsOwnDelegate) {
    auto self = std::make_shared<SelfListeningMap>();
    self->setCamera({{3, 4}, 6, 0, 0});
    loop().runUntilIdle();
    ASSERT_EQ(self->restedAt.size(), 1u);
    EXPECT_EQ(self->restedAt[0].zoom, 6.0f);
    self->setDelegate(delegate);
    EXPECT_EQ(self->delegate(), delegate);
}
