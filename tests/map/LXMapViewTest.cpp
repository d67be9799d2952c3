#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <vector>

#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "core/ui/UIView_additions.h"
#include "map/LXCompassButton.h"
#include "map/LXDropDownMenu.h"
#include "map/LXInfoWindow.h"
#include "map/LXMapViewElement.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapPolyline.h"
#include "platform/mapview/MapURLTileLayer.h"
#include "platform/settings/Settings.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "tests/map/LXMapViewTestSupport.h"

namespace {

using nlohmann::json;

std::string describeFrame(const UIView& view) {
    const CGRect f = view.frame();
    return stringWithFormat("(%g, %g, %g, %g)%@", f.origin.x, f.origin.y, f.size.width, f.size.height,
                            view.isHidden() ? " hidden" : "");
}

}  // namespace

class LXMapViewTest : public MapViewFixture {
protected:
    // Counts each notification by name.
    void countNotifications(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            NSNotificationCenter::defaultCenter().addObserverForName(
                name, nullptr, [this, name](const NSNotification&) { ++posted[name]; });
        }
    }

    std::string elements() {
        std::string text;
        for (int tag = LXMapView::kMapTypeMenuTag; tag <= LXMapView::kRouteTrackerShortcutTag; ++tag) {
            text += std::to_string(tag) + " " + describeFrame(*map->elementWithKey(tag)) + "\n";
        }
        return text;
    }

    // A stored route of one fix, as the recorder list shows it on the map.
    static std::shared_ptr<LXRouteTrackerRoute> recordedRoute() {
        NSManagedObjectContext& context = *LXCoreDataManager::sharedManager().managedObjectContext();
        auto route = context.insertNewObject<LXRouteTrackerRoute>();
        route->setTimestamp(1000);
        auto fix = context.insertNewObject<LXRouteTrackerLocation>();
        fix->setTimestamp(1000);
        fix->setLatitude(51);
        fix->setLongitude(0);
        route->addLocationsObject(fix);
        return route;
    }

    std::map<std::string, int> posted;
};

// --- Styles and layers ---

TEST_F(LXMapViewTest, StylesSetTheMapTypeAndTheTransitLayerAndAlwaysTellOfIt) {
    countNotifications({LXMapView::kTransitLayerVisibilityDidChangeNotification});
    struct Row {
        LXMapStyle style;
        MapViewType type;
        bool transit;
        int notifications;
    };
    const std::vector<Row> rows = {
        {LXMapStyleTransit, MapViewType::Normal, true, 1},
        {LXMapStyleStreet, MapViewType::Normal, false, 2},
        {LXMapStyleSatellite, MapViewType::Satellite, false, 3},
        {LXMapStyleHybrid, MapViewType::Hybrid, false, 4},
        {LXMapStyleTerrain, MapViewType::Terrain, false, 5},
        {5, MapViewType::Terrain, false, 5},
        {-1, MapViewType::Terrain, false, 5},
        {LXMapStyleTransit, MapViewType::Normal, true, 6},
        {LXMapStyleTransit, MapViewType::Normal, true, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.style);
        map->setMapStyle(row.style);
        EXPECT_EQ(map->mapType(), row.type);
        EXPECT_EQ(map->transitLayer()->map() == map.get(), row.transit);
        EXPECT_EQ(posted[LXMapView::kTransitLayerVisibilityDidChangeNotification], row.notifications);
    }
}

TEST_F(LXMapViewTest, TileLayersAskTheirHostsFromTheSettings) {
    EXPECT_EQ(map->transitLayer()->tileSize(), 512);
    EXPECT_EQ(map->streetViewLayer()->tileSize(), 512);
    EXPECT_LT(map->transitLayer()->zIndex(), map->streetViewLayer()->zIndex());
    EXPECT_FALSE(map->transitLayer()->tileURL(1, 2, 3));
    EXPECT_TRUE(Log::contains(LXMapView::kTransitTilesHostSetting));

    Settings::shared().set(LXMapView::kTransitTilesHostSetting, "transit.tiles.example");
    Settings::shared().set(LXMapView::kCoverageTilesHostSetting, "http://127.0.0.1:8080/");
    EXPECT_EQ(
        map->transitLayer()->tileURL(4100, 2725, 13),
        "https://transit.tiles.example/vt/lyrs=transit&hl=en&opts=r&x=4100&y=2725&z=13&scale=2&s=Galile");
    EXPECT_EQ(map->streetViewLayer()->tileURL(0, 1, 2),
              "http://127.0.0.1:8080/vt?hl=en-US&lyrs=svv&style=40&x=0&s=&y=1&z=2&s=Gali&scale=2");
}

