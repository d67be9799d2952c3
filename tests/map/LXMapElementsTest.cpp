/*
 * Tests the map's overlay elements: the street-level button's draggable figure, the translucent
 * backgrounds of the element buttons, the map-type drop-down menu, and elements built outside any
 * map. Both fixtures build on MapViewFixture for `map` and `delegate`; each SetUp fetches its
 * element by tag key and asserts its concrete type, so a failed cast stops the test before the
 * body runs. Gestures go through UIGestureEnvironment against the whole map, so hit testing
 * decides which element gets them. Outcomes are read from the figure's geometry, the delegate's
 * recorded events, the alert center and which layers are attached to the map.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/ui/UIView_additions.h"
#include "map/LXAlarmActiveShortcutButton.h"
#include "map/LXCompassButton.h"
#include "map/LXDraggablePegManView.h"
#include "map/LXDropDownMenu.h"
#include "map/LXRadarSearchButton.h"
#include "map/LXRouteTrackerActiveShortcutButton.h"
#include "map/LXStreetViewButton.h"
#include "platform/mapview/MapURLTileLayer.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIImage.h"
#include "tests/map/LXMapViewTestSupport.h"

namespace {

// Reads the rotation angle out of the view's affine transform: for a rotation by θ, a = cos θ and
// b = sin θ, so atan2(b, a) is θ in radians, converted to degrees; a lean of 26° gives a ≈ 0.899,
// b ≈ 0.438, and a uniform scale multiplies both alike without changing the angle.
double leanDegrees(const UIView& view) {
    const CGAffineTransform t = view.transform();
    return std::atan2(t.b, t.a) * 180 / std::numbers::pi;
}

// A flat grey image of `white` at `alpha` (8-bit storage loses a little on the way).
void expectFlat(const std::shared_ptr<UIImage>& image, double white, double alpha) {
    ASSERT_TRUE(image);
    // Only pixel (0, 0) is sampled, so a flat image is taken for granted; the 0.01 tolerance
    // covers 8-bit rounding, e.g. 0.14 × 255 = 35.7 is stored as 36 and reads back as 0.1412.
    UIImage::Pixel p = image->pixelAt(0, 0);
    EXPECT_EQ(p.red, p.green);
    EXPECT_EQ(p.red, p.blue);
    EXPECT_NEAR(p.red / 255.0, white, 0.01);
    EXPECT_NEAR(p.alpha / 255.0, alpha, 0.01);
}

}  // namespace

class LXMapElementsTest : public MapViewFixture {
protected:
    void SetUp() override {
        MapViewFixture::SetUp();
        button = std::dynamic_pointer_cast<LXStreetViewButton>(
            map->elementWithKey(LXMapView::kStreetViewButtonTag));
        ASSERT_TRUE(button);
        figure = button->pegManView();
    }

    // Packs everything a drag changes into one string so a single EXPECT_EQ checks it all; %g
    // prints 16 rather than 16.000000, and the lean is rounded to whole degrees.
    std::string figureState() {
        const CGRect bounds = figure->bounds();
        const CGPoint c = figure->center();
        return stringWithFormat("%gx%g at (%g, %g) lean %g cross %g at (%g, %g)", bounds.size.width,
                                bounds.size.height, c.x, c.y, std::round(leanDegrees(*figure)),
                                figure->crossView()->alpha(), figure->crossView()->center().x,
                                figure->crossView()->center().y);
    }

    // Street-level coverage counts as on only while the street view layer is attached to this map.
    bool coverageOn() const { return map->streetViewLayer()->map() == map.get(); }

    // The figure rests on the button at map point (62, 24).
    static constexpr CGPoint kFigureOnMap{46 + 16, 8 + 16};

    std::shared_ptr<LXStreetViewButton> button;
    std::shared_ptr<LXDraggablePegManView> figure;
};

TEST_F(LXMapElementsTest, DraggingTheFigureDropsTheCoordinateUnderItsTip) {
    // At rest the figure is centred at (16, 16) in button coordinates and the cross is hidden
    // (alpha 0), 30 below it.
    const std::string resting = "27x27 at (16, 16) lean 0 cross 0 at (16, 46)";
    EXPECT_EQ(figureState(), resting);
    EXPECT_EQ(figure->crossView()->superview(), button.get());

    // Touching down at the figure's map point grows it to 37x37, lifts it 40 above the finger
    // (button point (16, 16) becomes (16, -24)), leans it 26°, shows the cross 10 above the
    // finger, and attaches the coverage layer before any movement.
    auto touch = UIGestureEnvironment::touchDown(*map, kFigureOnMap);
    EXPECT_EQ(figureState(), "37x37 at (16, -24) lean 26 cross 1 at (16, 6)");
    EXPECT_TRUE(figure->isShowingCross());
    EXPECT_TRUE(coverageOn());

    UIGestureEnvironment::touchMove(*map, touch, {200, 300});
    // Button coordinates: the finger at (154, 292), the figure 40 above it, the cross 10 above the finger.
    EXPECT_EQ(figureState(), "37x37 at (154, 252) lean 26 cross 1 at (154, 282)");
    UIGestureEnvironment::touchMove(*map, touch, {150, 300});
    // Moving left from x 200 to 150 flips the lean to -26, so the lean follows the direction of
    // the last clear sideways move.
    EXPECT_EQ(std::round(leanDegrees(*figure)), -26);
    // Sideways jitter of a point or less leaves the lean alone, whichever way.
    UIGestureEnvironment::touchMove(*map, touch, {151, 300});
    UIGestureEnvironment::touchMove(*map, touch, {150.5, 320});
    EXPECT_EQ(std::round(leanDegrees(*figure)), -26);
    // A clear move to the right again restores +26.
    UIGestureEnvironment::touchMove(*map, touch, {200, 300});
    EXPECT_EQ(std::round(leanDegrees(*figure)), 26);

    // The expected coordinate is read before touchUp, while the drag is still at map point (200,
    // 300), because the drop resets the figure to its resting place.
    const CLLocationCoordinate2D tip = map->projection().coordinateForPoint({200, 292});
    UIGestureEnvironment::touchUp(*map, touch);
    EXPECT_EQ(delegate->events, std::vector<std::string>{"dropStreetViewMan"});
    EXPECT_EQ(delegate->lastCoordinate.latitude, tip.latitude);
    EXPECT_EQ(delegate->lastCoordinate.longitude, tip.longitude);
    EXPECT_EQ(figureState(), resting);
    EXPECT_FALSE(figure->isShowingCross());
    EXPECT_FALSE(coverageOn());
    // A completed drag raises no alert; only a tap does.
    EXPECT_TRUE(AlertCenter::visibleAlerts().empty());
}

// Unlike touchUp, touchCancel restores the resting state, detaches coverage and reports nothing to
// the delegate.
TEST_F(LXMapElementsTest, ACancelledDragRestoresTheButtonWithoutADrop) {
    auto touch = UIGestureEnvironment::touchDown(*map, kFigureOnMap);
    UIGestureEnvironment::touchMove(*map, touch, {250, 400});
    UIGestureEnvironment::touchCancel(*map, touch);
    EXPECT_EQ(figureState(), "27x27 at (16, 16) lean 0 cross 0 at (16, 46)");
    EXPECT_FALSE(coverageOn());
    EXPECT_TRUE(delegate->events.empty());
}

TEST_F(LXMapElementsTest, ATapOnTheFigureExplainsTheDragInsteadOfDropping) {
    // A tap without movement shows one alert titled "Street View" with a single "Done" button and
    // neither drops nor turns coverage on.
    UIGestureEnvironment::tap(*map, kFigureOnMap);
    ASSERT_EQ(AlertCenter::visibleAlerts().size(), 1u);
    const AlertInfo alert = AlertCenter::visibleAlerts().front();
    EXPECT_EQ(alert.title, "Street View");
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"Done"});
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_FALSE(coverageOn());
    EXPECT_EQ(figureState(), "27x27 at (16, 16) lean 0 cross 0 at (16, 46)");
}

TEST_F(LXMapElementsTest, ElementBackgroundsAreTranslucentAndDarkenWhenPressed) {
    // `pressed` is the expected grey level of each element's highlighted background; every normal
    // background is expected at 0.14, and the street-level row expects 0.14 pressed as well.
    struct Row {
        int tag;
        double pressed;
    };
    // The street-level button does not darken.
    const std::vector<Row> rows = {
        {LXMapView::kCompassTag, 0.21},       {LXMapView::kStreetViewButtonTag, 0.14},
        {LXMapView::kAlarmShortcutTag, 0.21}, {LXMapView::kRouteTrackerShortcutTag, 0.21},
        {LXMapView::kRadarButtonTag, 0.21},
    };
    for (const Row& row : rows) {
        // Labels any failure inside this iteration with the element's tag.
        SCOPED_TRACE(row.tag);
        std::shared_ptr<LXMapViewElement> element = map->elementWithKey(row.tag);
        EXPECT_EQ(element->bounds().size, (CGSize{32, 32}));
        std::shared_ptr<UIButton> background;
        // Takes the last UIButton among the subviews as the background; the ASSERT below ends the
        // whole test at the first element without one.
        for (const auto& view : element->subviews()) {
            if (auto b = std::dynamic_pointer_cast<UIButton>(view)) {
                background = b;
            }
        }
        ASSERT_TRUE(background);
        EXPECT_EQ(background->frame(), CGRectMake(0, 0, 32, 32));
        expectFlat(background->backgroundImageForState(UIControlStateNormal), 0.14, 0.85);
        expectFlat(background->backgroundImageForState(UIControlStateHighlighted), row.pressed, 0.85);
    }
}

// --- The map-type menu ---

class LXDropDownMenuTest : public MapViewFixture {
protected:
    void SetUp() override {
        MapViewFixture::SetUp();
        menu = std::dynamic_pointer_cast<LXDropDownMenu>(map->elementWithKey(LXMapView::kMapTypeMenuTag));
        ASSERT_TRUE(menu);
    }

    // The button's title, then the panel's rows top to bottom; "open"/"closed".
    std::string shown() {
        // The title is dereferenced, so the main button and every row need a normal-state title.
        std::string text = *menu->mainButton()->titleForState(UIControlStateNormal) + " |";
        for (const auto& row : menu->arrayOfDropDownButtons()) {
            text += " " + *row->titleForState(UIControlStateNormal);
        }
        // E.g. the starting menu reads "Street | Satellite Hybrid Terrain Transit closed".
        return text + (menu->isExpanded() ? " open" : " closed");
    }

    // tapRow(0) hits the middle of the 32-high button row (y + 16) and row n lands at y + 16 +
    // 32n, so tapRow(1) is at y + 48; x + 45 is the middle of the 90-wide menu.
    void tapRow(size_t row) {
        // Rows are 32 high below the button; the panel sits 2 in from the menu's left edge.
        const CGRect frame = menu->frame();
        UIGestureEnvironment::tap(*map,
                                  {frame.origin.x + 45, frame.origin.y + 16 + 32 * static_cast<double>(row)});
    }

    std::shared_ptr<LXDropDownMenu> menu;
};

TEST_F(LXDropDownMenuTest, TheMenuIsTheButtonRowWithAPanelOfTheOtherStyles) {
    // 160 high is the 32-high button row plus four panel rows of 32.
    EXPECT_EQ(menu->frame(), CGRectMake(277, 8, 90, 160));
    EXPECT_EQ(menu->dropDown()->frame(), CGRectMake(2, 0, 86, 160));
    EXPECT_EQ(menu->mainButton()->frame(), CGRectMake(0, 0, 90, 32));
    ASSERT_EQ(menu->arrayOfDropDownButtons().size(), 4u);
    EXPECT_EQ(menu->arrayOfDropDownButtons()[3]->frame(), CGRectMake(0, 128, 86, 32));
    expectFlat(menu->arrayOfDropDownButtons()[0]->backgroundImageForState(UIControlStateNormal), 0.25, 0.85);
    expectFlat(menu->arrayOfDropDownButtons()[0]->backgroundImageForState(UIControlStateHighlighted), 0.29,
               0.85);
    expectFlat(menu->mainButton()->backgroundImageForState(UIControlStateNormal), 0.14, 0.85);
    expectFlat(menu->mainButton()->backgroundImageForState(UIControlStateHighlighted), 0.17, 0.85);
    // The blur covers the button row only, however tall the open panel.
    bool blurred = false;
    for (const auto& view : menu->subviews()) {
        // The blur view is found by tag; the test fails if none exists.
        if (view->tag() == kBlurViewTag) {
            blurred = true;
            EXPECT_EQ(view->frame(), CGRectMake(0, 0, 90, 32));
        }
    }
    EXPECT_TRUE(blurred);
}

TEST_F(LXDropDownMenuTest, ChoosingAStyleShowsItOnTheButtonAndTheOthersInOrderBelow) {
    EXPECT_EQ(shown(), "Street | Satellite Hybrid Terrain Transit closed");
    // Closed, the panel's area belongs to the map; only the button row catches touches.
    const CGRect frame = menu->frame();
    // While closed, a point in the first panel row hits the map itself, while the button row does
    // not.
    EXPECT_EQ(map->hitTest({frame.origin.x + 45, frame.origin.y + 48}, nullptr), map.get());
    EXPECT_NE(map->hitTest({frame.origin.x + 45, frame.origin.y + 16}, nullptr), map.get());
    // Tapping a panel row while closed changes nothing.
    tapRow(1);
    EXPECT_EQ(map->mapType(), MapViewType::Normal);

    tapRow(0);
    EXPECT_EQ(shown(), "Street | Satellite Hybrid Terrain Transit open");
    tapRow(1);
    // The chosen style moves onto the button, the old title joins the panel, and the rest keep
    // their relative order.
    EXPECT_EQ(shown(), "Satellite | Street Hybrid Terrain Transit closed");
    EXPECT_EQ(map->mapType(), MapViewType::Satellite);

    tapRow(0);
    // Transit leaves the map type Normal and instead attaches the transit layer.
    tapRow(4);
    EXPECT_EQ(shown(), "Transit | Street Satellite Hybrid Terrain closed");
    EXPECT_EQ(map->mapType(), MapViewType::Normal);
    EXPECT_EQ(map->transitLayer()->map(), map.get());

    tapRow(0);
    tapRow(1);
    // Choosing Street again detaches the transit layer.
    EXPECT_EQ(shown(), "Street | Satellite Hybrid Terrain Transit closed");
    EXPECT_EQ(map->transitLayer()->map(), nullptr);

    // Open and closed again by the button, and closed by any tap on the map.
    tapRow(0);
    // A second tap on the button closes the panel.
    tapRow(0);
    EXPECT_FALSE(menu->isExpanded());
    tapRow(0);
    // A tap elsewhere on the map also closes it.
    map->simulateTapAtPoint({20, 600});
    EXPECT_FALSE(menu->isExpanded());

    // Choosing the button's own name, or a row beyond the names, keeps the order.
    menu->optionSelectedAtIndex(0);
    menu->optionSelectedAtIndex(5);
    EXPECT_EQ(shown(), "Street | Satellite Hybrid Terrain Transit closed");
}

TEST_F(LXMapElementsTest, ElementsDoNothingWithoutAMap) {
    // Made outside a map (as a screen might for a preview): taps are dropped, nothing crashes.
    auto alarms = std::make_shared<LXAlarmActiveShortcutButton>();
    auto radar = std::make_shared<LXRadarSearchButton>();
    auto tracker = std::make_shared<LXRouteTrackerActiveShortcutButton>();
    auto compass = std::make_shared<LXCompassButton>();
    auto loose = std::make_shared<LXDropDownMenu>();
    // None of these elements is attached to a map, so each handler must return without reaching
    // the delegate.
    alarms->alarmShortcutTapped();
    radar->radarSearchTapped();
    tracker->routeShortcutTapped();
    compass->compassTapped();
    loose->optionSelectedAtIndex(1);
    // The loose menu still answers its titles after the selection.
    EXPECT_EQ(loose->arrayOfTitles().front(), "Satellite");
    EXPECT_TRUE(delegate->events.empty());
}
