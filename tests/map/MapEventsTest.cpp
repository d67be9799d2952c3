#include <algorithm>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMarker.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/managers/LXSearchManager.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "core/ui/OrvikNoticeView.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/ui/UIViewController_additions.h"
#include "map/LXDirectionsOverlay.h"
#include "map/LXInfoWindow.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSBundle.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapCameraUpdate.h"
#include "platform/mapview/MapGeometry.h"
#include "platform/styledtext/StyledTextContentView.h"
#include "platform/uikit/UINavigationController.h"
#include "screens/LXPlaceDetailsViewController.h"
#include "screens/LXRadarSearchViewController.h"
#include "screens/LXStreetViewViewController.h"
#include "tests/map/MapScreenTest.h"
#include "tools/LXAlarmViewController.h"
#include "tools/LXRouteTrackerStatisticsViewController.h"
#include "tools/LXRouteTrackerViewController.h"

namespace {

// Places of the shipped geocoder list.
constexpr CLLocationCoordinate2D kTrafalgarSquare{51.508039, -0.128069};
constexpr CLLocationCoordinate2D kCoventGarden{51.511732, -0.12327};
constexpr double kGeocoderDelay = 0.1;

class MapEventsTest : public MapScreenTest {
protected:
    UINavigationController& navigation() { return *LXAppDelegate::shared()->navigationController(); }
    // The screen inside what the map screen presents, or null.
    template <typename T>
    T* presentedScreen() {
        auto* container = dynamic_cast<UINavigationController*>(navigation().presentedViewController());
        return container ? dynamic_cast<T*>(container->topViewController()) : nullptr;
    }
    std::string bannerText() {
        auto notice = currentNotice(screen());
        return notice ? notice->title() : "";
    }
    std::shared_ptr<LXMarker> currentLocationAt(CLLocationCoordinate2D position) {
        LXMapOverlayManager::sharedManager().updateCurrentLocation(position, false);
        return LXMapOverlayManager::sharedManager().currentLocationMarker();
    }
};

TEST_F(MapEventsTest, OnlyTheUsersGesturesStopFollowingTheLocation) {
    launch();
    LXLocationManager& location = LXLocationManager::sharedManager();
    location.setCurrentLocationTrackingMode(1);
    map().animateToLocation(kCoventGarden);
    loop().advance(1);
    EXPECT_EQ(location.currentLocationTrackingMode(), 1);
    ASSERT_TRUE(map().simulatePan(30, 0));
    EXPECT_EQ(location.currentLocationTrackingMode(), 0);
}

TEST_F(MapEventsTest, ALongPressDropsOnePinThatGetsItsAddressAndStreetLevelStatus) {
    launch();
    pageReady();
    LXMapViewController& s = screen();

    s.mapViewDidLongPressAtCoordinate(map(), kTrafalgarSquare);
    auto first = s.droppedMarker();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->markerType(), LXMarkerTypeDroppedPin);
    EXPECT_EQ(map().selectedMarker(), first);
    EXPECT_FALSE(first->address());

    // A second press before any answer: the old pin goes, and its answers never reach the new one.
    s.mapViewDidLongPressAtCoordinate(map(), kCoventGarden);
    auto second = s.droppedMarker();
    EXPECT_EQ(first->map(), nullptr);
    EXPECT_EQ(second->map(), &map());
    EXPECT_EQ(map().selectedMarker(), second);
    ASSERT_EQ(streetViewScripts().size(), 2u);
    EXPECT_NE(streetViewScripts()[0].find("checkForStreetViewAvailability('51.508039,-0.128069'"),
              std::string::npos);

    answerStreetView(0, "SUCCESS", "pano-first");
    EXPECT_EQ(second->streetViewStatus(), LXStreetViewStatusUnknown);
    loop().advance(kGeocoderDelay);
    EXPECT_EQ(second->address(), "Covent Garden");
    EXPECT_FALSE(first->address());

    answerStreetView(1, "ERROR", "ZERO_RESULTS");
    EXPECT_EQ(second->streetViewStatus(), LXStreetViewStatusUnavailable);