TEST_F(LXMapViewTest, TrafficAndCoverageGoOnAndOffWithTheirNotifications) {
    AnalyticsClient::sharedClient().startSession("KEY");
    countNotifications({LXMapView::kTrafficLayerVisibilityDidChangeNotification,
                        LXMapView::kStreetViewLayerVisibilityDidChangeNotification});
    map->toggleTraffic();
    EXPECT_TRUE(map->isTrafficEnabled());
    map->toggleTraffic();
    EXPECT_FALSE(map->isTrafficEnabled());
    EXPECT_EQ(posted[LXMapView::kTrafficLayerVisibilityDidChangeNotification], 2);
    EXPECT_EQ(AnalyticsClient::sharedClient().eventNames(), std::vector<std::string>{"Traffic Layer Shown"});

    map->setStreetViewCoverageEnabled(true);
    EXPECT_EQ(map->streetViewLayer()->map(), map.get());
    map->setStreetViewCoverageEnabled(false);
    EXPECT_EQ(map->streetViewLayer()->map(), nullptr);
    EXPECT_EQ(posted[LXMapView::kStreetViewLayerVisibilityDidChangeNotification], 2);
}

// --- Padding and the info window ---

TEST_F(LXMapViewTest, PaddingWaitsForTheCameraToRestAndTheInfoWindowFollowsLater) {
    auto marker = selectMarkerAt({187.5, 300}, UIImage::imageWithColor(UIColor::redColor(), {22, 36}), 1);
    ASSERT_FALSE(map->infoWindow()->isHidden());
    const CGPoint before = LXRectCentre(map->infoWindow()->frame());

    // The map screen's layout asks twice while the user pans.
    map->setPaddingExcludingElements({64, 0, 44, 0});
    map->setPaddingExcludingElements({64, 0, 44, 0});
    EXPECT_TRUE(map->needsPaddingUpdate());
    EXPECT_EQ(map->paddingForUpdate(), UIEdgeInsetsMake(110, 0, 44, 0));
    EXPECT_EQ(map->padding(), UIEdgeInsetsZero);
    ASSERT_TRUE(map->simulatePan(0, 0.5));
    EXPECT_EQ(map->padding(), UIEdgeInsetsZero);

    loop().advance(0);  // the camera rests
    EXPECT_EQ(map->padding(), UIEdgeInsetsMake(110, 0, 44, 0));
    EXPECT_FALSE(map->needsPaddingUpdate());
    // The new padding moved the marker on the screen; the window follows 0.1 s later.
    const CGPoint markerPoint = map->projection().pointForCoordinate(marker->position());
    EXPECT_NEAR(LXRectCentre(map->infoWindow()->frame()).y, before.y + 0.5, 1);
    loop().advance(0.09);
    EXPECT_NEAR(LXRectCentre(map->infoWindow()->frame()).y, before.y + 0.5, 1);
    loop().advance(0.02);
    EXPECT_NEAR(LXRectCentre(map->infoWindow()->frame()).y,
                markerPoint.y - 36 - map->infoWindow()->frame().size.height / 2, 1);

    // The same request again changes nothing; a request for the current padding is not pending.
    map->setPaddingExcludingElements({64, 0, 44, 0});
    EXPECT_FALSE(map->needsPaddingUpdate());
    map->forceUpdatePaddingIfNeeded();
    EXPECT_EQ(map->padding(), UIEdgeInsetsMake(110, 0, 44, 0));
    map->setPaddingExcludingElements({0, 0, 0, 0});
    map->forceUpdatePaddingIfNeeded();
    EXPECT_EQ(map->padding(), UIEdgeInsetsMake(46, 0, 0, 0));
}

