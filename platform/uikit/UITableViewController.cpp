/*
 * Implements the table controller: loadView makes the table and registers the controller with it,
 * the first viewWillAppear fills it with reloadData and later ones deselect, editing is stored and
 * forwarded, and the destructor detaches the controller from a table it still serves.
 */
#include "platform/uikit/UITableViewController.h"

#include "platform/log/Log.h"
#include "platform/uikit/UIScreen.h"

UITableViewController::UITableViewController(UITableViewStyle style) : m_style(style) {}

UITableViewController::~UITableViewController() {
    // The table may outlive its controller (someone else may hold it): it
    // must not call back into a controller that is gone.
    if (auto* table = dynamic_cast<UITableView*>(viewIfLoaded())) {
        if (table->dataSource() == this) {
            table->setDataSource(nullptr);
        }
        if (table->delegate() == this) {
            table->setDelegate(nullptr);
        }
    }
}

UITableView* UITableViewController::tableView() {
    return sharedTableView().get();
}

std::shared_ptr<UITableView> UITableViewController::sharedTableView() {
    // Null when the view is of another class, so the callers here check before using the table.
    return std::dynamic_pointer_cast<UITableView>(view());
}

void UITableViewController::loadView() {
    auto table = std::make_shared<UITableView>(UIScreen::mainScreen().bounds(), m_style);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setDataSource(this);
    table->setDelegate(this);
    setView(std::move(table));
}

void UITableViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    UITableView* table = tableView();
    if (!table) {
        return;
    }
    // The first appearance only reloads; deselection runs from the second appearance on.
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        table->reloadData();
    } else if (m_clearsSelectionOnViewWillAppear) {
        if (auto selected = table->indexPathForSelectedRow()) {
            table->deselectRowAtIndexPath(*selected, animated);
        }
    }
}

void UITableViewController::setEditing(bool editing, bool animated) {
    // Kept even when there is no table, so isEditing still reports what was asked.
    m_editing = editing;
    if (UITableView* table = tableView()) {
        table->setEditing(editing, animated);
    }
}

std::shared_ptr<UITableViewCell> UITableViewController::cellForRowAtIndexPath(UITableView* /*tableView*/,
                                                                              const NSIndexPath& indexPath) {
    // Logs and returns a blank default cell rather than null.
    LXLog("{} has no cell for row {}", className(), indexPath.description());
    return std::make_shared<UITableViewCell>();
}
