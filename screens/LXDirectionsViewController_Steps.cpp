// The directions screen's one list: its two modes, and the routes with the
// steps of the route being read.

#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXDirectionsRecord.h"
#include "core/managers/LXDirectionsStrip.h"
#include "platform/styledtext/StyledTextContentView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "screens/LXDirectionsViewController.h"

namespace {

// Used on all four edges both in stepsCell and in stepsRowHeight. Measured and drawn heights agree
// only while the two stay equal.
constexpr double kTextInset = 4;

std::shared_ptr<UIView> selectedBackground() {
    auto view = std::make_shared<UIView>();
    // A new light grey view on each call, so no two cells share one.
    view->setBackgroundColor(UIColor::colorWithWhite(0.93, 1.0));
    return view;
}

// Returns a pointer into the manager's routes. It is null when there are no routes, they are not a
// list, or the section is out of range. The pointer is only good until the manager's routes
// change.
const nlohmann::json* routeAt(long section) {
    const auto& routes = LXDirectionsManager::sharedManager().directionsSteps();
    if (!routes || !routes->is_array() || section < 0 || static_cast<size_t>(section) >= routes->size()) {
        return nullptr;
    }
    return &(*routes)[static_cast<size_t>(section)];
}

}  // namespace

// --- Both modes ---

long LXDirectionsViewController::numberOfSections(UITableView* /*tableView*/) {
    // Matches mode has a single section.
    if (!m_directionsStepsMode) {
        return 1;
    }
    const auto& routes = LXDirectionsManager::sharedManager().directionsSteps();
    // Steps mode has one section per route, or none when there are no routes.
    return routes && routes->is_array() ? static_cast<long>(routes->size()) : 0;
}

long LXDirectionsViewController::numberOfRowsInSection(UITableView* /*tableView*/, long section) {
    return m_directionsStepsMode ? stepsRowCount(section) : autocompleteRowCount();
}

std::shared_ptr<UITableViewCell> LXDirectionsViewController::cellForRowAtIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath) {
    return m_directionsStepsMode ? stepsCell(*tableView, indexPath)
                                 : autocompleteCell(*tableView, indexPath.row);
}

void LXDirectionsViewController::prepareRow(UITableViewCell& cell) {
    // Highlighted text keeps its normal colour, so tapping a row does not recolour it.
    cell.textLabel()->setHighlightedTextColor(cell.textLabel()->textColor());
    cell.setSelectedBackgroundView(selectedBackground());
    // Resets what a reused cell may still carry from another row.
    cell.setAccessoryView(nullptr);
    cell.setSeparatorInset(UIEdgeInsetsZero);
    cell.detailTextLabel()->setText("");
}

double LXDirectionsViewController::heightForRowAtIndexPath(UITableView* /*tableView*/,
                                                           const NSIndexPath& indexPath) {
    // Match rows have a fixed height; route and step rows are measured.
    return m_directionsStepsMode ? stepsRowHeight(indexPath) : kAutocompleteRowHeight;
}

void LXDirectionsViewController::willDisplayCell(UITableView* /*tableView*/, UITableViewCell* cell,
                                                 const NSIndexPath& /*indexPath*/) {
    // Zero separator inset and margins, with the table's margins not inherited, let separators run
    // the full width.
    cell->setSeparatorInset(UIEdgeInsetsZero);
    cell->setPreservesSuperviewLayoutMargins(false);
    cell->setLayoutMargins(UIEdgeInsetsZero);
}

void LXDirectionsViewController::didHighlightRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) {
    // The link buttons of a highlighted row's text keep their own look.
    auto cell = tableView->cellForRowAtIndexPath(indexPath);
    // The tag is set in stepsCell. Match rows lack that view, so nothing happens for them.
    UIView* content = cell ? cell->contentView()->viewWithTag(kContentViewTag) : nullptr;
    if (!content) {
        return;
    }
    for (const auto& subview : content->subviews()) {
        // Only the link buttons are unhighlighted; other subviews are left alone.
        if (auto* button = dynamic_cast<UIButton*>(subview.get())) {
            button->setHighlighted(false);
        }
    }
}

void LXDirectionsViewController::didSelectRowAtIndexPath(UITableView* tableView,
                                                         const NSIndexPath& indexPath) {
    // Deselects with animation so the row does not stay marked, then acts by mode.
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (m_directionsStepsMode) {
        stepsRowChosen(indexPath);
    } else {
        autocompleteRowChosen(indexPath.row);
    }
}

// --- Routes and steps ---

void LXDirectionsViewController::reloadDirectionsSteps() {
    // Set before the reload for the same reason as in reloadAutocomplete.
    m_directionsStepsMode = true;
    m_directionsTableView->reloadData();
    correctTableViewHeight();
}

// A route that is not the current one shows only its summary row. The current route shows its
// summary plus one row per step. Example: 3 routes, with route 1 current and 4 steps, gives 1, 5
// and 1 rows.
long LXDirectionsViewController::stepsRowCount(long section) const {
    if (!routeAt(section)) {
        return 0;
    }
    // A current index of -1 matches no section, so every route shows collapsed.
    if (section != LXDirectionsManager::sharedManager().currentRouteIndex()) {
        return 1;
    }
    return 1 + static_cast<long>(directionsRouteSteps(*routeAt(section)).size());
}

