#include <memory>
#include <string>
#include <vector>

#include "core/managers/LXAlarmManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "platform/mapview/MapCameraUpdate.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/mapview/MapCircle.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISlider.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/LXAlarmMapTableViewCell.h"
#include "tools/LXAlarmSliderTableViewCell.h"
#include "tools/LXAlarmViewController.h"
#include "tools/LXEditAlarmFenceViewController.h"
#include "tools/LXTextEntryTableViewCell.h"

namespace {

constexpr CLLocationCoordinate2D kSavoy{51.50778, -0.12549};

class AlarmEditorTest : public ToolsTest {
protected:
    void SetUp() override {
        ToolsTest::SetUp();
        // The main map looks at central London.
        mapScreen().map->moveCamera(MapCameraUpdate::setTarget({51.509, -0.128}, 13));
        settle();
    }

    std::shared_ptr<UINavigationController> sheet;

    // The editor pushed over a list in a sheet, as the alarm list pushes it.
    std::shared_ptr<LXEditAlarmFenceViewController> open(std::shared_ptr<LXAlarmFence> fence = nullptr) {
        finishTransitions();
        if (!sheet) {
            sheet = presentInSheet(std::make_shared<UIViewController>());
        }
        sheet->popToRootViewControllerAnimated(false);
        auto editor = std::make_shared<LXEditAlarmFenceViewController>(std::move(fence));
        sheet->pushViewController(editor, false);
        settle();
        return editor;
    }
    static UITextField& field(LXEditAlarmFenceViewController& editor, long row) {
        auto cell = editor.tableView()->cellForRowAtIndexPath({0, row});
        return *std::dynamic_pointer_cast<LXTextEntryTableViewCell>(cell)->textEntryField();
    }
    static LXAlarmSliderTableViewCell& sliderCell(LXEditAlarmFenceViewController& editor) {
        auto cell = editor.tableView()->cellForRowAtIndexPath({0, LXEditAlarmFenceViewController::kRadiusField});
        return *std::dynamic_pointer_cast<LXAlarmSliderTableViewCell>(cell);
    }
    static void type(UITextField& field, const std::string& text) {
        field.becomeFirstResponder();
        field.insertText(text);
    }
    void tapMap(LXEditAlarmFenceViewController& editor, CLLocationCoordinate2D at) {
        MapView& map = *editor.mapCell()->mapView();
        map.simulateTapAtPoint(map.projection().pointForCoordinate(at));
        settle();
    }
};

TEST_F(AlarmEditorTest, TheSliderSnapsToFiveMetreStepsAndTheCircleFollowsWithoutZooming) {
    // Every step maps to its radius and back.
    for (int step = 0; step <= LXEditAlarmFenceViewController::kSliderSteps; ++step) {
        const double radius = 50 + 5 * step;
        ASSERT_EQ(LXEditAlarmFenceViewController::radiusForSlider(
                      LXEditAlarmFenceViewController::sliderValueForRadius(radius)),
                  radius);
    }
    auto editor = open();
    editor->setAlarmLocation(kSavoy);
    loop().advance(1);
    const MapCameraPosition zoomed = editor->mapCell()->mapView()->camera();
    const struct {
        float value;
        double radius;
    } cases[] = {{0, 50}, {0.0026f, 50}, {0.0027f, 55}, {0.123f, 165}, {0.5f, 525}, {0.999f, 1000}, {1, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        sliderCell(*editor).slider()->simulateSlide(c.value);
        settle();
        EXPECT_EQ(editor->radius(), c.radius);
        EXPECT_EQ(sliderCell(*editor).sliderValueLabel()->text(), std::to_string(static_cast<int>(c.radius)) + "m");
        EXPECT_EQ(editor->mapCell()->circle()->radius(), c.radius);
    }
    EXPECT_EQ(editor->mapCell()->mapView()->camera().zoom, zoomed.zoom);
}

TEST_F(AlarmEditorTest, SavingPostsANoticeForEachMissingItemLocationFirst) {
    auto editor = open();
    editor->saveTapped();
    EXPECT_EQ(banners(*editor), (std::vector<std::string>{
                                        NSLocalizedString("GEO_ALARMS_VALIDATION_ERROR_NO_LOCATION"),
                                        NSLocalizedString("GEO_ALARMS_VALIDATION_ERROR_NO_MESSAGE"),
                                        NSLocalizedString("GEO_ALARMS_VALIDATION_ERROR_NO_TITLE")}));
    EXPECT_TRUE(LXAlarmViewController::orderedAlarms().empty());
    // While they show, the rows make room under them.
    loop().advance(1);
    ASSERT_TRUE(editor->tableView()->tableHeaderView());
    EXPECT_EQ(editor->tableView()->tableHeaderView()->frame().size.height, noticeHeight(*editor));
    loop().advance(20);  // they take turns and leave
    ASSERT_TRUE(banners(*editor).empty());
    EXPECT_FALSE(editor->tableView()->tableHeaderView());

    tapMap(*editor, kSavoy);
    type(field(*editor, LXEditAlarmFenceViewController::kMessageField), "Time to meet Ada");
    editor->saveTapped();
    EXPECT_EQ(banners(*editor),
              (std::vector<std::string>{NSLocalizedString("GEO_ALARMS_VALIDATION_ERROR_NO_TITLE")}));
    EXPECT_EQ(sheet->topViewController(), editor.get());
}

TEST_F(AlarmEditorTest, ANewAlarmIsSavedArmedAndClosedAnEditedOneKeepsItsIdentifier) {
    auto editor = open();
    EXPECT_EQ(editor->title(), NSLocalizedString("GEO_ALARMS_NEW_PAGE_TITLE"));
    // No centre yet: the small map shows what the main map shows.
    loop().advance(1);
    EXPECT_EQ(editor->mapCell()->mapView()->camera().target.latitude, 51.509);
    EXPECT_EQ(editor->mapCell()->mapView()->camera().zoom, 13);
    EXPECT_EQ(editor->mapCell()->circle(), nullptr);

    type(field(*editor, LXEditAlarmFenceViewController::kTitleField), "The Savoy");
    type(field(*editor, LXEditAlarmFenceViewController::kMessageField), "Time to meet Ada");
    tapMap(*editor, kSavoy);
    editor->saveTapped();
    finishTransitions();
    EXPECT_EQ(sheet->viewControllers().size(), 1u);  // back to the list
    auto stored = LXAlarmViewController::orderedAlarms();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->summary(), "The Savoy");
    EXPECT_EQ(stored[0]->message(), "Time to meet Ada");
    EXPECT_EQ(stored[0]->radius(), 100);
    EXPECT_TRUE(stored[0]->singleUse());
    EXPECT_TRUE(stored[0]->active());
    EXPECT_EQ(stored[0]->shape(), "circle");
    EXPECT_NEAR(stored[0]->centreLatitude(), kSavoy.latitude, 1e-6);
    EXPECT_EQ(LXMapOverlayManager::sharedManager().alarmOverlays().size(), 1u);
    const std::string identifier = stored[0]->identifier();

    // A second alarm saved within the same second gets an identifier of its own.
    auto second = open();
    type(field(*second, LXEditAlarmFenceViewController::kTitleField), "Somerset House");
    type(field(*second, LXEditAlarmFenceViewController::kMessageField), "Courtyard");
    tapMap(*second, {51.5113, -0.1171});
    second->saveTapped();
    ASSERT_TRUE(second->fence());
    EXPECT_NE(second->fence()->identifier(), identifier);

    // Editing keeps the identifier and writes the working copies only on save.
    auto edit = open(stored[0]);
    EXPECT_EQ(edit->title(), NSLocalizedString("GEO_ALARMS_EDIT_PAGE_TITLE"));
    EXPECT_EQ(field(*edit, LXEditAlarmFenceViewController::kTitleField).text(), "The Savoy");
    field(*edit, LXEditAlarmFenceViewController::kTitleField).setText("");
    type(field(*edit, LXEditAlarmFenceViewController::kTitleField), "Savoy Grill");
    EXPECT_EQ(stored[0]->summary(), "The Savoy");
    edit->saveTapped();
    EXPECT_EQ(stored[0]->summary(), "Savoy Grill");
    EXPECT_EQ(stored[0]->identifier(), identifier);
    int created = 0;
    for (const auto& event : AnalyticsClient::sharedClient().events()) {
        created += event.name == "Location Alarm Created" ? 1 : 0;
    }
    EXPECT_EQ(created, AnalyticsClient::sharedClient().isRecording() ? 3 : 0);
}

TEST_F(AlarmEditorTest, AnAlarmThatLeftTheStoreWhileEditedIsSavedAgainUnderItsIdentifier) {
    auto fence = addAlarm("Home", "451000001", true, true);
    auto editor = open(fence);
    context().deleteObject(fence);  // it fired and, being single-use, went
    ASSERT_TRUE(LXCoreDataManager::sharedManager().saveContext());
    editor->saveTapped();
    auto stored = LXAlarmViewController::orderedAlarms();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->identifier(), "451000001");
    EXPECT_EQ(stored[0]->summary(), "Home");
}

