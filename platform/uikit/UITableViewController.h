#pragma once
// A controller whose view is a table (plain or grouped) that it feeds and
// hears: it is the table's data source and delegate. As in UIKit, the table
// is loaded the first time the controller will appear (when it has not been
// loaded yet), and each appearance deselects the selected row when
// clearsSelectionOnViewWillAppear. Editing is the controller's state and is
// passed on to the table. Subclasses override the data source and delegate
// members they need (by default: one section without rows) and call this
// class's viewWillAppear first.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class UITableViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    explicit UITableViewController(UITableViewStyle style = UITableViewStylePlain);
    ~UITableViewController() override;

    std::string className() const override { return "UITableViewController"; }

    UITableViewStyle style() const { return m_style; }
    // The view, loaded on first use (null only when a subclass set another kind of view).
    UITableView* tableView();
    std::shared_ptr<UITableView> sharedTableView();

    bool clearsSelectionOnViewWillAppear() const { return m_clearsSelectionOnViewWillAppear; }
    void setClearsSelectionOnViewWillAppear(bool on) { m_clearsSelectionOnViewWillAppear = on; }

    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated);

    // A table of the controller's style, as large as the screen, flexible in
    // width and height, with the controller as its data source and delegate.
    void loadView() override;
    void viewWillAppear(bool animated) override;

    long numberOfRowsInSection(UITableView* /*tableView*/, long /*section*/) override { return 0; }
    // No row can be swiped away unless a subclass says so: in UIKit a table
    // offers the delete only to a data source that commits edits.
    bool canEditRowAtIndexPath(UITableView* /*tableView*/, const NSIndexPath& /*indexPath*/) override {
        return false;
    }
    // Only asked for rows a subclass says exist; a subclass that has rows answers them.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& indexPath) override;

private:
    UITableViewStyle m_style;
    bool m_clearsSelectionOnViewWillAppear = true;
    bool m_editing = false;
    bool m_loadedOnce = false;
};
