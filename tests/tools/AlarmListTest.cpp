#include <memory>
#include <string>
#include <vector>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXAlarmManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UISwitch.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/LXAlarmViewController.h"
#include "tools/LXEditAlarmFenceViewController.h"

namespace {

class AlarmListTest : public ToolsTest {
protected:
    std::shared_ptr<LXAlarmViewController> list = std::make_shared<LXAlarmViewController>();

    UITableView& table() { return *list->tableView(); }
    // The titles of the alarm rows, top to bottom.
    std::vector<std::string> rows() {
        std::vector<std::string> titles;
        for (long row = 0; row < table().numberOfRowsInSection(1); ++row) {
            auto cell = table().cellForRowAtIndexPath({1, row});
            titles.push_back(cell ? cell->textLabel()->text() : "?");
        }
        return titles;
    }
    UISwitch& switchAt(long row) {
        return *std::dynamic_pointer_cast<UISwitch>(table().cellForRowAtIndexPath({1, row})->accessoryView());
    }
    static std::vector<std::string> storedActive() {
        std::vector<std::string> active;
        for (const auto& fence : LXAlarmViewController::orderedAlarms()) {
            if (fence->active()) {
                active.push_back(fence->summary());
            }
        }
        return active;
    }
};

TEST_F(AlarmListTest, AlarmsAreSortedByTitleDescendingThenIdentifierUnderTheNewAlarmRow) {
    presentInSheet(list);
    EXPECT_EQ(table().numberOfSections(), 2);
    EXPECT_EQ(table().numberOfRowsInSection(0), 1);
    EXPECT_EQ(table().cellForRowAtIndexPath({0, 0})->textLabel()->text(),
              NSLocalizedString("GEO_ALARMS_LIST_NEW_ALARM_TITLE"));
    EXPECT_EQ(table().numberOfRowsInSection(1), 0);

    // By the text's code units: lower case after upper case, "Ä" after both.
    addAlarm("B", "451000002");
    addAlarm("A", "451000001");
    addAlarm("B", "451000001");
    addAlarm("a", "451000003");
    addAlarm("\xC3\x84rger", "451000004");
    list->viewWillAppear(false);
    EXPECT_EQ(rows(), (std::vector<std::string>{"\xC3\x84rger", "a", "B", "B", "A"}));
    EXPECT_EQ(list->shownAlarms()[2]->identifier(), "451000001");
    EXPECT_EQ(list->shownAlarms()[3]->identifier(), "451000002");
    // Each row's switch shows that alarm and carries its row.
    EXPECT_TRUE(switchAt(4).isOn());
    EXPECT_EQ(switchAt(4).tag(), 4);
}

TEST_F(AlarmListTest, SwitchesAndDeletesReachTheStoreTheRegionsAndTheMap) {
    addAlarm("Home", "451000001");
    addAlarm("Work", "451000002", true, false, {51.51, -0.09});
    LXAlarmManager::sharedManager().updateAlarms();
    presentInSheet(list);
    int changes = 0;
    NSNotificationCenter::defaultCenter().addObserver(this, LXAlarmManager::kAlarmsDidChangeNotification,
                                                      nullptr, [&](const NSNotification&) { ++changes; });
    ASSERT_EQ(rows(), (std::vector<std::string>{"Work", "Home"}));
    EXPECT_EQ(LXLocationManager::sharedManager().regionMonitoringData().size(), 2u);
    EXPECT_EQ(LXMapOverlayManager::sharedManager().alarmOverlays().size(), 2u);

    switchAt(0).simulateTap();  // Work off
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(storedActive(), (std::vector<std::string>{"Home"}));
    EXPECT_EQ(LXLocationManager::sharedManager().regionMonitoringData().size(), 1u);
    EXPECT_EQ(LXMapOverlayManager::sharedManager().alarmOverlays().size(), 1u);
    EXPECT_FALSE(switchAt(0).isOn());

    // Only alarm rows can be swiped away.
    EXPECT_FALSE(table().simulateSwipeToDelete({0, 0}));
    ASSERT_TRUE(table().simulateSwipeToDelete({1, 1}));
    ASSERT_TRUE(table().simulateCommitDelete({1, 1}));  // Home
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Work"}));
    EXPECT_TRUE(LXLocationManager::sharedManager().regionMonitoringData().empty());
    EXPECT_TRUE(LXMapOverlayManager::sharedManager().alarmOverlays().empty());

    // Each change was saved as it was made.
    EXPECT_FALSE(context().hasChanges());
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(AlarmListTest, AnAlarmThatGoesWhileTheListIsOpenMovesNoSwitchOntoAnother) {
    auto fired = addAlarm("C", "451000003", true, true);
    addAlarm("B", "451000002", false);
    addAlarm("A", "451000001", false);
    presentInSheet(list);
    ASSERT_EQ(rows(), (std::vector<std::string>{"C", "B", "A"}));

    // The single-use alarm goes from the store; the list has not heard yet.
    context().deleteObject(fired);
    ASSERT_TRUE(LXCoreDataManager::sharedManager().saveContext());
    // Its row's switch now touches nothing; B's row still switches B.
    switchAt(0).simulateTap();
    EXPECT_TRUE(storedActive().empty());
    EXPECT_EQ(rows(), (std::vector<std::string>{"B", "A"}));

    // Told of a change made elsewhere, the list shows it at once.
    auto other = LXAlarmViewController::orderedAlarms().front();
    other->setActive(true);
    LXCoreDataManager::sharedManager().saveContext();
    NSNotificationCenter::defaultCenter().postNotificationName(LXAlarmManager::kAlarmsDidChangeNotification);
    EXPECT_TRUE(switchAt(0).isOn());
    switchAt(1).simulateTap();
    EXPECT_EQ(storedActive(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(AlarmListTest, RowsOpenTheEditorAndTheLeftButtonFitsHowTheListWasShown) {
    addAlarm("Home", "451000001");
    auto sheet = presentInSheet(list);
    table().simulateTapRow({0, 0});
    finishTransitions();
    auto* editor = dynamic_cast<LXEditAlarmFenceViewController*>(sheet->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->fence(), nullptr);
    EXPECT_FALSE(table().indexPathForSelectedRow());
    sheet->popViewControllerAnimated(false);
    table().simulateTapRow({1, 0});
    finishTransitions();
    editor = dynamic_cast<LXEditAlarmFenceViewController*>(sheet->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->fence()->summary(), "Home");
    sheet->popViewControllerAnimated(false);
    settle();

    // The root of a sheet closes it.
    auto close = std::dynamic_pointer_cast<LXBarButtonItem>(list->navigationItem().leftBarButtonItem());
    ASSERT_TRUE(close);
    EXPECT_EQ(close->customButton()->titleForState(UIControlStateNormal).value_or(""), "\u00D7");
    close->customButton()->simulateTap();
    finishTransitions();
    EXPECT_EQ(navigation().presentedViewController(), nullptr);

    // Pushed, it goes back to the root of its stack.
    auto pushed = std::make_shared<LXAlarmViewController>();
    pushOnMainStack(std::make_shared<UIViewController>());
    pushOnMainStack(pushed);
    auto back = std::dynamic_pointer_cast<LXBarButtonItem>(pushed->navigationItem().leftBarButtonItem());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->customButton()->titleForState(UIControlStateNormal).value_or(""), "\u2190");
    back->customButton()->simulateTap();
    finishTransitions();
    EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

TEST_F(AlarmListTest, AStoreThatCannotBeReadGivesNoAlarmsAndOneLogLine) {
    addAlarm("Home", "451000001");
    spoilStore();
    EXPECT_TRUE(LXAlarmViewController::orderedAlarms().empty());
    EXPECT_EQ(linesLoggedFrom("LXAlarmViewController::orderedAlarms", ""), 1u);
    EXPECT_TRUE(loggedFrom("LXAlarmViewController::orderedAlarms", "Error : "));
}

TEST_F(AlarmListTest, LayoutMatchesItsGolden) {
    addAlarm("Home", "451000001");
    addAlarm("Work", "451000002", false);
    presentInSheet(list);
    expectMatchesGolden(layoutOf(*list), testData() / "alarm-list.txt");
}

}  // namespace