TEST_F(AlarmEditorTest, CancellingAsksOnlyWhenTextWasEntered) {
    auto editor = open();
    editor->cancelTapped();
    finishTransitions();
    EXPECT_EQ(sheet->viewControllers().size(), 1u);
    EXPECT_TRUE(AlertCenter::visibleAlerts().empty());

    editor = open();
    type(field(*editor, LXEditAlarmFenceViewController::kMessageField), "x");
    editor->cancelTapped();
    ASSERT_EQ(AlertCenter::visibleAlerts().size(), 1u);
    const AlertInfo alert = AlertCenter::visibleAlerts()[0];
    EXPECT_EQ(alert.title, "");
    EXPECT_EQ(alert.message, NSLocalizedString("ERROR_NOTICE_TEXT_CANCEL_UNSAVED_CHANGES"));
    EXPECT_EQ(alert.buttons,
              (std::vector<std::string>{NSLocalizedString("GENERIC_DONT_SAVE"), NSLocalizedString("GENERIC_CLOSE")}));
    AlertCenter::press(1);
    finishTransitions();
    EXPECT_EQ(sheet->topViewController(), editor.get());
    editor->cancelTapped();
    AlertCenter::press(0);
    finishTransitions();
    EXPECT_EQ(sheet->viewControllers().size(), 1u);
    EXPECT_TRUE(LXAlarmViewController::orderedAlarms().empty());
}

