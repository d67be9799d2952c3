/*
 * Shows a recorded route's name, five figures worked out from its fixes, and two actions: show or
 * hide the route on the map, and delete it. updatePath computes the figures once, in the
 * constructor, and valueTextForRow formats them for both the cells and figureTexts. The map
 * overlay manager's tracked-route timestamp decides whether the route counts as shown. The left
 * bar item uses close or popFromStack, depending on whether this screen is the root of its
 * navigation controller. Both record a significant event with Ratewick.
 */
#include "tools/LXRouteTrackerStatisticsViewController.h"

#include "core/companion/Ratewick.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "core/ui/UIFont_additions.h"
#include "core/ui/UITableViewCell_additions.h"
#include "platform/foundation/NSBundle.h"
#include "platform/intl/LocationFormatter.h"
#include "platform/intl/TimeIntervalFormatter.h"
#include "platform/mapview/MapGeometry.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "tools/LXToolNavigation.h"
#include "tools/TimeIntervalFormatter_Duration.h"

namespace {

constexpr const char* kNameCellIdentifier = "routeNameCellIdentifier";
constexpr const char* kStatisticCellIdentifier = "statisticCellIdentifier";
constexpr const char* kShowHideCellIdentifier = "showHideCellIdentifier";
constexpr const char* kDeleteCellIdentifier = "deleteCellIdentifier";

// Indexed by figure row in the order date, duration, distance, average speed, maximum speed; the
// cells and figureTexts both read it.
constexpr const char* kFigureLabels[] = {
    "ROUTE_RECORDER_DETAILS_DATE_TIME", "ROUTE_RECORDER_DETAILS_DURATION", "ROUTE_RECORDER_DETAILS_DISTANCE",
    "ROUTE_RECORDER_DETAILS_AVG_SPEED", "ROUTE_RECORDER_DETAILS_MAX_SPEED"};

// Formats the duration with abbreviated unit names.
std::string durationText(double seconds) {
    TimeIntervalFormatter formatter;
    formatter.setUsesAbbreviatedCalendarUnits(true);
    formatter.setNumberOfSignificantUnits(0);
    return stringForTimeIntervalDuration(formatter, seconds);
}

}  // namespace

LXRouteTrackerStatisticsViewController::LXRouteTrackerStatisticsViewController(
    std::shared_ptr<LXRouteTrackerRoute> route)
    : UITableViewController(UITableViewStyleGrouped), m_route(std::move(route)) {
    // The figures are worked out only here, so they reflect the fixes the route had when the
    // screen was made.
    updatePath();
    setTitle(NSLocalizedString("ROUTE_RECORDER_DETAILS_PAGE_TITLE"));
}

void LXRouteTrackerStatisticsViewController::updatePath() {
    m_path = MapMutablePath();
    // Everything is zeroed first, so a null route or one without fixes shows an empty path and
    // zero figures.
    m_pathDistance = m_pathDuration = m_avgSpeed = m_maxSpeed = 0;
    if (!m_route) {
        return;
    }
    const std::vector<LXRouteFix> fixes = m_route->fixesInTimeOrder();
    if (fixes.empty()) {
        return;
    }
    // One pass: the path, the highest speed (a fix without one has a
    // negative speed and never counts) and the length as it grows.
    std::vector<CLLocationCoordinate2D> points;
    points.reserve(fixes.size());
    for (const LXRouteFix& fix : fixes) {
        const CLLocationCoordinate2D point{fix.latitude, fix.longitude};
        if (fix.speed > m_maxSpeed) {
            m_maxSpeed = fix.speed;
        }
        if (!points.empty()) {
            m_pathDistance += MapGeometryDistance(points.back(), point);
        }
        points.push_back(point);
    }
    m_path = MapMutablePath(std::move(points));
    // Example: three fixes 100 and 200 apart, the last 60 seconds after the first, give a distance
    // of 300, a duration of 60 and an average of 5 per second. With every fix at one time the
    // average stays 0 rather than dividing by zero.
    m_pathDuration = fixes.back().timestamp - fixes.front().timestamp;
    if (m_pathDuration != 0) {
        m_avgSpeed = m_pathDistance / m_pathDuration;
    }
}

