/*
 * Drives the recorder list. numberOfSections fetches the routes into m_routes, and the row counts,
 * cells, selection and deletion all read that snapshot, either directly or through routeAtRow.
 * Anything that should change the list calls reloadData, which fetches again: appearing, a layout
 * pass, a tap on the start/stop row, a deletion, or the recorder's state notification. A tap on
 * the start/stop row first checks the location permission. Then toggleTracking starts or stops the
 * shared recorder, and pushes the naming screen after a successful start. The notification
 * observer and the table's delegate and data source point back at this controller, and the
 * destructor lets them go.
 */
#include "tools/LXRouteTrackerViewController.h"

#include "core/companion/Ratewick.h"
#include "core/location/LXLocationManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "core/ui/UITableViewCell_additions.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "platform/foundation/NSBundle.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "tools/LXRouteTrackerNameViewController.h"
#include "tools/LXRouteTrackerStatisticsViewController.h"
#include "tools/LXToolNavigation.h"

namespace {

// Separate reuse identifiers keep the centred default-style start/stop cell and the subtitle-style
// route cells from being dequeued in place of each other.
constexpr const char* kToggleCellIdentifier = "toggleTCell";
constexpr const char* kRouteCellIdentifier = "tvc";

}  // namespace

LXRouteTrackerViewController::LXRouteTrackerViewController() = default;

// The observer's block and the table's delegate and data source all hold this controller as a raw
// pointer, so both links are cut here. Otherwise a later notification, or a table that outlives
// the controller, would call into freed memory.
LXRouteTrackerViewController::~LXRouteTrackerViewController() {
    if (m_stateObserver) {
        NSNotificationCenter::defaultCenter().removeObserver(m_stateObserver);
    }
    if (m_tableView) {
        m_tableView->setDataSource(nullptr);
        m_tableView->setDelegate(nullptr);
    }
}

std::vector<std::shared_ptr<LXRouteTrackerRoute>> LXRouteTrackerViewController::orderedRoutes() {
    NSManagedObjectContext* context = LXCoreDataManager::sharedManager().managedObjectContext();
    // Without a store the list is empty rather than failing, and the table then shows only the
    // start/stop row.
    if (!context) {
        LXLog("Error : {}", "no store");
        return {};
    }
    NSFetchRequest request;
    request.sortDescriptors = {{"timestamp", false}, {"summary", false}};
    StoreError error;
    auto routes = context->fetch<LXRouteTrackerRoute>(request, &error);
    // A failed fetch logs the store's message and also yields no routes.
    if (!routes) {
        LXLog("Error : {}", error.message);
        return {};
    }
    return std::move(*routes);
}

void LXRouteTrackerViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    // The table covers the whole view and follows its size through the autoresizing mask.
    m_tableView =
        std::make_shared<UITableView>(CGRect{{0, 0}, view()->bounds().size}, UITableViewStyleGrouped);
    m_tableView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_tableView->setSeparatorInset(UIEdgeInsetsZero);
    m_tableView->setDelegate(this);
    m_tableView->setDataSource(this);
    view()->addSubview(m_tableView);
    // A recording that ends elsewhere (the map's shortcut, a route deleted
    // from under it) shows at once.
    m_stateObserver = NSNotificationCenter::defaultCenter().addObserver(
        this, LXRouteTrackerManager::kStateDidChangeNotification, nullptr,
        [this](const NSNotification&) { updateToggleTrackingButton(); });
}

void LXRouteTrackerViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    configureToolNavigationBar(*this);
    // Only the sheet's root can close the sheet. A pushed list gets a back item instead, and the
    // system back button is already hidden by configureToolNavigationBar.
    if (isFirstInNavigationController(*this)) {
        navigationItem().setLeftBarButtonItem(
            toolBarItem(LXBarButtonSystemTypeClose,
                        whileAlive<LXRouteTrackerViewController>(*this, [](auto& s) { s.close(); })));
    } else {
        navigationItem().setLeftBarButtonItem(
            toolBarItem(LXBarButtonSystemTypeBack,
                        whileAlive<LXRouteTrackerViewController>(*this, [](auto& s) { s.popFromStack(); })));
    }
    setTitle(NSLocalizedString("ROUTE_RECORDER_LIST_PAGE_TITLE"));
    updateToggleTrackingButton();
}

// Each layout pass reloads the table, and so fetches the routes again (see numberOfSections).
void LXRouteTrackerViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    updateToggleTrackingButton();
}

// reloadData makes the table ask numberOfSections again, which refetches the routes, so the whole
// list refreshes and not only the start/stop row. Before viewDidLoad there is no table and nothing
// happens.
void LXRouteTrackerViewController::updateToggleTrackingButton() {
    if (m_tableView) {
        m_tableView->reloadData();
    }
}