TEST_F(LXMapViewTest, TheInfoWindowSitsOnTheIconAndTiltMovesItTowardTheMiddle) {
    struct Case {
        double tilt;
        double markerY;
        double iconHeight;  // 0: no icon
        double anchorY;
    };
    const double mapHeight = kMapFrame.size.height;
    const std::vector<Case> cases = {
        {0, 300, 36, 1}, {0, 300, 36, 0.5},  {0, 300, 0, 1},      {45, mapHeight, 36, 1},
        {45, 0, 36, 1},  {30, 150, 36, 0.5}, {40, 500, 20, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            stringWithFormat("tilt %g y %g icon %g anchor %g", c.tilt, c.markerY, c.iconHeight, c.anchorY));
        map->setCamera(MapCameraPosition::cameraWithTarget({10, 10}, 12, 0, c.tilt));
        auto icon =
            c.iconHeight > 0 ? UIImage::imageWithColor(UIColor::redColor(), {20, c.iconHeight}) : nullptr;
        auto marker = selectMarkerAt({100, c.markerY}, icon, c.anchorY);
        map->renderInfoWindow();
        const CGRect frame = map->infoWindow()->frame();
        const CGPoint p = map->projection().pointForCoordinate(marker->position());
        ASSERT_EQ(map->camera().viewingAngle, c.tilt);
        const double shift =
            ((mapHeight - p.y) / mapHeight - 0.5) * std::sin(c.tilt * std::numbers::pi / 180) * 60;
        // Low on the screen the window rises, high up it comes down.
        EXPECT_TRUE(c.tilt == 0 || (p.y > mapHeight / 2) == (shift < 0));
        // Untilted, the window's bottom edge rests on the icon's top edge, whatever the anchor.
        const double iconTop = p.y - c.iconHeight * c.anchorY;
        EXPECT_NEAR(CGRectGetMaxY(frame), iconTop + shift, 1);
        EXPECT_NEAR(CGRectGetMidX(frame), p.x, 1);
        EXPECT_FALSE(map->infoWindow()->isHidden());
        marker->setMap(nullptr);
    }
    map->setSelectedMarker(nullptr);
    EXPECT_TRUE(map->infoWindow()->isHidden());
}

// --- Zoom for bounds ---