TEST_F(AlarmEditorTest, APlaceHandedOverAfterThePushKeepsItsCircleAndZoom) {
    sheet = presentInSheet(std::make_shared<UIViewController>());
    auto editor = std::make_shared<LXEditAlarmFenceViewController>(nullptr);
    sheet->pushViewController(editor, false);
    editor->setAlarmLocation(kSavoy);  // as place details does, right after pushing
    loop().advance(1);
    settle();
    LXAlarmMapTableViewCell* cell = editor->mapCell();
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->circle(), nullptr);
    EXPECT_EQ(cell->circle()->position().latitude, kSavoy.latitude);
    EXPECT_EQ(cell->circle()->radius(), LXEditAlarmFenceViewController::kDefaultRadius);
    const CoordinateBounds circle = LXEditAlarmFenceViewController::coordinateBoundsForCircle(*cell->circle());
    const MapProjection projection = cell->mapView()->projection();
    for (CLLocationCoordinate2D corner : {circle.southWest(), circle.northEast()}) {
        const CGPoint p = projection.pointForCoordinate(corner);
        EXPECT_TRUE(CGRectContainsPoint(cell->mapView()->bounds(), p));
    }
    EXPECT_GT(cell->mapView()->camera().zoom, 14);
}

TEST_F(AlarmEditorTest, LayoutMatchesItsGolden) {
    auto editor = open();
    type(field(*editor, LXEditAlarmFenceViewController::kTitleField), "The Savoy");
    field(*editor, LXEditAlarmFenceViewController::kTitleField).resignFirstResponder();
    tapMap(*editor, kSavoy);
    loop().advance(1);
    settle();
    expectMatchesGolden(layoutOf(*editor), testData() / "alarm-editor.txt");
}

}  // namespace