// When the navigation controller isn't presented, this only logs and returns false.
void LXRouteTrackerViewController::close() {
    dismissToolSheet(*this);
}

// Pops every screen above the root, not only this one; without a navigation controller nothing
// happens.
void LXRouteTrackerViewController::popFromStack() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->popToRootViewControllerAnimated(true);
    }
}

// --- Recording ---

void LXRouteTrackerViewController::toggleTrackingTapped() {
    LXLocationManager& location = LXLocationManager::sharedManager();
    // Restricted and Denied show the permission error and never record. Only AuthorizedAlways and
    // AuthorizedWhenInUse reach toggleTracking.
    switch (LXLocationManager::authorizationStatus()) {
        case CLAuthorizationStatus::NotDetermined:
            // Asks for permission; a tap after the answer starts recording.
            location.startMonitoringUser();
            break;
        case CLAuthorizationStatus::Restricted:
        case CLAuthorizationStatus::Denied:
            location.showRelevantErrorForRequiredAuthorisationStatus(CLAuthorizationStatus::AuthorizedAlways,
                                                                     true);
            break;
        case CLAuthorizationStatus::AuthorizedAlways:
            toggleTracking();
            break;
        case CLAuthorizationStatus::AuthorizedWhenInUse:
            // Explains that recording in the background needs "always", and records anyway.
            location.showRelevantErrorForRequiredAuthorisationStatus(CLAuthorizationStatus::AuthorizedAlways,
                                                                     true);
            toggleTracking();
            break;
    }
}

void LXRouteTrackerViewController::toggleTracking() {
    LXRouteTrackerManager& recorder = LXRouteTrackerManager::sharedManager();
    // Stopping a recording counts as a significant event; starting doesn't.
    if (recorder.isTracking()) {
        recorder.stopTracking();
        Ratewick::userDidSignificantEvent(true);
    } else if (!recorder.startTracking()) {
        // Told on this screen, where the user asked.
        const auto& failure = recorder.startFailure();
        // NoStore gets its own message; any other failure, or none reported, reads as not saved.
        presentErrorWithTitle(*this, NSLocalizedString(failure && failure->code == StoreErrorCode::NoStore
                                                           ? "ROUTE_RECORDER_ERROR_NO_STORE"
                                                           : "ROUTE_RECORDER_ERROR_NOT_SAVED"));
    } else {
        // After a successful start the naming screen opens for the new route. With no current
        // route or no navigation controller, the list just refreshes.
        auto route = recorder.currentRoute();
        if (route && navigationController()) {
            navigationController()->pushViewController(
                std::make_shared<LXRouteTrackerNameViewController>(route), true);
        }
    }
    // Reloads in every branch so the start/stop row shows the recorder's state, even after a
    // failed start.
    updateToggleTrackingButton();
}

// --- Table ---

long LXRouteTrackerViewController::numberOfSections(UITableView*) {
    // Each load of the table reads the store afresh; the rows keep what it read.
    m_routes = orderedRoutes();
    // Always two sections, even with no routes, because the start/stop row sits alone in section
    // 0.
    return 2;
}

long LXRouteTrackerViewController::numberOfRowsInSection(UITableView*, long section) {
    // Any section other than the toggle one counts the routes fetched by the last numberOfSections
    // call.
    return section == kToggleSection ? 1 : static_cast<long>(m_routes.size());
}

std::shared_ptr<UITableViewCell> LXRouteTrackerViewController::cellForRowAtIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath) {
    const bool toggleRow = indexPath.section == kToggleSection;
    const char* identifier = toggleRow ? kToggleCellIdentifier : kRouteCellIdentifier;
    auto cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        // These settings apply to new cells only and are kept across reuse: a very light grey
        // selection background, and label colours. The highlighted colour matches the normal one,
        // so a pressed row's text keeps its colour.
        cell = std::make_shared<UITableViewCell>(
            toggleRow ? UITableViewCellStyleDefault : UITableViewCellStyleSubtitle, identifier);
        cell->setSelectedBackgroundView(std::make_shared<UIView>());
        cell->selectedBackgroundView()->setBackgroundColor(UIColor::colorWithWhite(0.96));
        for (const auto& label : {cell->textLabel(), cell->detailTextLabel()}) {
            label->setTextColor(UIColor::darkTextColor());
            label->setHighlightedTextColor(label->textColor());
        }
    }
    configureCellLabels(*cell);
    // The accessory is reset on each use because a reused cell keeps the one it had; route rows
    // set the disclosure indicator again below.
    cell->setAccessoryType(UITableViewCellAccessoryNone);
    if (toggleRow) {
        const bool recording = LXRouteTrackerManager::sharedManager().isTracking();
        UILabel& label = *cell->textLabel();
        label.setText(NSLocalizedString(recording ? "ROUTE_RECORDER_STOP_RECORDING"
                                                  : "ROUTE_RECORDER_START_RECORDING"));
        // Red marks "stop" while recording, and the highlighted colour follows so a pressed row
        // keeps it.
        label.setTextColor(recording ? UIColor::redColor() : UIColor::darkTextColor());
        label.setHighlightedTextColor(label.textColor());
        label.setTextAlignment(NSTextAlignment::Center);
        return cell;
    }
    const auto& route = m_routes[static_cast<size_t>(indexPath.row)];
    const std::string date = LXRouteTrackerManager::dateTextForTimestamp(route->timestamp());
    const std::string summary = route->summary();
    // A route never renamed is named after its date: one line is enough.
    const bool named = summary != date;
    // For example, a route whose summary is still its date text shows that text alone with an
    // empty subtitle. One renamed to "Evening loop" shows the name with the date beneath it.
    cell->textLabel()->setText(named ? summary : date);
    cell->detailTextLabel()->setText(named ? date : "");
    cell->textLabel()->setTextAlignment(NSTextAlignment::Left);
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    return cell;
}