    s.removeDroppedMarker();
    EXPECT_FALSE(s.droppedMarker());
    EXPECT_EQ(second->map(), nullptr);
    EXPECT_EQ(map().selectedMarker(), nullptr);
}

TEST_F(MapEventsTest, AGeocodeErrorIsLoggedAndChangesNothing) {
    launch();
    // The middle of the Atlantic: no place of the list is near.
    screen().mapViewDidLongPressAtCoordinate(map(), {40, -30});
    loop().advance(kGeocoderDelay);
    EXPECT_FALSE(screen().droppedMarker()->address());
    auto lines = Log::lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("Geocode Error: ") != std::string::npos;
    }));
}

TEST_F(MapEventsTest, TheCurrentLocationGeocodeThrottle) {
    struct Case {
        const char* name;
        bool selected;
        double elapsed;
        double moved;
        bool required;
    };
    const Case cases[] = {
        {"selected, within 7 s", true, 7, 50, false},
        {"selected, moved after 7 s", true, 7.5, 20, true},
        {"selected, standing still", true, 28, 5, false},
        {"selected, standing still past 28 s", true, 28.5, 5, true},
        {"not selected, moved within 30 s", false, 29, 20, false},
        {"not selected, moved after 30 s", false, 31, 20, true},
        {"not selected, standing still", false, 119, 0, false},
        {"not selected, standing still past 120 s", false, 121, 0, true},
    };
    launch();
    LXMapViewController& s = screen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto marker = currentLocationAt(kTrafalgarSquare);
        ASSERT_TRUE(marker);
        map().setSelectedMarker(marker);
        s.currentLocationMarkerTapped();  // clears the memory: the next refresh geocodes
        loop().advance(LXMapViewController::kCurrentLocationRefreshDelay);
        ASSERT_EQ(s.lastGeocodedCurrentLocationTimestamp(), loop().now());
        loop().advance(kGeocoderDelay);
        ASSERT_EQ(marker->address(), "Trafalgar Square");

        loop().advance(c.elapsed - kGeocoderDelay);
        map().setSelectedMarker(nullptr);  // a selected arrow would refresh as it moves
        currentLocationAt(MapGeometryOffset(kTrafalgarSquare, c.moved, 90));
        map().setSelectedMarker(c.selected ? marker : nullptr);
        EXPECT_EQ(s.currentLocationGeocodeIsRequired(), c.required);
    }
}

TEST_F(MapEventsTest, TheSelectedArrowRefreshesItsAddressAsItMovesWithinTheThrottle) {
    launch();
    LXMapViewController& s = screen();
    auto marker = currentLocationAt(kTrafalgarSquare);
    map().setSelectedMarker(marker);
    s.currentLocationMarkerTapped();
    loop().advance(LXMapViewController::kCurrentLocationRefreshDelay + kGeocoderDelay);
    ASSERT_EQ(marker->address(), "Trafalgar Square");
    const double first = *s.lastGeocodedCurrentLocationTimestamp();

    // A fix 20 m on within 7 s moves the arrow but asks nothing.
    loop().advance(3);
    currentLocationAt(MapGeometryOffset(kTrafalgarSquare, 20, 90));
    EXPECT_EQ(*s.lastGeocodedCurrentLocationTimestamp(), first);
    // Walking on to Covent Garden after 7 s: the fix itself refreshes the address.
    loop().advance(5);
    currentLocationAt(kCoventGarden);
    EXPECT_EQ(*s.lastGeocodedCurrentLocationTimestamp(), loop().now());
    loop().advance(kGeocoderDelay);
    EXPECT_EQ(marker->address(), "Covent Garden");
}

