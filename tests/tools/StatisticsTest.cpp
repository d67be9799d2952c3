#include <memory>
#include <string>
#include <vector>

#include "core/managers/LXMapOverlayManager.h"
#include "platform/foundation/NSBundle.h"
#include "platform/intl/TimeIntervalFormatter.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/tools/ToolsTestSupport.h"
#include "tools/LXRouteTrackerStatisticsViewController.h"
#include "tools/LXRouteTrackerViewController.h"
#include "tools/TimeIntervalFormatter_Duration.h"

namespace {

constexpr double kStart = 454845600;  // 2015-06-01 10:00 UTC
constexpr double kDay = 86400;

class StatisticsTest : public ToolsTest {
protected:
    void useLocale(const char* locale, const char* zone) {
        changeDevice([&](DeviceProfile& d) {
            d.localeIdentifier = locale;
            d.timeZone = zone;
        });
        NSBundle::resetMainBundle();
    }
    static std::vector<std::string> values(const LXRouteTrackerStatisticsViewController& statistics) {
        std::vector<std::string> texts;
        for (const auto& [label, value] : statistics.figureTexts()) {
            texts.push_back(value);
        }
        return texts;
    }
    static std::string duration(double seconds, unsigned units = 0, bool approximate = false) {
        TimeIntervalFormatter formatter;
        formatter.setUsesAbbreviatedCalendarUnits(true);
        formatter.setNumberOfSignificantUnits(units);
        formatter.setUsesApproximateQualifier(approximate);
        return stringForTimeIntervalDuration(formatter, seconds);
    }
};

TEST_F(StatisticsTest, FiguresOfARouteInTwoLocales) {
    // 1,010 m north along the meridian in 1,000 s, stored out of order, with a
    // peak of 3.5 m/s; one fix without a speed (negative) that never counts.
    const double metre = 1 / 111194.93;  // degrees of latitude
    const std::vector<FixSpec> walk = {{0, 51.5, -0.1, 1},
                                       {1000, 51.5 + 1010 * metre, -0.1, 1.5},
                                       {400, 51.5 + 400 * metre, -0.1, 3.5},
                                       {600, 51.5 + 600 * metre, -0.1, -1}};
    const struct {
        const char* locale;
        const char* zone;
        std::vector<FixSpec> fixes;
        std::vector<std::string> texts;  // start, duration, distance, average, maximum
    } cases[] = {
        {"en_US", "America/New_York", {}, {"6/1/15, 6:00:00 AM", "0 s", "0 ft", "0 ft/s", "0 ft/s"}},
        {"en_US", "America/New_York", {{0, 51.5, -0.1, 2}}, {"6/1/15, 6:00:00 AM", "0 s", "0 ft", "0 ft/s", "4.5 mph"}},
        {"en_US", "America/New_York", walk, {"6/1/15, 6:00:00 AM", "16 mins 40 s", "0.63 miles", "2.3 mph", "7.8 mph"}},
        {"de_DE", "Europe/Berlin", {}, {"01.06.15, 12:00:00", "0 Sek.", "0 m", "0 m/s", "0 m/s"}},
        {"de_DE", "Europe/Berlin", walk, {"01.06.15, 12:00:00", "16 Min. 40 Sek.", "1 km", "3,6 km/h", "13 km/h"}},
        {"de_DE", "Europe/Berlin", {{0, 51.5, -0.1, -1}, {8 * kDay + 3725, 51.5, -0.1, -1}},
         {"01.06.15, 12:00:00", "1 Wo. 1 Tag 1 Std. 2 Min. 5 Sek.", "0 m", "0 m/s", "0 m/s"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale + std::to_string(c.fixes.size()));
        useLocale(c.locale, c.zone);
        LXRouteTrackerStatisticsViewController statistics(addRoute(kStart, c.fixes, "Walk"));
        EXPECT_EQ(values(statistics), c.texts);
        EXPECT_EQ(statistics.path().count(), c.fixes.size());
    }
}

TEST_F(StatisticsTest, DurationsKeepEveryUnitAndTakeTheSingularForOne) {
    const struct {
        double seconds;
        unsigned units;
        bool approximate;
        const char* text;
    } cases[] = {
        {0, 0, false, "0 s"},
        {1, 0, false, "1 s"},
        {60, 0, false, "1 min"},
        {61, 0, false, "1 min 1 s"},
        {3725, 0, false, "1 hr 2 mins 5 s"},
        {kDay, 0, false, "1 d"},
        {8 * kDay, 0, false, "1 wk 1 d"},  // not "1 d": the week is kept
        {14 * kDay + 7200, 0, false, "2 wks 2 hrs"},
        {30 * kDay, 0, false, "1 mo"},  // 1 June to 1 July
        {-90, 0, false, "1 min 30 s"},
        {3725, 1, false, "1 hr"},
        {3725, 2, true, "about 1 hr 2 mins"},
        {std::nan(""), 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(duration(c.seconds, c.units, c.approximate), c.text);
    }
}

TEST_F(StatisticsTest, LeavingCountsOneSignificantEventEachWay) {
    auto route = addRoute(kStart, {{0, 51.5, -0.1, 1}});
    // Pushed from the list: back pops one screen.
    auto list = std::make_shared<LXRouteTrackerViewController>();
    auto sheet = presentInSheet(list);
    auto statistics = std::make_shared<LXRouteTrackerStatisticsViewController>(route);
    sheet->pushViewController(statistics, false);
    settle();
    int before = significantEvents();
    auto back = std::dynamic_pointer_cast<LXBarButtonItem>(statistics->navigationItem().leftBarButtonItem());
    ASSERT_TRUE(back);
    back->customButton()->simulateTap();
    finishTransitions();
    EXPECT_EQ(significantEvents() - before, 1);
    EXPECT_EQ(sheet->topViewController(), list.get());
    navigation().dismissViewControllerAnimated(false);
    settle();

    // The root of a sheet: close dismisses it, the event once it is gone.
    statistics = std::make_shared<LXRouteTrackerStatisticsViewController>(route);
    presentInSheet(statistics);
    before = significantEvents();
    statistics->close();
    EXPECT_EQ(significantEvents(), before);
    finishTransitions();
    EXPECT_EQ(significantEvents() - before, 1);
    EXPECT_EQ(navigation().presentedViewController(), nullptr);

    // In a stack that is not presented, closing brings its root back.
    statistics = std::make_shared<LXRouteTrackerStatisticsViewController>(route);
    pushOnMainStack(statistics);
    statistics->close();
    finishTransitions();
    EXPECT_EQ(navigation().viewControllers().size(), 1u);
}

TEST_F(StatisticsTest, TheRouteOnTheMapCanBeHiddenOrDeletedFromItsSheet) {
    auto route = addRoute(kStart, {{0, 51.5, -0.1, 1}, {60, 51.501, -0.1, 1}});
    LXMapOverlayManager::sharedManager().updateTrackedRoute(route);
    // In a sheet of its own, as the map's recorder shortcut shows the route it draws.
    auto statistics = std::make_shared<LXRouteTrackerStatisticsViewController>(route);
    presentInSheet(statistics);
    finishTransitions();
    EXPECT_TRUE(statistics->isShowingRouteOnMap());
    UITableView& table = *statistics->tableView();
    EXPECT_EQ(table.cellForRowAtIndexPath({2, 0})->textLabel()->text(),
              NSLocalizedString("ROUTE_RECORDER_DETAILS_HIDE_FROM_MAP"));
    expectMatchesGolden(layoutOf(*statistics), testData() / "statistics.txt");
    table.simulateTapRow({2, 0});
    finishTransitions();
    EXPECT_EQ(LXMapOverlayManager::sharedManager().trackedRoutePolyline(), nullptr);
    EXPECT_EQ(navigation().presentedViewController(), nullptr);

    // Shown again, then deleted: the track goes with it and the sheet closes.
    LXMapOverlayManager::sharedManager().updateTrackedRoute(route);
    statistics = std::make_shared<LXRouteTrackerStatisticsViewController>(route);
    presentInSheet(statistics);
    finishTransitions();
    statistics->tableView()->simulateTapRow({2, 1});
    finishTransitions();
    EXPECT_EQ(route->managedObjectContext(), nullptr);
    EXPECT_EQ(LXMapOverlayManager::sharedManager().trackedRoutePolyline(), nullptr);
    EXPECT_EQ(navigation().presentedViewController(), nullptr);
}

TEST_F(StatisticsTest, DeletingFromTheListGoesBackToAListWithoutIt) {
    auto route = addRoute(kStart);
    auto list = std::make_shared<LXRouteTrackerViewController>();
    auto sheet = presentInSheet(list);
    list->tableView()->simulateTapRow({1, 0});
    finishTransitions();
    auto* statistics = dynamic_cast<LXRouteTrackerStatisticsViewController*>(sheet->topViewController());
    ASSERT_NE(statistics, nullptr);
    statistics->tableView()->simulateTapRow({2, 1});
    finishTransitions();
    EXPECT_EQ(sheet->topViewController(), list.get());
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(1), 0);
}

}  // namespace
