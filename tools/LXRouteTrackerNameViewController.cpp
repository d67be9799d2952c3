/*
 * Shows a grouped table with one text-entry row for a route's name, a footer prompt below it, and
 * a Save item that writes the name and leaves. viewWillAppear adds Save once. Each time the cell
 * is filled, its field is emptied and its placeholder set to the route's current name. saveTapped
 * reads that field back through nameCell, then calls close, which dismisses the sheet or pops,
 * depending on where the screen sits.
 */
#include "tools/LXRouteTrackerNameViewController.h"

#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "core/ui/UIFont_additions.h"
#include "platform/foundation/NSBundle.h"
#include "platform/log/Log.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "tools/LXTextEntryTableViewCell.h"
#include "tools/LXToolNavigation.h"

namespace {

constexpr double kFooterPadding = 10;

}  // namespace

LXRouteTrackerNameViewController::LXRouteTrackerNameViewController(std::shared_ptr<LXRouteTrackerRoute> route)
    : UITableViewController(UITableViewStyleGrouped), m_route(std::move(route)) {}

void LXRouteTrackerNameViewController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    // A Save item already in place means the bar was set up on an earlier appearance, so it is not
    // built twice.
    if (navigationItem().rightBarButtonItem()) {
        return;
    }
    configureToolNavigationBar(*this);
    navigationItem().setRightBarButtonItem(toolBarItem(
        LXBarButtonSystemTypeSave, whileAlive<LXRouteTrackerNameViewController>(*this, [](auto& s) {
            s.saveTapped();
        })));
    setTitle(NSLocalizedString("ROUTE_RECORDER_NAME_PAGE_TITLE"));
    tableView()->reloadData();
}

long LXRouteTrackerNameViewController::numberOfRowsInSection(UITableView*, long) {
    return 1;
}

std::shared_ptr<UITableViewCell> LXRouteTrackerNameViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                                                       const NSIndexPath&) {
    auto cell = std::dynamic_pointer_cast<LXTextEntryTableViewCell>(
        tableView->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = std::make_shared<LXTextEntryTableViewCell>(UITableViewCellStyleDefault, kCellIdentifier);
    }
    // The trailing space keeps the caption apart from the field beside it.
    cell->titleLabel()->setText(NSLocalizedString("ROUTE_RECORDER_ENTRY_NAME") + " ");
    UITextField& field = *cell->textEntryField();
    // The field always starts empty, so an untouched field saves the placeholder, which is the
    // current name.
    field.setText("");
    field.setPlaceholder(m_route ? m_route->summary() : "");
    field.setClearButtonMode(UITextFieldViewModeWhileEditing);
    // Becoming first responder here raises the keyboard as soon as the row is built.
    field.becomeFirstResponder();
    return cell;
}

// The label is as wide as the table, and its height is set to the fitted text height.
std::shared_ptr<UILabel> LXRouteTrackerNameViewController::footerLabel(double width) {
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, width, 0));
    label->setText(NSLocalizedString("ROUTE_RECORDER_ENTRY_NAME_PROMPT"));
    label->setFont(appWideDefaultFontWithSize(12));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setNumberOfLines(0);
    const CGSize fitted = label->sizeThatFits({width, 0});
    label->setFrame(CGRectMake(0, 0, width, fitted.height));
    return label;
}

std::shared_ptr<UIView> LXRouteTrackerNameViewController::viewForFooterInSection(UITableView* tableView, long) {
    return footerLabel(tableView->bounds().size.width);
}

double LXRouteTrackerNameViewController::heightForFooterInSection(UITableView* tableView, long) {
    // A fresh label is built only to measure; its height plus 10 points of padding gives the
    // footer's height.
    return footerLabel(tableView->bounds().size.width)->frame().size.height + kFooterPadding;
}

// Null when the view isn't loaded or the table gives no cell for row 0 of section 0; saveTapped
// then keeps the current name.
LXTextEntryTableViewCell* LXRouteTrackerNameViewController::nameCell() {
    UITableView* table = isViewLoaded() ? tableView() : nullptr;
    auto cell = table ? table->cellForRowAtIndexPath({0, 0}) : nullptr;
    return dynamic_cast<LXTextEntryTableViewCell*>(cell.get());
}

void LXRouteTrackerNameViewController::saveTapped() {
    // A route deleted while this screen showed is not brought back by its name.
    if (m_route && m_route->managedObjectContext() && !m_route->isDeleted()) {
        // Starts from the stored name, so without a cell the save writes back the same name.
        std::string name = m_route->summary();
        if (LXTextEntryTableViewCell* cell = nameCell()) {
            const UITextField& field = *cell->textEntryField();
            name = field.text().empty() ? field.placeholder() : field.text();
        }
        m_route->setSummary(name);
        LXCoreDataManager::sharedManager().saveContext();
    } else {
        LXLog("the route to name is no longer stored; nothing saved");
    }
    // The screen closes whether or not anything was saved.
    close();
}

void LXRouteTrackerNameViewController::close() {
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    // When isFirstInNavigationController holds, the screen is its own sheet and is dismissed;
    // pushed onto a stack, it is popped instead.
    if (isFirstInNavigationController(*this)) {
        dismissToolSheet(*this);
    } else {
        navigation->popViewControllerAnimated(true);
    }
}
