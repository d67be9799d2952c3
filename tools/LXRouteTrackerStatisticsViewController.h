#pragma once
// One recorded route's figures: its name, start, duration, distance, average
// and maximum speed in the locale's units, with rows that show it on the main
// map (or take it off) and delete it. Pushed by the route list, or the root of
// a sheet opened by the map's recorder shortcut for the route drawn there.
// The figures are computed once, when the screen is made, in one pass over
// the route's fixes in time order. Main thread only.

#include <memory>
#include <string>

#include "platform/mapview/MapMutablePath.h"
#include "platform/uikit/UITableViewController.h"

class LXRouteTrackerRoute;

class LXRouteTrackerStatisticsViewController : public UITableViewController {
public:
    enum Section : long { kNameSection = 0, kFiguresSection = 1, kActionsSection = 2 };
    enum FigureRow : long { kDateRow = 0, kDurationRow, kDistanceRow, kAverageSpeedRow, kMaximumSpeedRow };
    enum ActionRow : long { kShowHideRow = 0, kDeleteRow = 1 };

    explicit LXRouteTrackerStatisticsViewController(std::shared_ptr<LXRouteTrackerRoute> route);

    std::string className() const override { return "LXRouteTrackerStatisticsViewController"; }

    const std::shared_ptr<LXRouteTrackerRoute>& route() const { return m_route; }
    const MapMutablePath& path() const { return m_path; }
    double pathDistance() const { return m_pathDistance; }
    double pathDuration() const { return m_pathDuration; }
    double avgSpeed() const { return m_avgSpeed; }
    double maxSpeed() const { return m_maxSpeed; }

    // Whether the main map draws this route now.
    bool isShowingRouteOnMap() const;
    // Dismisses the sheet (counting a significant event once it is gone); a
    // screen in a stack that is not presented goes back to its root instead.
    void close();
    // Counts a significant event and goes back one screen.
    void popFromStack();

    // --- For tests and the host ---
    // The figures as the rows show them: label and value text per row of section 1.
    std::vector<std::pair<std::string, std::string>> figureTexts() const;
    // The text of a figure row's value.
    std::string valueTextForRow(long row) const;

    // --- UIKit ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    long numberOfSections(UITableView* tableView) override;
    long numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& indexPath) override;
    void willDisplayCell(UITableView* tableView, UITableViewCell* cell, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    void updatePath();
    // Leaves the way the left bar button does.
    void leave();

    std::shared_ptr<LXRouteTrackerRoute> m_route;
    MapMutablePath m_path;
    double m_pathDistance = 0;
    double m_pathDuration = 0;
    double m_avgSpeed = 0;
    double m_maxSpeed = 0;
};