void LXRouteTrackerViewController::willDisplayCell(UITableView*, UITableViewCell* cell, const NSIndexPath&) {
    // Zero separator inset and margins, without inheriting the superview's margins, make the
    // separator and content start at the cell's edge.
    cell->setSeparatorInset(UIEdgeInsetsZero);
    cell->setLayoutMargins(UIEdgeInsetsZero);
    cell->setPreservesSuperviewLayoutMargins(false);
}

void LXRouteTrackerViewController::didSelectRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& indexPath) {
    // Deselects at once so the row doesn't stay highlighted after the tap or the push.
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section == kToggleSection) {
        toggleTrackingTapped();
        return;
    }
    // While recording, a route row opens nothing and an alert tells the user to stop first.
    if (LXRouteTrackerManager::sharedManager().isTracking()) {
        auto alert = std::make_shared<UIAlertView>("", NSLocalizedString("ROUTE_RECORDER_STOP_BEFORE_NEW"),
                                                   std::weak_ptr<UIAlertViewDelegate>(),
                                                   NSLocalizedString("GENERIC_OK"));
        alert->show();
        return;
    }
    // routeAtRow returns null for a row past the fetched list or for a route deleted since the
    // fetch, and then nothing is pushed.
    auto route = routeAtRow(indexPath.row);
    if (route && navigationController()) {
        navigationController()->pushViewController(
            std::make_shared<LXRouteTrackerStatisticsViewController>(route), true);
    }
}

UITableViewCellEditingStyle LXRouteTrackerViewController::editingStyleForRowAtIndexPath(
    UITableView*, const NSIndexPath& indexPath) {
    // Only route rows can be swiped; the start/stop row never offers delete.
    if (indexPath.section != kRoutesSection) {
        return UITableViewCellEditingStyleNone;
    }
    // The route being recorded stays: its fixes are still arriving.
    auto route = routeAtRow(indexPath.row);
    return route && LXRouteTrackerManager::sharedManager().canDeleteRoute(route)
               ? UITableViewCellEditingStyleDelete
               : UITableViewCellEditingStyleNone;
}

void LXRouteTrackerViewController::commitEditingStyle(UITableView*, UITableViewCellEditingStyle style,
                                                      const NSIndexPath& indexPath) {
    if (style != UITableViewCellEditingStyleDelete || indexPath.section != kRoutesSection) {
        return;
    }
    if (auto route = routeAtRow(indexPath.row)) {
        // The track on the map goes with its route.
        LXMapOverlayManager& overlays = LXMapOverlayManager::sharedManager();
        // The map's track is cleared only when its timestamp identifier equals this route's
        // timestamp, and before the route itself is deleted.
        if (LXRouteTrackerManager::sharedManager().canDeleteRoute(route) &&
            overlays.trackedRouteTimestampIdentifier() == route->timestamp()) {
            overlays.updateTrackedRoute(nullptr);
        }
        LXRouteTrackerManager::sharedManager().deleteRoute(route);
    }
    // Reloads even when the row no longer resolved to a route; the refetch drops the deleted row.
    m_tableView->reloadData();
}

std::shared_ptr<LXRouteTrackerRoute> LXRouteTrackerViewController::routeAtRow(long row) const {
    // Guards against a row past the last fetch, for example row 3 when m_routes holds three
    // routes.
    if (row < 0 || static_cast<size_t>(row) >= m_routes.size()) {
        return nullptr;
    }
    const auto& route = m_routes[static_cast<size_t>(row)];
    // A fetched route may since have been deleted or dropped from its context, and such a route
    // reads as no route.
    if (!route->managedObjectContext() || route->isDeleted()) {
        return nullptr;
    }
    return route;
}