bool LXRouteTrackerStatisticsViewController::isShowingRouteOnMap() const {
    // The route counts as shown when the overlay manager's tracked route carries this route's
    // timestamp; the timestamp is the only thing compared.
    return m_route &&
           LXMapOverlayManager::sharedManager().trackedRouteTimestampIdentifier() == m_route->timestamp();
}

void LXRouteTrackerStatisticsViewController::viewDidLoad() {
    UITableViewController::viewDidLoad();
    // Together with willDisplayCell's zero insets, this lets separators run the full width.
    tableView()->setSeparatorInset(UIEdgeInsetsZero);
}

void LXRouteTrackerStatisticsViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    // As the root, the screen gets a close item; pushed, it gets a back item that pops one level.
    if (isFirstInNavigationController(*this)) {
        configureToolNavigationBar(*this);
        navigationItem().setLeftBarButtonItem(toolBarItem(
            LXBarButtonSystemTypeClose,
            whileAlive<LXRouteTrackerStatisticsViewController>(*this, [](auto& s) { s.close(); })));
    } else {
        navigationItem().setLeftBarButtonItem(toolBarItem(
            LXBarButtonSystemTypeBack,
            whileAlive<LXRouteTrackerStatisticsViewController>(*this, [](auto& s) { s.popFromStack(); })));
    }
}

void LXRouteTrackerStatisticsViewController::close() {
    auto event = [] { Ratewick::userDidSignificantEvent(true); };
    // A true result means the sheet was dismissed and given the event to run; otherwise the code
    // below handles the exit.
    if (dismissToolSheet(*this, event)) {
        return;
    }
    // Not in a sheet: bring the root of the stack (the map) back instead.
    if (UINavigationController* navigation = navigationController()) {
        // The event is recorded at once here, since no dismissal follows to run it.
        event();
        navigation->popToRootViewControllerAnimated(true);
    }
}

