/*
 * Tests the shared map overlay manager against a fresh 320x480 map view by feeding it directions
 * JSON, search results, tracked route records, alarm regions, locations and headings, then reading
 * back the overlays, markers and camera. Each test's SetUp attaches a new map to the singleton and
 * clears the log, so log checks see only that test's lines. Delayed work, such as the first route
 * selection and the centring on a single result, is run by advancing the test loop by the
 * manager's own delay constants instead of waiting. Camera animations are finished with settle
 * before the camera is read.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMarker.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapCircle.h"
#include "platform/mapview/MapPolyline.h"
#include "platform/mapview/MapView.h"
#include "platform/mapview/MapViewDelegate.h"
#include "tests/support/CoreTest.h"

namespace {

using nlohmann::json;

json segment(int points, double latitude) {
    json path = json::array();
    for (int i = 0; i < points; ++i) {
        path.push_back(std::to_string(latitude) + "," + std::to_string(0.01 * i));
    }
    return {{"path", path}};
}

// Builds a step between two "lat,lng" strings. Only steps built with instructions get the key, and
// the first test shows that only those steps get markers.
json step(bool instructions, const std::string& start, const std::string& end) {
    json s = {{"startLatLng", start}, {"endLatLng", end}};
    if (instructions) {
        s["instructions"] = "Turn";
    }
    return s;
}

// Route 0: segments of 3, 1 and 2 points; steps with, without and with
// instructions (the last one a single point). Route 1: one segment of 2.
json twoRoutes() {
    // Route 0's segments join into 3 + 1 + 2 = 6 points, the count the selected polyline is
    // expected to have. Its bounds run from 51.0 to 51.2 in latitude, so fitting them centres the
    // camera near 51.1.
    json route0 = {{"path", {segment(3, 51.0), segment(1, 51.1), segment(2, 51.2)}},
                   {"steps",
                    {step(true, "51.000000,0.000000", "51.010000,0.010000"),
                     step(false, "51.010000,0.010000", "51.100000,0.000000"),
                     step(true, "51.200000,0.000000", "51.200000,0.000000")}},
                   {"endLatLng", "51.200000,0.010000"},
                   {"bounds", "51.0,0.0,51.2,0.02"}};
    json route1 = {{"path", {segment(2, 52.0)}},
                   {"steps", json::array()},
                   {"endLatLng", "52.000000,0.010000"},
                   {"bounds", "52.0,0.0,52.0,0.01"}};
    return {route0, route1};
}

// Keeps the map's overlays of type T in the map's own order. The tests index the result, for
// example lines.back() for the selected route, so they depend on that order following the order of
// drawing.
template <typename T>
std::vector<std::shared_ptr<T>> onMap(const MapView& map) {
    std::vector<std::shared_ptr<T>> found;
    for (const std::shared_ptr<MapOverlay>& overlay : map.overlays()) {
        if (auto typed = std::dynamic_pointer_cast<T>(overlay)) {
            found.push_back(typed);
        }
    }
    return found;
}

}  // namespace

class MapOverlayManagerTest : public CoreTest {
protected:
    // The manager is a process-wide singleton, so each test gives it a new map, and everything
    // drawn lands on a map no earlier test has touched.
    void SetUp() override {
        CoreTest::SetUp();
        map = std::make_shared<MapView>(CGRectMake(0, 0, 320, 480));
        overlays().setMapView(map);
        Log::clear();
    }
    LXMapOverlayManager& overlays() { return LXMapOverlayManager::sharedManager(); }
    // One second of loop time is taken as long enough for any camera animation to finish.
    void settle() { loop().advance(1.0); }

    std::shared_ptr<MapView> map;
};

TEST_F(MapOverlayManagerTest, DirectionsDrawGreyRoutesThenTheSelectedRouteWithItsMarkers) {
    LXDirectionsManager::sharedManager().loadDirectionsResult(twoRoutes());

    // Route 0's one-point segment gets no grey line. That leaves its 3- and 2-point segments, both
    // titled "0", and route 1's segment titled "1", all grey and 3 wide.
    auto lines = onMap<MapPolyline>(*map);
    ASSERT_EQ(lines.size(), 3u);
    std::vector<std::string> tags;
    for (const auto& line : lines) {
        tags.push_back(line->title());
        EXPECT_EQ(line->strokeColor(), UIColor::colorWithRGBA(0.45, 0.45, 0.45, 1.0));
        EXPECT_EQ(line->strokeWidth(), 3);
    }
    EXPECT_EQ(tags, (std::vector<std::string>{"0", "0", "1"}));
    EXPECT_EQ(lines[0]->path().count(), 3u);
    EXPECT_EQ(lines[1]->path().count(), 2u);
    EXPECT_FALSE(overlays().selectedRoutePolyline());
    EXPECT_TRUE(onMap<LXMarker>(*map).empty());

    // After the first-route selection delay, route 0 is drawn on top as one untitled purple line
    // through all six points, the lone point included.
    loop().advance(LXDirectionsManager::kFirstRouteSelectionDelay);
    lines = onMap<MapPolyline>(*map);
    ASSERT_EQ(lines.size(), 4u);
    const auto& selected = overlays().selectedRoutePolyline();
    ASSERT_TRUE(selected);
    EXPECT_EQ(lines.back(), selected);
    EXPECT_EQ(selected->path().count(), 6u);
    EXPECT_EQ(selected->strokeColor(), UIColor::colorWithRGBA(0.5, 0, 0.95, 1.0));
    EXPECT_TRUE(selected->title().empty());

    struct Expected {
        LXMarkerType type;
        int64_t index;
        int64_t count;
    };
    // Steps 0 and 2 have instructions and get markers, while step 1 gets none and leaves a gap in
    // the indices. The end marker takes index 3, and every marker carries count 4: three steps
    // plus the end.
    const std::vector<Expected> expected = {
        {LXMarkerTypeDirectionsStep, 0, 4}, {LXMarkerTypeDirectionsStep, 2, 4}, {LXMarkerTypeRouteEnd, 3, 4}};
    auto markers = onMap<LXMarker>(*map);
    ASSERT_EQ(markers.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(markers[i]->markerType(), expected[i].type);
        EXPECT_EQ(markers[i]->index(), expected[i].index);
        EXPECT_EQ(markers[i]->count(), expected[i].count);
    }
    // The route-end marker sits at the route's endLatLng, 51.2.
    EXPECT_NEAR(markers[2]->position().latitude, 51.2, 1e-5);
    EXPECT_EQ(overlays().directionsMarkerAtIndex(2), markers[1]);
    // Step 1 had no instructions, so asking for its marker gives nothing.
    EXPECT_FALSE(overlays().directionsMarkerAtIndex(1));

    // The route is fitted; a single-point step would need an infinite zoom and gets the top step zoom.
    settle();
    EXPECT_NEAR(map->camera().target.latitude, 51.1, 0.01);
    // Step 2 starts and ends at the same point, so fitting it would need unbounded zoom. It gets
    // kStepMaxZoom, its marker is selected and the camera centres on 51.2.
    overlays().zoomForDirectionsStepAtIndex(2);
    settle();
    EXPECT_EQ(map->camera().zoom, LXMapOverlayManager::kStepMaxZoom);
    EXPECT_EQ(map->selectedMarker(), markers[1]);
    EXPECT_NEAR(map->camera().target.latitude, 51.2, 1e-6);

    // Clearing the directions removes every overlay and the selection, and empties the manager's
    // route and marker lists.
    LXDirectionsManager::sharedManager().clearCurrentDirections();
    EXPECT_TRUE(map->overlays().empty());
    EXPECT_FALSE(map->selectedMarker());
    EXPECT_TRUE(overlays().routePathObjects().empty());
    EXPECT_TRUE(overlays().directionsMarkers().empty());
}

// The cases show the step zoom is clamped to 13..16 and then rounded down: 14.9 gives 14, 2 gives
// 13 and 21 gives 16. Infinity, 1e30 and NaN give 16 and -infinity gives 13, so out-of-range
// values are already at a bound when they are rounded.
TEST_F(MapOverlayManagerTest, StepZoomIsClampedBeforeItBecomesAWholeNumber) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, float>> cases = {
        {14.9, 14}, {2, 13}, {21, 16}, {inf, 16}, {-inf, 13}, {std::nan(""), 16}, {1e30, 16}, {13, 13}};
    for (const auto& [zoom, expected] : cases) {
        EXPECT_EQ(LXMapOverlayManager::clampedStepZoom(zoom), expected) << zoom;
    }
}

TEST_F(MapOverlayManagerTest, OneSearchResultIsCentredShortlyAfterAndSeveralAreFittedAtOnce) {
    // Sets a known bearing of 30 and a tilt of 20 to check that centring on a result keeps them.
    map->moveCamera(MapCameraUpdate::setCamera(MapCameraPosition::cameraWithTarget({10, 10}, 5, 30, 20)));
    json one = json::array({{{"title", "Inn"},
                             {"description", "1 High St"},
                             {"position", "51.500000,-0.100000"},
                             {"types", {"lodging"}},
                             {"placesKey", "k1"}}});
    // A single result adds its marker at once but leaves the camera alone until
    // kSingleResultZoomDelay has passed. Then it centres at kCenteringZoom and selects the marker.
    overlays().addMarkersForSearchResults(one);
    auto marker = overlays().searchMarkerAtIndex(0);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->map(), map.get());
    // The "lodging" type makes the result a hotel. Entry A at the end, which has no types, is not
    // one.
    EXPECT_TRUE(marker->isHotel());
    EXPECT_EQ(marker->address(), "1 High St");
    EXPECT_EQ(marker->placesKey(), "k1");
    EXPECT_FALSE(map->isAnimatingCamera());
    loop().advance(LXMapOverlayManager::kSingleResultZoomDelay);
    settle();
    EXPECT_EQ(map->camera().zoom, LXMapOverlayManager::kCenteringZoom);
    EXPECT_NEAR(map->camera().target.latitude, 51.5, 1e-6);
    EXPECT_EQ(map->camera().bearing, 30);
    EXPECT_EQ(map->camera().viewingAngle, 20);
    EXPECT_EQ(map->selectedMarker(), marker);

    // Cleared before its delayed centring: nothing moves.
    overlays().removeAllSearchMarkers();
    EXPECT_TRUE(map->overlays().empty());
    EXPECT_FALSE(map->selectedMarker());
    // Adding and then removing before the delay must cancel the pending centring. The zoom of 5
    // set afterwards survives the settle.
    overlays().addMarkersForSearchResults(one);
    overlays().removeAllSearchMarkers();
    map->moveCamera(MapCameraUpdate::zoomTo(5));
    settle();
    EXPECT_EQ(map->camera().zoom, 5);

    json several =
        json::array({{{"title", "A"}, {"position", "51.000000,0.000000"}},
                     {{"title", "B"}, {"position", "52.000000,1.000000"}, {"bounds", "52,1,52.5,1.5"}}});
    // Several results fit the camera straight away, with animation, over every position and any
    // given bounds. A's position (51,0) and the far corner of B's bounds (52.5,1.5) must both be
    // in view.
    overlays().addMarkersForSearchResults(several);
    EXPECT_TRUE(map->isAnimatingCamera());
    settle();
    const MapProjection projection = map->projection();
    for (CLLocationCoordinate2D corner : {CLLocationCoordinate2D{51, 0}, CLLocationCoordinate2D{52.5, 1.5}}) {
        EXPECT_TRUE(projection.containsCoordinate(corner)) << corner.latitude;
    }
    EXPECT_FALSE(overlays().searchMarkerAtIndex(0)->isHotel());
    EXPECT_EQ(overlays().searchMarkerAtIndex(1)->title(), "B");

    // Malformed input draws nothing and keeps what is there.
    overlays().addMarkersForSearchResults(json::object());
    overlays().addMarkersForSearchResults(json::array({json{{"title", "no position"}}}));
    // Neither a non-array input nor an entry without a position replaces the two markers from the
    // call before.
    EXPECT_EQ(overlays().searchMarkers().size(), 2u);
}

TEST_F(MapOverlayManagerTest, TheTrackFollowsTheRecordedRouteGrowingInPlace) {
    // With no tracked route yet, zooming only logs. Nothing is drawn.
    overlays().zoomToTrackedRoute();
    EXPECT_TRUE(Log::contains("Attempting to zoom for non-existent tracked route."));
    EXPECT_TRUE(map->overlays().empty());

    // A fresh store means the routes and fixes made here are the only ones.
    LXCoreDataManager::resetSharedManager();
    NSManagedObjectContext& context = *LXCoreDataManager::sharedManager().managedObjectContext();
    auto route = context.insertNewObject<LXRouteTrackerRoute>();
    route->setTimestamp(1000);
    // Every fix shares longitude 0.5, so latitudes alone tell the points apart and show their
    // order.
    auto add = [&](const std::shared_ptr<LXRouteTrackerRoute>& to, double timestamp, double latitude) {
        auto fix = context.insertNewObject<LXRouteTrackerLocation>();
        fix->setTimestamp(timestamp);
        fix->setLatitude(latitude);
        fix->setLongitude(0.5);
        to->addLocationsObject(fix);
    };
    auto latitudes = [](const MapPolyline& line) {
        std::vector<double> found;
        for (const CLLocationCoordinate2D& point : line.path().coordinates()) {
            found.push_back(point.latitude);
        }
        return found;
    };

    // Stored out of time order: drawn sorted.
    add(route, 1002, 51.02);
    add(route, 1001, 51.01);
    overlays().updateTrackedRoute(route);
    const auto line = overlays().trackedRoutePolyline();
    ASSERT_TRUE(line);
    EXPECT_EQ(onMap<MapPolyline>(*map), (std::vector<std::shared_ptr<MapPolyline>>{line}));
    EXPECT_EQ(latitudes(*line), (std::vector<double>{51.01, 51.02}));
    EXPECT_EQ(line->strokeColor(), UIColor::blueColor());
    EXPECT_EQ(line->strokeWidth(), 6);
    EXPECT_EQ(overlays().trackedRouteTimestampIdentifier(), 1000);

    // Later fixes are appended; an earlier one makes the track drawn again in order.
    add(route, 1003, 51.03);
    overlays().updateTrackedRoute(route);
    // A second update with no new fixes must not append the last point again.
    overlays().updateTrackedRoute(route);
    EXPECT_EQ(latitudes(*line), (std::vector<double>{51.01, 51.02, 51.03}));
    // A fix older than the last drawn one sets off a full redraw, sorted by timestamp, in the same
    // polyline object.
    add(route, 1000.5, 51.005);
    add(route, 1004, 51.04);
    overlays().updateTrackedRoute(route);
    EXPECT_EQ(latitudes(*line), (std::vector<double>{51.005, 51.01, 51.02, 51.03, 51.04}));
    EXPECT_EQ(overlays().trackedRoutePolyline(), line);

    // Zooming to the track moves without animation, to the middle of its extent: (51.005 + 51.04)
    // / 2 = 51.0225.
    overlays().zoomToTrackedRoute();
    EXPECT_FALSE(map->isAnimatingCamera());
    EXPECT_NEAR(map->camera().target.latitude, 51.0225, 0.001);

    // Another route, even without fixes, replaces the path in the same polyline.
    auto other = context.insertNewObject<LXRouteTrackerRoute>();
    other->setTimestamp(2000);
    // A different route, even one without fixes, empties and reuses the same polyline. The
    // identifier becomes the new route's timestamp. The old route's stored fixes still give a
    // five-point path.
    overlays().updateTrackedRoute(other);
    EXPECT_EQ(overlays().trackedRoutePolyline(), line);
    EXPECT_EQ(line->path().count(), 0u);
    EXPECT_EQ(overlays().trackedRouteTimestampIdentifier(), 2000);
    EXPECT_EQ(overlays().pathForRoute(route).count(), 5u);

    // Passing no route removes the polyline from the map and resets the identifier to 0.
    overlays().updateTrackedRoute(nullptr);
    EXPECT_FALSE(overlays().trackedRoutePolyline());
    EXPECT_EQ(overlays().trackedRouteTimestampIdentifier(), 0);
    EXPECT_TRUE(map->overlays().empty());
    // Resets the store again so later tests do not see these objects.
    LXCoreDataManager::resetSharedManager();
}

TEST_F(MapOverlayManagerTest, AlarmCirclesAndTheCurrentLocationArrow) {
    // Each region becomes a circle of the given radius, in blue with a 0.2-alpha fill of the same
    // colour.
    overlays().addOverlayForRegion({51, 0}, 250);
    overlays().addOverlayForRegion({52, 1}, 100);
    auto circles = onMap<MapCircle>(*map);
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_EQ(circles[0]->radius(), 250);
    EXPECT_EQ(circles[0]->strokeColor(), UIColor::colorWithRGBA(0, 0.2, 0.6, 1.0));
    EXPECT_EQ(circles[0]->fillColor(), UIColor::colorWithRGBA(0, 0.2, 0.6, 0.2));
    EXPECT_EQ(circles[0]->strokeWidth(), 3);
    overlays().removeAllAlarmOverlays();
    EXPECT_TRUE(overlays().alarmOverlays().empty());
    EXPECT_TRUE(map->overlays().empty());

    EXPECT_FALSE(overlays().currentLocationMarkerPosition());
    // A heading given before any location marker exists must not fail. Setting the position twice
    // keeps a single flat arrow marker.
    overlays().updateCurrentHeading(90);
    overlays().setCurrentLocationMarkerPosition(CLLocationCoordinate2D{51, 0});
    overlays().setCurrentLocationMarkerPosition(CLLocationCoordinate2D{51.5, 0.5});
    const auto arrow = overlays().currentLocationMarker();
    ASSERT_TRUE(arrow);
    EXPECT_EQ(onMap<LXMarker>(*map), (std::vector<std::shared_ptr<LXMarker>>{arrow}));
    EXPECT_EQ(arrow->markerType(), LXMarkerTypeCurrentLocation);
    EXPECT_TRUE(arrow->isFlat());
    EXPECT_EQ(overlays().currentLocationMarkerPosition()->latitude, 51.5);

    const double inf = std::numeric_limits<double>::infinity();
    // The rotation takes whole degrees toward zero and is then brought into 0..360. So 90.7 gives
    // 90, -90 gives 270 and 725 gives 5, while 360 and 720 give 360 and -360 and -0.5 give 0.
    // Infinity and NaN give 0.
    const std::vector<std::pair<double, double>> headings = {{90.7, 90}, {-90, 270}, {725, 5},
                                                             {360, 360}, {720, 360}, {-360, 0},
                                                             {-0.5, 0},  {inf, 0},   {std::nan(""), 0}};
    for (const auto& [heading, rotation] : headings) {
        // The rotation is reset before each case, so for infinity and NaN the check only shows the
        // arrow ends at 0, not whether it was written.
        arrow->setRotation(0);
        overlays().updateCurrentHeading(heading);
        EXPECT_EQ(arrow->rotation(), rotation) << heading;
    }
}

TEST_F(MapOverlayManagerTest, WithoutAMapViewNothingIsDrawnAndALineIsLogged) {
    // With no map, adding a region logs and still records the circle, unattached. The zoom call
    // only has to return.
    overlays().setMapView(nullptr);
    overlays().addOverlayForRegion({51, 0}, 250);
    EXPECT_TRUE(Log::contains("NO MAP VIEW EXISTS"));
    EXPECT_EQ(overlays().alarmOverlays().size(), 1u);
    EXPECT_EQ(overlays().alarmOverlays()[0]->map(), nullptr);
    overlays().zoomToMinimumZoomLevel(16);
}

// The zoom rises from 10 to 16. A lower minimum, NaN or infinity then leaves it at 16.
TEST_F(MapOverlayManagerTest, MinimumZoomOnlyZoomsIn) {
    map->moveCamera(MapCameraUpdate::zoomTo(10));
    overlays().zoomToMinimumZoomLevel(16);
    settle();
    EXPECT_EQ(map->camera().zoom, 16);
    for (double zoom : {12.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        overlays().zoomToMinimumZoomLevel(zoom);
        settle();
        EXPECT_EQ(map->camera().zoom, 16) << zoom;
    }
}

namespace {

// Stands in for the map screen, which passes every camera change on to the heading.
class HeadingOnCameraChange : public MapViewDelegate {
public:
    // Every camera change, including those the manager's own animation makes, feeds the same
    // heading back with following on. The calls are counted.
    void didChangeCameraPosition(MapView&, const MapCameraPosition&) override {
        ++changes;
        LXMapOverlayManager::sharedManager().updateCurrentHeading(heading, true);
    }
    double heading = 0;
    int changes = 0;
};

}  // namespace

TEST_F(MapOverlayManagerTest, FollowingTheUserSettlesInsteadOfFeedingItsOwnCameraMoves) {
    // Zoom 12 and tilt 30 are set here to check that following the user keeps them.
    map->moveCamera(MapCameraUpdate::setCamera(MapCameraPosition::cameraWithTarget({10, 10}, 12, 0, 30)));
    auto screen = std::make_shared<HeadingOnCameraChange>();
    map->setDelegate(screen);
    // Following centres on the new location without changing the zoom.
    overlays().updateCurrentLocation(CLLocationCoordinate2D{51, 0}, true);
    settle();
    EXPECT_NEAR(map->camera().target.latitude, 51, 1e-9);
    EXPECT_EQ(map->camera().zoom, 12);

    screen->heading = 95.6;
    screen->changes = 0;
    // A heading of 95.6 becomes a bearing and an arrow rotation of 95, with the tilt kept. The
    // camera must come to rest, and with at most kCameraAnimationSteps + 1 changes the heading
    // echoed from its own moves does not keep restarting the animation.
    overlays().updateCurrentHeading(screen->heading, true);
    settle();
    EXPECT_FALSE(map->isAnimatingCamera());
    EXPECT_EQ(map->camera().bearing, 95);
    EXPECT_EQ(map->camera().viewingAngle, 30);
    EXPECT_EQ(overlays().currentLocationMarker()->rotation(), 95);
    EXPECT_LE(screen->changes, MapView::kCameraAnimationSteps + 1);

    // Not following: the arrow moves, the camera stays.
    overlays().updateCurrentLocation(CLLocationCoordinate2D{52, 1}, false);
    settle();
    EXPECT_NEAR(map->camera().target.latitude, 51, 1e-9);
    EXPECT_EQ(overlays().currentLocationMarkerPosition()->latitude, 52);
    // Detaches the delegate before the test's objects go away.
    map->setDelegate(std::weak_ptr<MapViewDelegate>());
}
