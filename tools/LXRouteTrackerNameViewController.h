#pragma once
// Names a route as it starts recording: one text row whose keyboard shows at
// once, its placeholder the route's current name (its start date and time),
// and Save. An empty field keeps that name. Recording goes on whether or not
// the route is named. Main thread only.

#include <memory>

#include "platform/uikit/UITableViewController.h"

class LXRouteTrackerRoute;
class LXTextEntryTableViewCell;

class LXRouteTrackerNameViewController : public UITableViewController {
public:
    explicit LXRouteTrackerNameViewController(std::shared_ptr<LXRouteTrackerRoute> route);

    std::string className() const override { return "LXRouteTrackerNameViewController"; }

    const std::shared_ptr<LXRouteTrackerRoute>& route() const { return m_route; }

    // The field's text, or its placeholder when empty, becomes the route's
    // name; a route that has left the store meanwhile is not written.
    void saveTapped();
    void close();

    // --- For tests and the host ---
    LXTextEntryTableViewCell* nameCell();

    // --- UIKit ---
    void viewWillAppear(bool animated) override;
    long numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& indexPath) override;
    std::shared_ptr<UIView> viewForFooterInSection(UITableView* tableView, long section) override;
    double heightForFooterInSection(UITableView* tableView, long section) override;

    static constexpr const char* kCellIdentifier = "RouteTrackerName";

private:
    std::shared_ptr<UILabel> footerLabel(double width);

    std::shared_ptr<LXRouteTrackerRoute> m_route;
};