TEST_F(MapEventsTest, CurrentLocationGeocodingEdgeCases) {
    launch();
    LXMapViewController& s = screen();
    // No fix yet: the marker at exactly (0, 0) always asks.
    auto marker = currentLocationAt({0, 0});
    map().setSelectedMarker(marker);
    s.updateDetailsForCurrentLocationMarker();
    EXPECT_TRUE(s.currentLocationGeocodeIsRequired());

    // Two taps within 7 s geocode twice: each tap forgets the last time.
    currentLocationAt(kTrafalgarSquare);
    s.mapViewDidTapMarker(map(), *marker);
    EXPECT_EQ(LXLocationManager::sharedManager().currentLocationTrackingMode(), 1);
    loop().advance(0.5);
    const double firstGeocode = *s.lastGeocodedCurrentLocationTimestamp();
    s.mapViewDidTapMarker(map(), *marker);
    loop().advance(0.5);
    EXPECT_GT(*s.lastGeocodedCurrentLocationTimestamp(), firstGeocode);

    // A failed geocode forgets the place, so that the distance rule asks again after 7 s.
    currentLocationAt({40, -30});
    s.currentLocationMarkerTapped();
    loop().advance(1);
    EXPECT_TRUE(LXMapViewController::coordinateIsEqual(s.lastGeocodedCurrentLocationCoordinate(), {0, 0}));
    loop().advance(7);
    EXPECT_TRUE(s.currentLocationGeocodeIsRequired());
}

TEST_F(MapEventsTest, AnOvertakenCurrentLocationCheckIsDropped) {
    launch();
    pageReady();
    LXMapViewController& s = screen();
    auto marker = currentLocationAt(kTrafalgarSquare);
    map().setSelectedMarker(marker);
    s.updateDetailsForCurrentLocationMarker();
    ASSERT_EQ(streetViewScripts().size(), 1u);

    // The user walks on and taps the marker: a newer refresh asks again before the first check answers.
    currentLocationAt(kCoventGarden);
    s.currentLocationMarkerTapped();
    loop().advance(LXMapViewController::kCurrentLocationRefreshDelay);
    ASSERT_EQ(streetViewScripts().size(), 2u);
    answerStreetView(1, "SUCCESS", "pano-covent-garden");
    EXPECT_EQ(marker->streetViewStatus(), LXStreetViewStatusAvailable);
    answerStreetView(0, "ERROR", "ZERO_RESULTS");
    EXPECT_EQ(marker->streetViewStatus(), LXStreetViewStatusAvailable);
}

TEST_F(MapEventsTest, MarkerTapsByKind) {
    launch();
    pageReady();
    LXMapViewController& s = screen();
    auto result = LXMarker::markerWithPosition(kCoventGarden, LXMarkerTypeSearchResult);
    result->setMap(&map());
    EXPECT_TRUE(s.mapViewDidTapMarker(map(), *result));
    EXPECT_EQ(map().selectedMarker(), result);
    ASSERT_EQ(streetViewScripts().size(), 1u);
    answerStreetView(0, "SUCCESS", "pano");
    EXPECT_EQ(result->streetViewStatus(), LXStreetViewStatusAvailable);
    // Known now: not asked again.
    EXPECT_TRUE(s.mapViewDidTapMarker(map(), *result));
    EXPECT_EQ(streetViewScripts().size(), 1u);

    LXDirectionsManager& directions = LXDirectionsManager::sharedManager();
    ASSERT_EQ(directions.currentRouteIndex(), -1);
    auto step = LXMarker::markerWithPosition(kTrafalgarSquare, LXMarkerTypeDirectionsStep);
    step->setIndex(3);
    step->setMap(&map());
    EXPECT_TRUE(s.mapViewDidTapMarker(map(), *step));
    EXPECT_EQ(directions.currentRouteIndex(), 0);
    EXPECT_EQ(s.directionsOverlay()->reloadCount(), 1);
    EXPECT_EQ(s.directionsOverlay()->currentStep(), 3);
    EXPECT_EQ(map().selectedMarker(), step);
    // With a route selected the strip only moves to the step.
    auto end = LXMarker::markerWithPosition(kCoventGarden, LXMarkerTypeRouteEnd);
    end->setIndex(7);
    end->setMap(&map());
    s.mapViewDidTapMarker(map(), *end);
    EXPECT_EQ(s.directionsOverlay()->reloadCount(), 1);
    EXPECT_EQ(s.directionsOverlay()->currentStep(), 7);

    // Place details, when shown, follow the tapped marker.
    s.showDetailView();
    loop().advance(1);
    s.mapViewDidTapMarker(map(), *result);
    EXPECT_EQ(s.detailViewController()->marker(), result);
}