void LXRouteTrackerStatisticsViewController::popFromStack() {
    Ratewick::userDidSignificantEvent(true);
    if (UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void LXRouteTrackerStatisticsViewController::leave() {
    // Used after a delete, it takes the same exit as the left bar item would.
    if (isFirstInNavigationController(*this)) {
        close();
    } else {
        popFromStack();
    }
}

// --- Figures ---

std::string LXRouteTrackerStatisticsViewController::valueTextForRow(long row) const {
    switch (row) {
        case kDateRow:
            return m_route ? LXRouteTrackerManager::dateTextForTimestamp(m_route->timestamp()) : "";
        case kDurationRow:
            return durationText(m_pathDuration);
        case kDistanceRow:
            return LocationFormatter().stringFromDistance(m_pathDistance);
        case kAverageSpeedRow:
            return LocationFormatter().stringFromSpeed(m_avgSpeed);
        case kMaximumSpeedRow:
            return LocationFormatter().stringFromSpeed(m_maxSpeed);
        default:
            // Rows outside the five figures get empty text.
            return "";
    }
}

std::vector<std::pair<std::string, std::string>> LXRouteTrackerStatisticsViewController::figureTexts() const {
    std::vector<std::pair<std::string, std::string>> texts;
    // Gives one label and value pair per figure row, from the date row to the maximum speed row.
    for (long row = kDateRow; row <= kMaximumSpeedRow; ++row) {
        texts.emplace_back(NSLocalizedString(kFigureLabels[row]), valueTextForRow(row));
    }
    return texts;
}

// --- Table ---

long LXRouteTrackerStatisticsViewController::numberOfSections(UITableView*) {
    return 3;
}

long LXRouteTrackerStatisticsViewController::numberOfRowsInSection(UITableView*, long section) {
    // The name section has 1 row and the figures section 5; any other section, the actions, has 2:
    // show/hide and delete.
    return section == kNameSection ? 1 : section == kFiguresSection ? 5 : 2;
}

std::shared_ptr<UITableViewCell> LXRouteTrackerStatisticsViewController::cellForRowAtIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath) {
    // Each kind of row has its own identifier, so a reused cell already carries the style and
    // colours set below for that kind.
    const char* identifier = indexPath.section == kNameSection      ? kNameCellIdentifier
                             : indexPath.section == kFiguresSection ? kStatisticCellIdentifier
                             : indexPath.row == kShowHideRow        ? kShowHideCellIdentifier
                                                                    : kDeleteCellIdentifier;
    auto cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        // Styling happens only when a cell is made; the text is set on every call below.
        const bool figure = indexPath.section == kFiguresSection;
        cell = std::make_shared<UITableViewCell>(
            figure ? UITableViewCellStyleValue1 : UITableViewCellStyleDefault, identifier);
        if (indexPath.section == kNameSection) {
            cell->textLabel()->setFont(appWideDefaultFontWithSize(16));
            cell->textLabel()->setTextAlignment(NSTextAlignment::Center);
        } else {
            configureCellLabels(*cell);
        }
        if (indexPath.section != kActionsSection) {
            cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        } else {
            cell->textLabel()->setTextAlignment(NSTextAlignment::Center);
            // The delete row is red; action rows are the only ones left selectable.
            if (indexPath.row == kDeleteRow) {
                cell->textLabel()->setTextColor(UIColor::redColor());
            }
        }
    }
    switch (indexPath.section) {
        case kNameSection:
            cell->textLabel()->setText(m_route ? m_route->summary() : "");
            break;
        case kFiguresSection:
            cell->textLabel()->setText(NSLocalizedString(kFigureLabels[indexPath.row]));
            cell->detailTextLabel()->setText(valueTextForRow(indexPath.row));
            break;
        default:
            // The show/hide text follows the overlay state at the moment the cell is filled.
            cell->textLabel()->setText(
                NSLocalizedString(indexPath.row == kDeleteRow ? "ROUTE_RECORDER_DETAILS_DELETE"
                                  : isShowingRouteOnMap()     ? "ROUTE_RECORDER_DETAILS_HIDE_FROM_MAP"
                                                              : "ROUTE_RECORDER_DETAILS_SHOW_ON_MAP"));
            break;
    }
    return cell;
}

void LXRouteTrackerStatisticsViewController::willDisplayCell(UITableView*, UITableViewCell* cell,
                                                             const NSIndexPath&) {
    // Zero separator and layout margins, with the table's margins not inherited, let separators
    // and text start at the cell's edge.
    cell->setSeparatorInset(UIEdgeInsetsZero);
    cell->setLayoutMargins(UIEdgeInsetsZero);
    cell->setPreservesSuperviewLayoutMargins(false);
}

void LXRouteTrackerStatisticsViewController::didSelectRowAtIndexPath(UITableView*,
                                                                     const NSIndexPath& indexPath) {
    // Only the action rows do anything, and only when there is a route.
    if (indexPath.section != kActionsSection || !m_route) {
        return;
    }
    LXMapOverlayManager& overlays = LXMapOverlayManager::sharedManager();
    if (indexPath.row == kShowHideRow) {
        if (isShowingRouteOnMap()) {
            overlays.updateTrackedRoute(nullptr);
        } else {
            overlays.updateTrackedRoute(m_route);
            overlays.zoomToTrackedRoute();
        }
        // Showing also zooms to the route; either way the screen closes so the map can be seen.
        close();
        return;
    }
    // The track on the map goes with its route.
    if (isShowingRouteOnMap() && LXRouteTrackerManager::sharedManager().canDeleteRoute(m_route)) {
        // Reached only when the route is shown and the manager says it can be deleted, so a route
        // it refuses keeps its track.
        overlays.updateTrackedRoute(nullptr);
    }
    // The screen leaves only when the delete succeeds; otherwise it stays as it was.
    if (LXRouteTrackerManager::sharedManager().deleteRoute(m_route)) {
        leave();
    }
}
