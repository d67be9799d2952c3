/*
 * Checks how a UITableViewController sets up, feeds, shows and tears down its table view. Rows is
 * a controller subclass that serves three fixed strings from section 0 and counts how often the
 * table asks for a row count. The fixture's show puts a root controller inside a navigation
 * controller and makes that the root of a key, visible window. It then drains the run loop and
 * pending layout, so appearance callbacks and cell tiling are done before any assertion runs.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/WayfelTest.h"

namespace {

class Rows : public UITableViewController {
public:
    explicit Rows(UITableViewStyle style) : UITableViewController(style) {}
    // Row texts; cellForRowAtIndexPath indexes this vector by p.row alone, so the controller
    // serves only section 0.
    std::vector<std::string> rows = {"one", "two", "three"};
    // Incremented on every numberOfRowsInSection call, so a positive value shows the table really
    // asked this controller for data.
    int loads = 0;

    long numberOfRowsInSection(UITableView*, long) override {
        ++loads;
        return static_cast<long>(rows.size());
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* table, const NSIndexPath& p) override {
        // A queued cell is reused first, and a new one is made under the same "row" identifier
        // only when the queue has none.
        auto cell = table->dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "row");
        }
        cell->textLabel()->setText(rows[static_cast<size_t>(p.row)]);
        return cell;
    }
};

class TableViewControllerTest : public WayfelTest {
protected:
    // Held as a member so the window, and the navigation stack it roots, outlive show and stay on
    // screen for the whole test.
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> show(std::shared_ptr<UIViewController> root) {
        auto navigation = std::make_shared<UINavigationController>(std::move(root));
        window = std::make_shared<UIWindow>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // Appearance callbacks run from the loop and layout runs after them; asserting before both
        // would find no visible cells.
        loop().runUntilIdle();
        UIView::layoutPendingViews();
        return navigation;
    }
};

TEST_F(TableViewControllerTest, TheViewIsATableOfItsStyleFedByTheController) {
    // Both styles must come through unchanged from the constructor to the table.
    for (UITableViewStyle style : {UITableViewStylePlain, UITableViewStyleGrouped}) {
        auto rows = std::make_shared<Rows>(style);
        UITableView* table = rows->tableView();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(rows->view().get(), table);
        EXPECT_EQ(table->style(), style);
        // The controller must be the table's data source and its delegate without any setup by the
        // caller.
        EXPECT_EQ(table->dataSource(), rows.get());
        EXPECT_EQ(table->delegate(), rows.get());
        EXPECT_EQ(table->autoresizingMask(), UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    }
}

TEST_F(TableViewControllerTest, FirstAppearanceLoadsLaterOnesClearTheSelection) {
    auto rows = std::make_shared<Rows>(UITableViewStyleGrouped);
    auto navigation = show(rows);
    UITableView& table = *rows->tableView();
    EXPECT_GT(rows->loads, 0);
    EXPECT_EQ(table.visibleCells().size(), 3u);

    EXPECT_FALSE(table.simulateSwipeToDelete({0, 1}));  // nothing commits edits here
    table.simulateTapRow({0, 1});
    ASSERT_TRUE(table.indexPathForSelectedRow());
    // Pushing a plain controller and popping it, both unanimated, makes the table controller
    // appear again, which is when its selection is cleared.
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    navigation->popViewControllerAnimated(false);
    loop().runUntilIdle();
    EXPECT_FALSE(table.indexPathForSelectedRow());

    // With clearing turned off, the row 0.2 selected below survives the same push and pop round
    // trip.
    rows->setClearsSelectionOnViewWillAppear(false);
    table.simulateTapRow({0, 2});
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    navigation->popViewControllerAnimated(false);
    loop().runUntilIdle();
    EXPECT_EQ(table.indexPathForSelectedRow(), (NSIndexPath{0, 2}));
}

TEST_F(TableViewControllerTest, EditingReachesTheTableAndAGoneControllerIsNotCalled) {
    auto rows = std::make_shared<Rows>(UITableViewStylePlain);
    rows->setEditing(true, false);
    EXPECT_TRUE(rows->isEditing());
    // Taking a shared owner of the table keeps it alive after the controller is gone.
    std::shared_ptr<UITableView> table = rows->sharedTableView();
    EXPECT_TRUE(table->isEditing());

    // Dropping the last owner of the controller must detach it from the table, so the reload below
    // asks no one and finds zero sections.
    rows.reset();
    EXPECT_EQ(table->dataSource(), nullptr);
    EXPECT_EQ(table->delegate(), nullptr);
    table->reloadData();
    EXPECT_EQ(table->numberOfSections(), 0);
}

}  // namespace