TEST_F(MapEventsTest, TheFiguresRangeHalvesWithEachZoomLevel) {
    struct Case {
        float zoom;
        int32_t range;
    };
    for (const Case c : {Case{15, 70}, Case{17, 17}, Case{21, 1}, Case{2, 573440}, Case{15.5f, 49}}) {
        EXPECT_EQ(LXMapViewController::streetViewRangeForZoom(c.zoom), c.range) << "zoom " << c.zoom;
    }

    launch();
    pageReady();
    map().setCamera(MapCameraPosition::cameraWithTarget(kTrafalgarSquare, 15));
    map().didDropStreetViewManAtCoordinate(kTrafalgarSquare);
    ASSERT_EQ(streetViewScripts().size(), 1u);
    EXPECT_NE(streetViewScripts()[0].find("WithRange('51.508039,-0.128069', 70, "), std::string::npos);
    auto names = AnalyticsClient::sharedClient().eventNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Street View Man Dragged"), names.end());
}

TEST_F(MapEventsTest, StreetLevelAnswersOpenTheScreenOrSayWhy) {
    const std::string unavailable = "ERROR_NOTICE_TEXT_STREET_VIEW_UNAVAILABLE";
    struct Case {
        bool figure;  // else the info window's icon
        const char* status;
        const char* payload;
        const char* panorama;  // the screen opens on it; else the banner below
        std::string banner;
    };
    const Case cases[] = {
        {true, "SUCCESS", "pano-tallow-bank-9-17", "pano-tallow-bank-9-17", ""},
        {false, "SUCCESS", "pano-tallow-bank-9-18", "pano-tallow-bank-9-18", ""},
        {true, "ERROR", "ZERO_RESULTS", nullptr, unavailable},
        {false, "ERROR", "ZERO_RESULTS", nullptr, unavailable},
        // The figure counts only "no results" as no panorama; the icon also a failed page.
        {true, "ERROR", "UNKNOWN_ERROR", nullptr, "ERROR_NOTICE_TEXT_UNKNOWN_ERROR"},
        {false, "ERROR", "UNKNOWN_ERROR", nullptr, unavailable},
        {false, "ERROR", "OVER_QUERY_LIMIT", nullptr, "ERROR_NOTICE_TEXT_OVER_QUERY_LIMIT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.figure ? "figure " : "icon ") + c.payload);
        LXResetProcessState();
        LXJavascriptBridge::resetSharedBridge();
        launch();
        pageReady();
        auto marker = LXMarker::markerWithPosition(kCoventGarden, LXMarkerTypeSearchResult);
        marker->setMap(&map());
        if (c.figure) {
            map().didDropStreetViewManAtCoordinate(kCoventGarden);
        } else {
            map().didTapStreetViewForMarker(*marker);
        }
        answerStreetView(0, c.status, c.payload);
        loop().advance(1);
        auto* streetView = presentedScreen<LXStreetViewViewController>();
        if (c.panorama) {
            ASSERT_NE(streetView, nullptr);
            EXPECT_EQ(streetView->initialPanoID().value_or(""), c.panorama);
            EXPECT_EQ(streetView->delegate().get(),
                      static_cast<LXStreetViewViewControllerDelegate*>(&screen()));
            EXPECT_EQ(navigation().presentedViewController()->modalPresentationStyle(),
                      UIModalPresentationStyle::FullScreen);
        } else {
            EXPECT_EQ(streetView, nullptr);
            EXPECT_EQ(bannerText(), NSLocalizedString(c.banner));
        }
    }
}

TEST_F(MapEventsTest, MapButtonsOpenTheirScreensAsSheets) {
    launch();
    LXMapViewController& s = screen();
    map().didTapAlarmsButton();
    loop().advance(1);
    ASSERT_NE(presentedScreen<LXAlarmViewController>(), nullptr);
    EXPECT_EQ(navigation().presentedViewController()->modalPresentationStyle(),
              UIModalPresentationStyle::FormSheet);
    EXPECT_EQ(modalSize(*navigation().presentedViewController()), (CGSize{320, 480}));

    // Each button replaces what is shown.
    map().didTapRadarButton();
    loop().advance(1);
    auto* radar = presentedScreen<LXRadarSearchViewController>();
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(modalSize(*navigation().presentedViewController()), (CGSize{320, 500}));
    EXPECT_EQ(radar->visibleRegion().farLeft, map().projection().visibleRegion().farLeft);

    LXRouteTrackerManager::sharedManager().startTracking();
    auto recorded = LXRouteTrackerManager::sharedManager().currentRoute();
    ASSERT_TRUE(recorded);
    map().didTapRouteTrackingButton();
    loop().advance(1);
    EXPECT_NE(presentedScreen<LXRouteTrackerViewController>(), nullptr);
    LXRouteTrackerManager::sharedManager().stopTracking();

    // Not recording and no recorded route on the map: nothing to show.
    navigation().dismissViewControllerAnimated(false);
    map().didTapRouteTrackingButton();
    loop().advance(1);
    EXPECT_EQ(navigation().presentedViewController(), nullptr);

    // The route drawn on the map is found again by its start and shows its statistics.
    LXMapOverlayManager::sharedManager().updateTrackedRoute(recorded);
    map().didTapRouteTrackingButton();
    loop().advance(1);
    auto* statistics = presentedScreen<LXRouteTrackerStatisticsViewController>();
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->route()->timestamp(), recorded->timestamp());
    EXPECT_EQ(modalSize(*navigation().presentedViewController()), (CGSize{320, 480}));
    navigation().dismissViewControllerAnimated(false);

    // The street-level screen's failure comes back as a banner.
    s.streetViewLoadDidFailWithErrorMessage("No panorama here.");
    EXPECT_EQ(bannerText(), "No panorama here.");
}