// Row 0 (or less) is the route itself, and row n is step n - 1. A step past the end gives null.
const nlohmann::json* LXDirectionsViewController::recordForRow(const NSIndexPath& indexPath) const {
    const nlohmann::json* route = routeAt(indexPath.section);
    if (!route || indexPath.row <= 0) {
        return route;
    }
    const nlohmann::json& steps = directionsRouteSteps(*route);
    const auto step = static_cast<size_t>(indexPath.row - 1);
    return step < steps.size() ? &steps[step] : nullptr;
}

StyledText LXDirectionsViewController::textForRow(const NSIndexPath& indexPath) const {
    const nlohmann::json* record = recordForRow(indexPath);
    if (!record) {
        return {};
    }
    // A missing record gives empty text. Row 0 uses the summary style and all other rows the step
    // style.
    return indexPath.row == 0 ? attributedStringForRoute(*record) : attributedStringForStep(*record);
}

// Summaries span the full width, while steps start at the step inset and are narrowed by it.
// Example: with a width of 320, a step is 320 minus the inset wide. The height 0 is replaced by
// sizeToFit.
CGRect LXDirectionsViewController::contentFrameForRow(const NSIndexPath& indexPath) const {
    const double width = m_directionsTableView->bounds().size.width;
    if (indexPath.row == 0) {
        return {{0, 0}, {width, 0}};
    }
    return {{kInsetForDirectionsStepCell, 0}, {width - kInsetForDirectionsStepCell, 0}};
}

std::shared_ptr<UITableViewCell> LXDirectionsViewController::stepsCell(UITableView& /*table*/,
                                                                       const NSIndexPath& indexPath) {
    // Rows of routes and steps are made afresh: their heights differ too much to share cells.
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle);
    prepareRow(*cell);
    // On a tablet, a route summary shows no selection highlight.
    const bool padSummary =
        indexPath.row == 0 && UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
    cell->setSelectionStyle(padSummary ? UITableViewCellSelectionStyleNone
                                       : UITableViewCellSelectionStyleBlue);
    auto content = std::make_shared<StyledTextContentView>(CGRectZero);
    // The tag is how didHighlightRowAtIndexPath finds this view.
    content->setTag(kContentViewTag);
    content->setDelegate(linkDelegate());
    content->setEdgeInsets({kTextInset, kTextInset, kTextInset, kTextInset});
    // The frame is set only here, so later width changes do not resize it.
    content->setAutoresizingMask(UIViewAutoresizingNone);
    cell->contentView()->addSubview(content);
    // The width is set before the text and sizeToFit, so the text wraps to the row and the fit
    // picks the height.
    content->setFrame(contentFrameForRow(indexPath));
    content->setAttributedString(textForRow(indexPath));
    content->sizeToFit();
    return cell;
}

// Measures a throwaway view set up like stepsCell's and returns its fitted height. A change to the
// frame, insets or text in one place must be made in the other too.
double LXDirectionsViewController::stepsRowHeight(const NSIndexPath& indexPath) {
    CGRect frame = contentFrameForRow(indexPath);
    frame.size.height = kAutocompleteRowHeight;
    StyledTextContentView measure(frame);
    measure.setEdgeInsets({kTextInset, kTextInset, kTextInset, kTextInset});
    measure.setAttributedString(textForRow(indexPath));
    measure.sizeToFit();
    return measure.frame().size.height;
}

void LXDirectionsViewController::stepsRowChosen(const NSIndexPath& indexPath) {
    LXDirectionsManager& manager = LXDirectionsManager::sharedManager();
    // Step rows select step row - 1. On a phone they also close the presented screen (the
    // navigation controller's, if any), and return without reloading.
    if (indexPath.row > 0) {
        manager.selectStepAtIndex(indexPath.row - 1);
        if (UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiom::Pad) {
            if (UIViewController* presenter = navigationController()
                                                  ? navigationController()->presentingViewController()
                                                  : presentingViewController()) {
                presenter->dismissViewControllerAnimated(true);
            }
        }
        return;
    }
    // Remembers the expanded route, selects route 0, collapses all and reloads. If a different
    // route's summary was tapped, that route is selected and the list reloads again. So tapping
    // the expanded route's summary leaves everything collapsed.
    const int64_t expanded = manager.currentRouteIndex();
    manager.selectRouteAtIndex(0);
    manager.setCurrentRouteIndex(-1);
    m_directionsTableView->reloadData();
    correctTableViewHeight();
    if (indexPath.section != expanded) {
        manager.selectRouteAtIndex(indexPath.section);
        m_directionsTableView->reloadData();
        correctTableViewHeight();
    }
    // The screen that opened this one may be gone, or may have no strip yet. Either way, nothing
    // is reloaded.
    if (auto map = m_delegate.lock()) {
        if (std::shared_ptr<LXDirectionsStrip> strip = map->directionsStrip()) {
            strip->reload();
        }
    }
}
