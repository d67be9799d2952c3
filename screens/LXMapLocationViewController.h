#pragma once
// The bookmark list: every bookmark title in alphabetical order, ignoring
// case; a tap shows the bookmark on the map, a swipe deletes it. It keeps no
// copy of the bookmarks: every count and row reads the bookmark store afresh.
// The map screen opens it from its bookmarks item in a popover.
//
// Titles equal but for case ("home", "Home") are ordered by an exact
// comparison after the case-insensitive one, so the order is the same every
// time it is computed and a delete removes the row the user swiped.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "screens/LXMapLocationViewControllerDelegate.h"

class LXMapLocationViewController : public UIViewController,
                                    public UITableViewDataSource,
                                    public UITableViewDelegate {
public:
    static constexpr double kWidth = 320;
    static constexpr double kRowHeight = 44;
    static constexpr double kMinimumHeight = 176;
    static constexpr const char* kCellIdentifier = "Cell";

    // `mode` 0 is the bookmark list (the only mode there is). `delegate`: the
    // screen that opens it (the map screen), held weakly.
    LXMapLocationViewController(int mode, std::weak_ptr<LXMapLocationViewControllerDelegate> delegate);
    ~LXMapLocationViewController() override;

    std::string className() const override { return "LXMapLocationViewController"; }

    // --- UIKit ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Width 320; 44 per row and 44 more, at least 176.
    CGSize preferredContentSize() const override;

    // Asks the presenting controller to dismiss this screen's presentation.
    void close();

    // --- Table ---
    long numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& indexPath) override;
    bool canEditRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                            const NSIndexPath& indexPath) override;
    void willDisplayCell(UITableView* tableView, UITableViewCell* cell,
                         const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    // --- For tests and the host ---
    const std::shared_ptr<UITableView>& resultTableView() const { return m_resultTableView; }
    // The bookmark titles in the order the rows show them.
    static std::vector<std::string> orderedBookmarkKeys();

private:
    std::weak_ptr<LXMapLocationViewControllerDelegate> m_delegate;
    int m_mode;
    std::shared_ptr<UITableView> m_resultTableView;
};