TEST_F(MapEventsTest, TheDisclosureOpensPlaceDetailsAndANewPinFollowsThem) {
    launch();
    LXMapViewController& s = screen();
    LXLocationManager::sharedManager().setCurrentLocationTrackingMode(1);
    auto place = LXMarker::markerWithPosition(kCoventGarden, LXMarkerTypeSearchResult);
    place->setMap(&map());
    s.mapViewDidTapExpandForMarker(map(), *place);
    loop().advance(1);
    EXPECT_EQ(LXLocationManager::sharedManager().currentLocationTrackingMode(), 0);
    EXPECT_TRUE(s.detailViewShown());
    EXPECT_EQ(s.detailViewController()->marker(), place);

    // A pin dropped while they are shown is shown in them at once.
    s.mapViewDidLongPressAtCoordinate(map(), kTrafalgarSquare);
    EXPECT_EQ(s.detailViewController()->marker(), s.droppedMarker());
}

TEST_F(MapEventsTest, TheDirectionsManagerSteersTheStrip) {
    launch();
    LXMapViewController& s = screen();
    LXDirectionsManager& directions = LXDirectionsManager::sharedManager();
    auto step = [](const std::string& start, const std::string& end) {
        return nlohmann::json{{"instructions", "Go"}, {"startLatLng", start}, {"endLatLng", end}};
    };
    const nlohmann::json route = {
        {"path", nlohmann::json::array({{{"path", {"51.500000,-0.120000", "51.510000,-0.120000"}}}})},
        {"steps",
         {step("51.500000,-0.120000", "51.505000,-0.120000"),
          step("51.505000,-0.120000", "51.510000,-0.120000")}},
        {"endLatLng", "51.510000,-0.120000"},
        {"bounds", "51.50,-0.12,51.51,-0.12"}};

    directions.loadDirectionsResult(nlohmann::json::array({route}));
    EXPECT_TRUE(s.directionsOverlay()->isVisible());
    EXPECT_EQ(s.directionsOverlay()->reloadCount(), 1);
    loop().advance(1);  // the first route is selected: the strip reloads
    EXPECT_EQ(s.directionsOverlay()->reloadCount(), 2);

    LXLocationManager::sharedManager().setCurrentLocationTrackingMode(1);
    directions.selectStepAtIndex(1);
    EXPECT_EQ(s.directionsOverlay()->currentStep(), 1);
    EXPECT_EQ(LXLocationManager::sharedManager().currentLocationTrackingMode(), 0);

    directions.clearCurrentDirections();
    EXPECT_FALSE(s.directionsOverlay()->isVisible());
}

