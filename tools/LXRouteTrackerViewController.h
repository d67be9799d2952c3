#pragma once
// The route recorder's list: a row that starts or stops recording, then
// every recorded route, newest first; a route opens its statistics, a swipe
// deletes it (not the one being recorded). Starting pushes the naming
// screen. Shown as the root of a sheet (the map's recorder shortcut while
// recording) or pushed (the more-tools and place-details screens): make it
// with std::make_shared and push it or put it in a navigation controller.
// Main thread only.
//
// The routes are fetched from the store each time the table loads (every
// appearance, layout pass, toggle and change of the recorder's state); rows
// act on the route they showed. Only the rows on screen get cells, so a long
// history costs one fetch, not one cell per route.

#include <memory>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class LXRouteTrackerRoute;

class LXRouteTrackerViewController : public UIViewController,
                                     public UITableViewDataSource,
                                     public UITableViewDelegate {
public:
    enum Section : long { kToggleSection = 0, kRoutesSection = 1 };

    LXRouteTrackerViewController();
    ~LXRouteTrackerViewController() override;

    std::string className() const override { return "LXRouteTrackerViewController"; }

    // Every recorded route by start, newest first, then name, descending;
    // empty (logged) when the store can't be read.
    static std::vector<std::shared_ptr<LXRouteTrackerRoute>> orderedRoutes();

    // The start/stop row, by the location permission (see the .cpp).
    void toggleTrackingTapped();
    void toggleTracking();
    // Reloads the table, so the start/stop row shows the recorder's state.
    void updateToggleTrackingButton();
    void close();
    void popFromStack();

    // --- For tests and the host ---
    UITableView* tableView() const { return m_tableView.get(); }
    const std::vector<std::shared_ptr<LXRouteTrackerRoute>>& shownRoutes() const { return m_routes; }

    // --- UIKit ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    long numberOfSections(UITableView* tableView) override;
    long numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& indexPath) override;
    void willDisplayCell(UITableView* tableView, UITableViewCell* cell, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView* tableView,
                                                             const NSIndexPath& indexPath) override;
    void commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                            const NSIndexPath& indexPath) override;

private:
    std::shared_ptr<LXRouteTrackerRoute> routeAtRow(long row) const;

    std::shared_ptr<UITableView> m_tableView;
    std::vector<std::shared_ptr<LXRouteTrackerRoute>> m_routes;
    NSNotificationCenter::ObserverToken m_stateObserver = 0;
};