TEST_F(LXMapViewTest, ZoomForBoundsIsWholeAtLeastZeroAndUnboundedOnlyForAPoint) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        CGSize mapSize;
        CoordinateBounds bounds;
        double zoom;
    };
    const std::vector<Case> cases = {
        {"one degree", {375, 667}, {{0, 0}, {1, 1}}, 9},
        {"across the 180th meridian", {375, 667}, {{-10, 170}, {10, -170}}, 4},
        {"a flat line east-west", {375, 667}, {{10, 0}, {10, 1}}, 9},
        {"a line north-south", {375, 667}, {{10, 0}, {11, 0}}, 9},
        {"wider than the map shows at zoom 0", {100, 100}, {{-85, 0}, {85, 10}}, 0},
        {"a point", {375, 667}, {{10, 10}, {10, 10}}, inf},
        {"invalid bounds", {375, 667}, CoordinateBounds(), inf},
        {"a map without size", {0, 0}, {{0, 0}, {1, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map->setFrame({{0, 0}, c.mapSize});
        const double zoom = map->zoomLevelRequiredForBounds(c.bounds);
        EXPECT_FALSE(std::isnan(zoom));
        EXPECT_EQ(zoom, c.zoom);
    }
}

// --- Route selection ---

TEST_F(LXMapViewTest, ATapNearAnotherRoutesLineSelectsItButNotTheCurrentOne) {
    auto segment = [](double latitude) {
        return json{
            {"path", {stringWithFormat("%f,0.000000", latitude), stringWithFormat("%f,0.010000", latitude)}}};
    };
    auto route = [&](double latitude) {
        return json{{"path", {segment(latitude)}},
                    {"steps", json::array()},
                    {"endLatLng", stringWithFormat("%f,0.010000", latitude)},
                    {"bounds", stringWithFormat("%f,0.0,%f,0.01", latitude, latitude)}};
    };
    LXMapOverlayManager::sharedManager().setMapView(map);
    LXDirectionsManager& directions = LXDirectionsManager::sharedManager();
    directions.loadDirectionsResult(json{route(51.0), route(51.1)});
    loop().advance(LXDirectionsManager::kFirstRouteSelectionDelay);
    // With two routes none is current until the user chooses.
    ASSERT_EQ(directions.currentRouteIndex(), -1);
    int selections = 0;
    NSNotificationCenter::defaultCenter().addObserverForName(
        kDirectionsManagerDidChangeSelectedRouteNotification, nullptr,
        [&selections](const NSNotification&) { ++selections; });
    // At zoom 14 around latitude 51 the 16-point reach is about 96 m, or 0.00086 degrees of latitude.
    map->setCamera(MapCameraPosition::cameraWithTarget({51.05, 0.005}, 14));

    struct Tap {
        CLLocationCoordinate2D at;
        int64_t currentAfter;
        int selectionsAfter;
    };
    const std::vector<Tap> taps = {
        {{51.1 + 0.002, 0.005}, -1, 0},  // beyond the reach of route 1
        {{51.1 + 0.0005, 0.005}, 1, 1},  // within it
        {{51.1, 0.005}, 1, 1},           // the current route is not selected again
        {{51.0 - 0.0005, 0.001}, 0, 2}, {{51.05, 0.005}, 0, 2},
    };
    for (const Tap& tap : taps) {
        SCOPED_TRACE(stringWithFormat("%f,%f", tap.at.latitude, tap.at.longitude));
        map->processPolylineTouch(tap.at);
        EXPECT_EQ(directions.currentRouteIndex(), tap.currentAfter);
        EXPECT_EQ(selections, tap.selectionsAfter);
    }
}

// --- Elements ---

TEST_F(LXMapViewTest, ElementsSitInARowUnderTheTopGuideAndFollowTheMapsWidth) {
    alarmsActive = true;
    map->setNeedsLayout();
    map->layoutIfNeeded();
    EXPECT_EQ(elements(),
              "11 (277, 8, 90, 160)\n"
              "12 (239, 8, 32, 32)\n"
              "13 (8, 8, 32, 32)\n"
              "14 (46, 8, 32, 32)\n"
              "15 (84, 8, 32, 32)\n"
              "16 (122, 8, 32, 32) hidden\n");

    map->setElementOffset(64);
    map->setFrame(CGRectMake(0, 0, 768, 1024));
    EXPECT_EQ(elements(),
              "11 (670, 72, 90, 160)\n"
              "12 (632, 72, 32, 32)\n"
              "13 (8, 72, 32, 32)\n"
              "14 (46, 72, 32, 32)\n"
              "15 (84, 72, 32, 32)\n"
              "16 (122, 72, 32, 32) hidden\n");
    EXPECT_EQ(LXMapView::insetsCoveredByUIElements(), UIEdgeInsetsMake(46, 0, 0, 0));
}

TEST_F(LXMapViewTest, ShortcutsShowForActiveAlarmsAndRecordingsAndCloseUp) {
    struct Row {
        bool alarms;
        bool tracking;
        bool trackOnMap;
        std::string alarmShortcut;
        std::string trackerShortcut;
    };
    const std::vector<Row> rows = {
        {false, false, false, "(84, 8, 32, 32) hidden", "(122, 8, 32, 32) hidden"},
        {true, false, false, "(84, 8, 32, 32)", "(122, 8, 32, 32) hidden"},
        {false, true, false, "(84, 8, 32, 32) hidden", "(84, 8, 32, 32)"},
        {true, true, false, "(84, 8, 32, 32)", "(122, 8, 32, 32)"},
        {false, false, true, "(84, 8, 32, 32) hidden", "(84, 8, 32, 32)"},
        {false, false, false, "(84, 8, 32, 32) hidden", "(84, 8, 32, 32) hidden"},
    };
    LXMapOverlayManager::sharedManager().setMapView(map);
    for (const Row& row : rows) {
        SCOPED_TRACE(
            stringWithFormat("alarms %d tracking %d track %d", row.alarms, row.tracking, row.trackOnMap));
        alarmsActive = row.alarms;
        tracking = row.tracking;
        LXMapOverlayManager::sharedManager().updateTrackedRoute(row.trackOnMap ? recordedRoute() : nullptr);
        // Either notification asks for a new layout.
        NSNotificationCenter::defaultCenter().postNotificationName(
            row.alarms ? "LXNLocationAlarmsDidChangeNotification"
                       : "LXNRouteTrackerStateDidChangeNotification");
        EXPECT_TRUE(map->needsLayout());
        map->layoutIfNeeded();
        EXPECT_EQ(describeFrame(*map->elementWithKey(LXMapView::kAlarmShortcutTag)), row.alarmShortcut);
        EXPECT_EQ(describeFrame(*map->elementWithKey(LXMapView::kRouteTrackerShortcutTag)),
                  row.trackerShortcut);
        EXPECT_FALSE(map->elementWithKey(LXMapView::kRadarButtonTag)->isHidden());
    }
}

TEST_F(LXMapViewTest, TheCompassNeedleTurnsAgainstTheWholeBearing) {
    auto compass = std::dynamic_pointer_cast<LXCompassButton>(map->elementWithKey(LXMapView::kCompassTag));
    ASSERT_TRUE(compass);
    struct Case {
        double bearing;
        double needle;  // the map keeps bearings in [0, 360): -30.9 is 329.1
    };
    for (const Case& c : std::vector<Case>{{90, -90}, {45.7, -45}, {-30.9, -329}, {0, 0}}) {
        SCOPED_TRACE(c.bearing);
        map->setCamera(MapCameraPosition::cameraWithTarget({0, 0}, 3, c.bearing));
        const CGAffineTransform expected = CGAffineTransformMakeRotation(c.needle * std::numbers::pi / 180);
        const CGAffineTransform actual = compass->pinImageView()->transform();
        EXPECT_NEAR(actual.a, expected.a, 1e-12);
        EXPECT_NEAR(actual.b, expected.b, 1e-12);
    }

    map->setCamera(MapCameraPosition::cameraWithTarget({0, 0}, 3, 120));
    AnalyticsClient::sharedClient().startSession("KEY");
    compass->compassTapped();
    loop().advance(MapView::kCameraAnimationDuration + 0.1);
    EXPECT_EQ(map->camera().bearing, 0);
    EXPECT_EQ(AnalyticsClient::sharedClient().eventNames(), std::vector<std::string>{"Compass Tapped"});
}

// --- Events ---

TEST_F(LXMapViewTest, PlatformEventsAndElementActionsReachTheDelegate) {
    auto marker = LXMarker::markerWithPosition({0, 0}, LXMarkerTypeSearchResult);
    marker->setTitle("Cafe");
    marker->setMap(map.get());
    const CGPoint markerPoint = map->projection().pointForCoordinate({0, 0});
    auto menu = std::dynamic_pointer_cast<LXDropDownMenu>(map->elementWithKey(LXMapView::kMapTypeMenuTag));
    menu->expand();

    map->simulateTapAtPoint({markerPoint.x, markerPoint.y - 10});
    EXPECT_EQ(map->selectedMarker(), nullptr);  // handled by the delegate
    delegate->handlesMarkerTaps = false;
    map->simulateTapAtPoint({markerPoint.x, markerPoint.y - 10});
    EXPECT_EQ(map->selectedMarker(), marker);
    loop().advance(1);  // the platform centres the marker
    EXPECT_TRUE(menu->isExpanded());
    map->simulateTapAtPoint({20, 600});
    EXPECT_FALSE(menu->isExpanded());
    map->simulateLongPressAtPoint({20, 600});
    map->simulatePan(10, 0);
    loop().runUntilIdle();

    alarmsActive = true;
    tracking = true;
    map->setNeedsLayout();
    map->layoutIfNeeded();
    UIGestureEnvironment::tap(*map, {239 + 16, 8 + 16});
    UIGestureEnvironment::tap(*map, {84 + 16, 8 + 16});
    UIGestureEnvironment::tap(*map, {122 + 16, 8 + 16});
    // The closed menu's panel lets the tap through to the map (no element catches it).
    EXPECT_EQ(map->hitTest({300, 100}, nullptr), map.get());

    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"tapMarker Cafe", "tapMarker Cafe", "willMove", "idle",
                                        "tapAtCoordinate", "longPress", "willMove gesture", "idle", "radar",
                                        "alarms", "routeTracking"}));

    // Without a delegate nothing is forwarded and a marker tap counts as not handled.
    map->setDelegate(std::weak_ptr<LXMapViewDelegate>());
    map->setSelectedMarker(nullptr);
    map->simulateTapAtPoint({markerPoint.x, markerPoint.y - 10});
    EXPECT_EQ(map->selectedMarker(), marker);
}