TEST_F(MapEventsTest, DrawnSearchResultsRefreshTheOpenBubble) {
    launch();
    LXMapViewController& s = screen();
    s.mapViewDidLongPressAtCoordinate(map(), kTrafalgarSquare);
    loop().advance(kGeocoderDelay);
    auto pin = s.droppedMarker();
    ASSERT_TRUE(pin && pin->address());
    LXInfoWindow& bubble = *map().infoWindow();
    ASSERT_EQ(bubble.marker(), pin);
    // The pin learns a new address without the bubble being told...
    pin->setAddress("Charing Cross");
    ASSERT_EQ(bubble.textView().attributedString().string().find("Charing Cross"), std::string::npos);

    // ...and the bubble shows it once results are drawn, before the single result is centred.
    LXSearchManager::sharedManager().loadSearchResponse(
        nlohmann::json::array({{{"title", "Covent Garden"}, {"position", "51.511732,-0.123270"}}}));
    EXPECT_EQ(map().selectedMarker(), pin);
    EXPECT_NE(bubble.textView().attributedString().string().find("Charing Cross"), std::string::npos);
}

TEST_F(MapEventsTest, CentringAndStepZoomMeasureBoundsByTheMapsOwnRule) {
    launch();
    settle();
    // Each case's bounds are measured differently by the platform's fit, so the camera shows which rule ran.
    auto platformZoom = [this](const CoordinateBounds& bounds) {
        return map().cameraForUpdate(MapCameraUpdate::fitBounds(bounds, 10)).zoom;
    };

    // A result whose area needs zoom 17 by the map's rule is centred at 16.5, not fitted.
    const CoordinateBounds area({51.5, -0.121}, {51.5065, -0.119});
    ASSERT_EQ(map().zoomLevelRequiredForBounds(area), 17);
    ASSERT_LT(platformZoom(area), 16.5);
    LXSearchManager::sharedManager().loadSearchResponse(
        nlohmann::json::array({{{"title", "Somewhere"},
                                {"position", "51.503000,-0.120000"},
                                {"bounds", "51.5,-0.121,51.5065,-0.119"}}}));
    loop().advance(1);
    EXPECT_FLOAT_EQ(map().camera().zoom, 16.5f);
    EXPECT_NEAR(map().camera().target.latitude, 51.503, 1e-5);

    // A step spanning 0.012 degrees of latitude is shown at 16 (the platform's fit would say 15).
    const CoordinateBounds stepArea({51.5, -0.12}, {51.512, -0.12});
    ASSERT_EQ(map().zoomLevelRequiredForBounds(stepArea), 16);
    ASSERT_LT(platformZoom(stepArea), 16);
    const nlohmann::json route = {
        {"path", nlohmann::json::array({{{"path", {"51.500000,-0.120000", "51.512000,-0.120000"}}}})},
        {"steps",
         {{{"instructions", "Go"},
           {"startLatLng", "51.500000,-0.120000"},
           {"endLatLng", "51.512000,-0.120000"}}}},
        {"endLatLng", "51.512000,-0.120000"},
        {"bounds", "51.500000,-0.120000,51.512000,-0.120000"}};
    LXDirectionsManager& directions = LXDirectionsManager::sharedManager();
    directions.loadDirectionsResult(nlohmann::json::array({route}));
    loop().advance(1);
    directions.selectStepAtIndex(0);
    loop().advance(1);
    EXPECT_FLOAT_EQ(map().camera().zoom, 16);
    EXPECT_NEAR(map().camera().target.latitude, 51.5, 1e-5);
}

}  // namespace
