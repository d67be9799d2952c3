/*
 * Exercises UITableView: cell creation and reuse while scrolling, row and header geometry per
 * style, the selection sequence, swipe-to-delete, checking of update batches, scrolling to rows,
 * cell layout against a golden dump, registered cell factories, accessories, finger gestures and
 * the section index. Rows is both data source and delegate over a vector of sections. It logs each
 * call as text such as "didSelect 0.1", and its std::function hooks let a test change an answer.
 * makeTable wires a Rows into a table, 320x440 by default, and reloads it, so with 44-point rows
 * ten rows are on screen before any test step runs.
 */
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewIndex.h"
#include "platform/uikit/UITableViewUpdates.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WayfelTest.h"

namespace {

// {0, 3} gives "0.3"; every event string in the tests uses this form.
std::string path(const NSIndexPath& p) {
    return std::to_string(p.section) + "." + std::to_string(p.row);
}

class CountingCell : public UITableViewCell {
public:
    // Bumps the caller's made counter when built and its reused counter on each prepareForReuse,
    // so tests can tell new cells from recycled ones; both counters must outlive the cell.
    CountingCell(UITableViewCellStyle style, const std::string& id, int* made, int* reused)
        : UITableViewCell(style, id), m_reused(reused) {
        ++*made;
    }
    void prepareForReuse() override {
        UITableViewCell::prepareForReuse();
        ++*m_reused;
    }

private:
    int* m_reused;
};

// A table's data source and delegate over a list of sections of titled
// rows; it records what the table asks and tells.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    std::vector<std::vector<std::string>> sections;
    // Indexed by section; sections past its end have no title.
    std::vector<std::optional<std::string>> headerTitles;
    // Empty hooks fall back to the defaults below: automatic heights, selecting the tapped row,
    // and no extra action on select or commit.
    std::function<double(const NSIndexPath&)> rowHeight;
    std::function<double(long)> headerHeight;
    std::function<std::optional<NSIndexPath>(const NSIndexPath&)> willSelect;
    std::function<void(const NSIndexPath&)> onSelect;
    std::function<void(const NSIndexPath&)> onCommit;
    UITableViewCellEditingStyle editingStyle = UITableViewCellEditingStyleDelete;
    std::vector<std::string> events;
    int cellsMade = 0;
    int cellsReused = 0;
    // Counts every cellForRowAtIndexPath call, whether it makes a new cell or dequeues one.
    int cellRequests = 0;

    long numberOfSections(UITableView*) override { return static_cast<long>(sections.size()); }
    long numberOfRowsInSection(UITableView*, long s) override {
        // s is not range-checked, so the table may only ask about sections that exist.
        return static_cast<long>(sections[static_cast<size_t>(s)].size());
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* table,
                                                           const NSIndexPath& p) override {
        ++cellRequests;
        // Dequeueing before making means cellsMade grows only when the reuse queue is empty.
        auto cell = table->dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell =
                std::make_shared<CountingCell>(UITableViewCellStyleDefault, "row", &cellsMade, &cellsReused);
        }
        cell->textLabel()->setText(sections[static_cast<size_t>(p.section)][static_cast<size_t>(p.row)]);
        return cell;
    }
    std::vector<std::string> indexTitles;
    std::vector<std::string> sectionIndexTitles(UITableView*) override { return indexTitles; }
    std::optional<std::string> titleForHeaderInSection(UITableView*, long s) override {
        // A section past the end of headerTitles gets nullopt instead of an out-of-range read.
        return static_cast<size_t>(s) < headerTitles.size() ? headerTitles[static_cast<size_t>(s)]
                                                            : std::nullopt;
    }
    void commitEditingStyle(UITableView*, UITableViewCellEditingStyle, const NSIndexPath& p) override {
        events.push_back("commit " + path(p));
        // The commit is logged before the hook runs, so it is recorded even when the hook deletes
        // the row.
        if (onCommit) {
            onCommit(p);
        }
    }

    double heightForRowAtIndexPath(UITableView*, const NSIndexPath& p) override {
        // UITableViewAutomaticDimension leaves the height to the table's default for its style.
        return rowHeight ? rowHeight(p) : UITableViewAutomaticDimension;
    }
    double heightForHeaderInSection(UITableView*, long s) override {
        return headerHeight ? headerHeight(s) : UITableViewAutomaticDimension;
    }
    void didHighlightRowAtIndexPath(UITableView*, const NSIndexPath& p) override {
        events.push_back("highlight " + path(p));
    }
    void didUnhighlightRowAtIndexPath(UITableView*, const NSIndexPath& p) override {
        events.push_back("unhighlight " + path(p));
    }
    std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView*, const NSIndexPath& p) override {
        events.push_back("willSelect " + path(p));
        // Returning another path redirects the selection and nullopt cancels it; by default the
        // tapped row is selected.
        return willSelect ? willSelect(p) : p;
    }
    void didSelectRowAtIndexPath(UITableView*, const NSIndexPath& p) override {
        events.push_back("didSelect " + path(p));
        if (onSelect) {
            onSelect(p);
        }
    }
    std::optional<NSIndexPath> willDeselectRowAtIndexPath(UITableView*, const NSIndexPath& p) override {
        events.push_back("willDeselect " + path(p));
        return p;
    }
    void didDeselectRowAtIndexPath(UITableView*, const NSIndexPath& p) override {
        events.push_back("didDeselect " + path(p));
    }
    UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView*, const NSIndexPath&) override {
        return editingStyle;
    }
    void didEndEditingRowAtIndexPath(UITableView*, const std::optional<NSIndexPath>& p) override {
        // The table may end editing without a row; that case is logged as "none".
        events.push_back("endEditing " + (p ? path(*p) : std::string("none")));
    }
    void accessoryButtonTappedForRowWithIndexPath(UITableView*, const NSIndexPath& p) override {
        events.push_back("accessory " + path(p));
    }
};

// numbered(3) gives "row 0", "row 1", "row 2".
std::vector<std::string> numbered(int count, const std::string& prefix = "row ") {
    std::vector<std::string> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(prefix + std::to_string(i));
    }
    return rows;
}

class TableViewTest : public WayfelTest {
protected:
    // The table keeps only raw pointers to rows, so rows must outlive the returned table; the
    // reload makes the first cells before the test looks at them.
    std::shared_ptr<UITableView> makeTable(Rows& rows, UITableViewStyle style = UITableViewStylePlain,
                                           CGSize size = {320, 440}) {
        auto table = std::make_shared<UITableView>(CGRect{{0, 0}, size}, style);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        table->reloadData();
        return table;
    }

    static std::vector<std::string> shownTexts(const UITableView& table) {
        std::vector<std::string> texts;
        for (const auto& cell : table.visibleCells()) {
            texts.push_back(cell->textLabel()->text());
        }
        return texts;
    }
};

TEST_F(TableViewTest, MakesCellsForVisibleRowsOnlyAndReusesThemWhileScrolling) {
    Rows rows;
    rows.sections = {numbered(100)};
    auto table = makeTable(rows);

    // 440 points of 44-point rows: rows 0 to 9, nothing more.
    EXPECT_EQ(rows.cellsMade, 10);
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 10u);
    // 100 rows of 44 points give 4400.
    EXPECT_EQ(table->contentSize().height, 4400);
    // Row 10 starts at 440, exactly the bottom edge of a 440-high table, so it gets no cell.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 10}), nullptr);

    // Twenty rows down: every cell comes back from the queue.
    table->setContentOffset({0, 880});
    // Offset 880 is 20 x 44, so rows 20 to 29 show; none of them overlaps rows 0 to 9, and so all
    // ten cells go through prepareForReuse and none is made.
    EXPECT_EQ(rows.cellsMade, 10);
    EXPECT_EQ(rows.cellsReused, 10);
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), (NSIndexPath{0, 20}));
    EXPECT_EQ(table->indexPathsForVisibleRows().back(), (NSIndexPath{0, 29}));
    EXPECT_EQ(shownTexts(*table).front(), "row 20");
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
    auto cell25 = table->cellForRowAtIndexPath({0, 25});
    ASSERT_NE(cell25, nullptr);
    // Row 25 starts at 25 x 44 = 1100 in content coordinates and spans the full 320 width.
    EXPECT_EQ(cell25->frame(), CGRectMake(0, 1100, 320, 44));
    EXPECT_EQ(cell25->superview(), table.get());
    EXPECT_EQ(table->indexPathForCell(cell25.get()), (NSIndexPath{0, 25}));

    // Half a row further shows eleven rows at once: one more cell is needed.
    table->setContentOffset({0, 902});
    // The window 902..1342 starts halfway through row 20 (902/44 = 20.5) and ends in row 30, which
    // is eleven rows.
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 11u);
    EXPECT_EQ(rows.cellsMade, 11);

    // Cells leave the table when they scroll out; visible ones sit in row order.
    size_t cellsInTable = 0;
    for (const auto& sub : table->subviews()) {
        // Only cell subviews are counted; other subviews the table may hold are ignored.
        cellsInTable += dynamic_cast<UITableViewCell*>(sub.get()) != nullptr;
    }
    EXPECT_EQ(cellsInTable, 11u);

    // A reload asks again for the visible rows only, from the queue.
    rows.cellRequests = 0;
    table->reloadData();
    // All eleven visible rows are asked for again, but cellsMade stays 11, so every cell came from
    // the queue.
    EXPECT_EQ(rows.cellRequests, 11);
    EXPECT_EQ(rows.cellsMade, 11);

    // A table with no height shows nothing until it is given one.
    table->setFrame(CGRectMake(0, 0, 320, 0));
    // A zero-height frame intersects no row.
    EXPECT_TRUE(table->visibleCells().empty());
    table->setFrame(CGRectMake(0, 0, 320, 88));
    EXPECT_EQ(table->indexPathsForVisibleRows().size(), 3u);  // 902..990 touches rows 20, 21, 22
}

TEST_F(TableViewTest, HeightsComeFromTheDelegateWithUIKitDefaultsPerStyle) {
    struct Case {
        const char* name;
        UITableViewStyle style;
        bool overrideHeader1;  // the delegate answers 50 for section 1's header
        std::vector<double> headerHeights;
        double contentHeight;
    };
    // Section 0 has a title, section 1 has none; rows are 30, 40 (section 0) and 30, 40, 50 (section 1).
    const Case cases[] = {
        {"plain: only titled sections have headers", UITableViewStylePlain, false, {22, 0}, 22 + 70 + 120},
        {"grouped: every section has header and footer",
         UITableViewStyleGrouped,
         false,
         {35, 35},
         35 + 70 + 10 + 35 + 120 + 10},
        {"delegate's height wins", UITableViewStylePlain, true, {22, 50}, 22 + 70 + 50 + 120},
    };
    for (const auto& c : cases) {
        Rows rows;
        rows.sections = {numbered(2), numbered(3)};
        rows.headerTitles = {"A", std::nullopt};
        // Height is 30 + 10 x row, so row 0 is 30, row 1 is 40 and row 2 is 50.
        rows.rowHeight = [](const NSIndexPath& p) { return 30.0 + 10.0 * static_cast<double>(p.row); };
        if (c.overrideHeader1) {
            rows.headerHeight = [](long s) { return s == 1 ? 50.0 : UITableViewAutomaticDimension; };
        }
        auto table = makeTable(rows, c.style);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table->rectForHeaderInSection(0).size.height, c.headerHeights[0]);
        EXPECT_EQ(table->rectForHeaderInSection(1).size.height, c.headerHeights[1]);
        EXPECT_EQ(table->contentSize().height, c.contentHeight);
        CGRect row = table->rectForRowAtIndexPath({1, 2});
        EXPECT_EQ(row.size.height, 50);
        // Row 1.2 is the last row, so its bottom plus section 1's footer must reach exactly the
        // content height.
        EXPECT_EQ(row.origin.y + row.size.height + table->rectForFooterInSection(1).size.height,
                  c.contentHeight);
        // Points on a row's top edge belong to it; its bottom edge to the next row.
        EXPECT_EQ(table->indexPathForRowAtPoint({5, row.origin.y}), (NSIndexPath{1, 2}));
        EXPECT_EQ(table->indexPathForRowAtPoint({5, row.origin.y - 0.5}), (NSIndexPath{1, 1}));
        EXPECT_EQ(table->indexPathForRowAtPoint({5, -1}), std::nullopt);
        EXPECT_EQ(table->indexPathForRowAtPoint({5, c.contentHeight + 1}), std::nullopt);
        // Section 1 has three rows, so row 3 does not exist and gets CGRectZero.
        EXPECT_EQ(table->rectForRowAtIndexPath({1, 3}), CGRectZero);
        // The titled header is on screen as a view showing its title.
        UIView* header = table->headerViewForSection(0);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->frame().size.height, c.headerHeights[0]);
    }

    // A table header view pushes every section down by its height, at the table's width.
    Rows rows;
    rows.sections = {numbered(2)};
    auto table = makeTable(rows);
    // The header asks for 10 by 64 and is widened to 320. Rows then start at 64, row 1 is at 64+44
    // = 108, and the content is 64 + 2 x 44 = 152.
    table->setTableHeaderView(std::make_shared<UIView>(CGRectMake(0, 0, 10, 64)));
    EXPECT_EQ(table->tableHeaderView()->frame(), CGRectMake(0, 0, 320, 64));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).origin.y, 64);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->frame().origin.y, 108);
    EXPECT_EQ(table->contentSize().height, 64 + 88);
}

TEST_F(TableViewTest, TapRunsTheSelectionSequenceWithRedirectsAndCancels) {
    Rows rows;
    rows.sections = {numbered(6)};
    auto table = makeTable(rows);

    table->simulateTapRow({0, 1});
    // Nothing was selected before, so the sequence has no deselect events.
    EXPECT_EQ(rows.events, (std::vector<std::string>{"highlight 0.1", "unhighlight 0.1", "willSelect 0.1",
                                                     "didSelect 0.1"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 1}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isHighlighted());

    // willSelect may send the selection elsewhere; the old row is deselected first.
    rows.events.clear();
    // Row 2 is redirected to row 3, row 4 is cancelled, and any other row is selected as tapped.
    rows.willSelect = [](const NSIndexPath& p) -> std::optional<NSIndexPath> {
        if (p.row == 2) {
            return NSIndexPath{0, 3};
        }
        if (p.row == 4) {
            return std::nullopt;
        }
        return p;
    };
    table->simulateTapRow({0, 2});
    // The tapped row 2 is only highlighted, while row 1 is deselected before row 3 is selected.
    EXPECT_EQ(rows.events,
              (std::vector<std::string>{"highlight 0.2", "unhighlight 0.2", "willSelect 0.2",
                                        "willDeselect 0.1", "didDeselect 0.1", "didSelect 0.3"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 3}));
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 2})->isSelected());
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 3})->isSelected());

    // ...or cancel it: nothing changes.
    rows.events.clear();
    table->simulateTapRow({0, 4});
    // willSelect is the last event, so a cancel stops the sequence there.
    EXPECT_EQ(rows.events.back(), "willSelect 0.4");
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 3}));

    // The app's habit: every row deselects itself, animated, when chosen.
    rows.onSelect = [&](const NSIndexPath& p) { table->deselectRowAtIndexPath(p, true); };
    table->simulateTapRow({0, 5});
    // A deselect made inside didSelect leaves no row selected.
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 5})->isSelected());

    // A selected row scrolled away and back is still drawn selected.
    table->selectRowAtIndexPath(NSIndexPath{0, 0}, false, UITableViewScrollPositionNone);
    // With 60 rows, an offset of 1000 moves row 0 off screen, so its cell is reused before coming
    // back.
    rows.sections = {numbered(60)};
    table->reloadData();  // a reload forgets the selection, as UIKit's does
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    table->selectRowAtIndexPath(NSIndexPath{0, 0}, false, UITableViewScrollPositionNone);
    table->setContentOffset({0, 1000});
    table->setContentOffset({0, 0});
    // Selection follows the index path, not the cell, so whichever cell shows row 0 again is drawn
    // selected.
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 0})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());

    // A tap on a row below the screen scrolls it into view first.
    rows.onSelect = nullptr;
    // Row 40 starts at 1760, far below the 440 points in view at offset 0.
    table->simulateTapRow({0, 40});
    EXPECT_NE(table->cellForRowAtIndexPath({0, 40}), nullptr);
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 40}));

    // Without selection allowed a tap does nothing at all.
    rows.events.clear();
    table->setAllowsSelection(false);
    table->simulateTapRow({0, 41});
    // Not even highlight events are sent.
    EXPECT_TRUE(rows.events.empty());
}

TEST_F(TableViewTest, SwipeAndCommitDeleteKeepsCellsOfTheRowsThatStay) {
    Rows rows;
    rows.sections = {{"a", "b", "c", "d"}};
    auto table = makeTable(rows);
    // The data is changed before the table is told, so the row count after the delete matches the
    // data source.
    rows.onCommit = [&](const NSIndexPath& p) {
        auto& items = rows.sections[static_cast<size_t>(p.section)];
        items.erase(items.begin() + p.row);
        table->deleteRowsAtIndexPaths({p}, UITableViewRowAnimationAutomatic);
    };
    // Held so the test can check that the same cell object is kept after the delete.
    auto cellC = table->cellForRowAtIndexPath({0, 2});

    // A commit needs the delete button shown first.
    EXPECT_FALSE(table->simulateCommitDelete({0, 1}));
    EXPECT_TRUE(table->simulateSwipeToDelete({0, 1}));
    EXPECT_EQ(table->deleteConfirmationTitle(), "Delete");
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->showingDeleteConfirmation());
    EXPECT_TRUE(table->simulateCommitDelete({0, 1}));

    // The swipe's editing ends with no row, logged as "endEditing none".
    EXPECT_EQ(rows.events, (std::vector<std::string>{"commit 0.1", "endEditing none"}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(shownTexts(*table), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}), cellC);  // moved up, not asked for again
    // Row c moved from row 2 at 88 to row 1 at 44.
    EXPECT_EQ(cellC->frame().origin.y, 44);
    EXPECT_EQ(table->swipedRow(), std::nullopt);

    // A row whose editing style is not delete cannot be swiped.
    rows.editingStyle = UITableViewCellEditingStyleNone;
    // With editing style none, both the swipe and a commit are refused, and no row is removed.
    EXPECT_FALSE(table->simulateSwipeToDelete({0, 0}));
    EXPECT_FALSE(table->simulateCommitDelete({0, 0}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);

    // A tap while a delete button shows only hides it.
    rows.editingStyle = UITableViewCellEditingStyleDelete;
    rows.events.clear();
    ASSERT_TRUE(table->simulateSwipeToDelete({0, 2}));
    table->simulateTapRow({0, 0});
    // The tap only ends editing of 0.2; there is no highlight and no selection.
    EXPECT_EQ(rows.events, (std::vector<std::string>{"endEditing 0.2"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
}

TEST_F(TableViewTest, UpdatesThatDoNotMatchTheDataSourceAreLoggedAndReloaded) {
    struct Case {
        const char* name;
        std::function<void(Rows&, UITableView&)> change;
        long rowsAfter;
        bool valid;
    };
    // Each case starts from five rows. Adding two rows but announcing one gives 5+1, not 7. Row 9
    // is out of range. Deleting one row and inserting one gives 5-1+1 = 5. A reload of row 0
    // announces no change while the data grows to 6. Invalid cases are logged and then reloaded
    // from the data source.
    const Case cases[] = {
        {"two rows added, one announced",
         [](Rows& r, UITableView& t) {
             r.sections[0].insert(r.sections[0].begin(), {"x", "y"});
             t.insertRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimationFade);
         },
         7, false},
        {"deleting a row that is not there",
         [](Rows& r, UITableView& t) {
             r.sections[0].pop_back();
             t.deleteRowsAtIndexPaths({{0, 9}}, UITableViewRowAnimationFade);
         },
         4, false},
        {"a batch that adds up",
         [](Rows& r, UITableView& t) {
             r.sections[0].erase(r.sections[0].begin());  // "row 0" goes
             r.sections[0].push_back("new");
             t.beginUpdates();
             t.deleteRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimationFade);
             t.insertRowsAtIndexPaths({{0, 4}}, UITableViewRowAnimationFade);
             t.endUpdates();
         },
         5, true},
        {"a new section announced",
         [](Rows& r, UITableView& t) {
             r.sections.push_back({"s1"});
             t.insertSections({1}, UITableViewRowAnimationFade);
         },
         5, true},
        {"reloading a row while the count changed",
         [](Rows& r, UITableView& t) {
             r.sections[0].push_back("extra");
             t.reloadRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimationNone);
         },
         6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that Log::contains only sees messages from this case.
        Log::clear();
        Rows rows;
        rows.sections = {numbered(5)};
        auto table = makeTable(rows);
        c.change(rows, *table);
        EXPECT_EQ(Log::contains("invalid table update"), !c.valid);
        EXPECT_EQ(table->numberOfRowsInSection(0), c.rowsAfter);
        EXPECT_EQ(table->numberOfSections(), static_cast<long>(rows.sections.size()));
        // Whatever happened, what shows is what the data source has.
        std::vector<std::string> expected(rows.sections[0].begin(), rows.sections[0].end());
        std::vector<std::string> shown = shownTexts(*table);
        // Shown cells can include later sections, as "s1" in the new-section case, so only the
        // first rows are compared with section 0.
        shown.resize(std::min(shown.size(), expected.size()));
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(TableViewTest, UpdateBatchesCarryRowsToTheirNewPlaces) {
    // Deletions name rows before the batch, insertions rows after it.
    UITableViewUpdates rows;
    rows.deleteRows({{0, 1}, {0, 3}});
    rows.insertRows({{0, 0}});
    // check compares section row counts before and after and returns an empty string when they
    // agree: 5 - 2 deletions + 1 insertion = 4.
    EXPECT_EQ(rows.check({5}, {4}), "");
    EXPECT_NE(rows.check({5}, {5}), "");
    // With only three rows before the batch, deleting row 3 is out of range.
    EXPECT_NE(rows.check({3}, {2}), "");  // row 3 was never there
    // Row 0 moves to 1 because of the insert at 0. Row 2 stays at 2, with one delete above it and
    // one insert. Row 4 goes to 3, with two deletes and one insert. Deleted rows map to nullopt.
    const std::pair<NSIndexPath, std::optional<NSIndexPath>> moves[] = {
        {{0, 0}, NSIndexPath{0, 1}}, {{0, 1}, std::nullopt},      {{0, 2}, NSIndexPath{0, 2}},
        {{0, 3}, std::nullopt},      {{0, 4}, NSIndexPath{0, 3}},
    };
    for (const auto& [before, after] : moves) {
        EXPECT_EQ(rows.map(before), after) << before.description();
    }

    UITableViewUpdates sections;
    sections.deleteSections({0});
    sections.insertSections({2});
    sections.reloadRows({{1, 0}});
    // Deleting section 0 and inserting a new section 2 means old sections 1 and 2 must keep 3 and
    // 4 rows; {3, 5, 7} breaks that for section 1.
    EXPECT_EQ(sections.check({2, 3, 4}, {3, 4, 7}), "");
    EXPECT_NE(sections.check({2, 3, 4}, {3, 5, 7}), "");
    // Old section 2 becomes section 1 once section 0 is gone; the row number is unchanged.
    EXPECT_EQ(sections.map({2, 3}), (NSIndexPath{1, 3}));
    EXPECT_EQ(sections.map({1, 1}), (NSIndexPath{0, 1}));
    EXPECT_EQ(sections.map({1, 0}), std::nullopt);  // reloaded: asked for a new cell
    EXPECT_EQ(sections.map({0, 0}), std::nullopt);
}

TEST_F(TableViewTest, ReloadingRowsAsksOnlyForThoseRows) {
    Rows rows;
    rows.sections = {numbered(5)};
    auto table = makeTable(rows);
    // The selection on row 3 must survive a reload of a different row.
    table->selectRowAtIndexPath(NSIndexPath{0, 3}, false, UITableViewScrollPositionNone);
    auto kept = table->cellForRowAtIndexPath({0, 0});
    rows.sections[0][2] = "changed";
    rows.cellRequests = 0;
    table->reloadRowsAtIndexPaths({{0, 2}}, UITableViewRowAnimationNone);
    // Only the reloaded row is asked for; untouched rows keep their cells.
    EXPECT_EQ(rows.cellRequests, 1);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), kept);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->textLabel()->text(), "changed");
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 3}));
}

TEST_F(TableViewTest, ScrollToRowPlacesItAsAsked) {
    Rows rows;
    rows.sections = {numbered(50)};
    auto table = makeTable(rows);
    // A 64-point top inset; every case below counts it.
    table->setContentInset({64, 0, 0, 0});
    struct Case {
        UITableViewScrollPosition position;
        long row;
        double offset;
    };
    // Row 10 spans 440..484 and 50 rows give 2200 of content. Top puts row 10 just below the inset
    // (440-64). Middle puts the row's centre at 462 minus (64+440)/2. Bottom puts 484 at the
    // bottom edge. Row 49 at the top is clamped to 2200-440, and row 0 at the bottom is clamped to
    // -64.
    const Case cases[] = {
        {UITableViewScrollPositionTop, 10, 440 - 64},
        {UITableViewScrollPositionMiddle, 10, 440 + 22 - (64 + 440) / 2.0},
        {UITableViewScrollPositionBottom, 10, 484 - 440},
        {UITableViewScrollPositionTop, 49, 2200 - 440},  // no further than the end
        {UITableViewScrollPositionBottom, 0, -64},       // no further than the top inset
    };
    for (const auto& c : cases) {
        table->scrollToRowAtIndexPath({0, c.row}, c.position, false);
        EXPECT_EQ(table->contentOffset().y, c.offset) << "position " << c.position << " row " << c.row;
        EXPECT_NE(table->cellForRowAtIndexPath({0, c.row}), nullptr);
    }
    // None moves only as far as needed: row 20 from the top scrolls until it is just in view.
    table->setContentOffset({0, -64});
    table->scrollToRowAtIndexPath({0, 20}, UITableViewScrollPositionNone, false);
    // Row 20's bottom is 21 x 44 = 924, so the smallest scroll that shows it ends at 924-440 =
    // 484.
    EXPECT_EQ(table->contentOffset().y, 21 * 44 - 440);
}

TEST_F(TableViewTest, CellStylesLayOutAsTheGoldenDump) {
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 260), UITableViewStylePlain);
    struct Source : UITableViewDataSource {
        long numberOfRowsInSection(UITableView*, long) override { return 5; }
        std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView*, const NSIndexPath& p) override {
            // Rows 0 to 4 use these styles in order.
            const UITableViewCellStyle styles[] = {UITableViewCellStyleDefault, UITableViewCellStyleSubtitle,
                                                   UITableViewCellStyleValue1, UITableViewCellStyleValue2,
                                                   UITableViewCellStyleSubtitle};
            // An empty reuse identifier means a new cell is made for every request.
            auto cell = std::make_shared<UITableViewCell>(styles[p.row], "");
            cell->textLabel()->setText("Title " + std::to_string(p.row));
            cell->detailTextLabel()->setText("Detail");
            if (p.row == 1) {
                cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
            } else if (p.row == 2) {
                cell->setAccessoryView(std::make_shared<UIView>(CGRectMake(0, 0, 51, 31)));
            } else if (p.row == 3) {
                cell->setAccessoryType(UITableViewCellAccessoryDetailDisclosureButton);
            } else if (p.row == 4) {
                cell->detailTextLabel()->setText("");  // the title alone, centred
            }
            return cell;
        }
        std::optional<std::string> titleForHeaderInSection(UITableView*, long) override { return "Section"; }
    } source;
    table->setDataSource(&source);
    table->reloadData();
    std::string dump = dumpViewTree(*table);

    // The dump must match the stored text file; any change in cell layout shows up as a
    // difference.
    expectMatchesGolden(dump, testData() / "table_cells.txt");
}

TEST_F(TableViewTest, RegisteredFactoriesAndDetailButtons) {
    Rows rows;
    rows.sections = {numbered(3)};
    auto table = makeTable(rows);
    // An unregistered identifier with an empty queue gives null from this form.
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("other"), nullptr);
    int made = 0;
    table->registerClass(
        [&](const std::string& id) {
            ++made;
            return std::make_shared<UITableViewCell>(UITableViewCellStyleValue1, id);
        },
        "other");
    auto cell = table->dequeueReusableCellWithIdentifier("other");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), "other");
    EXPECT_EQ(cell->style(), UITableViewCellStyleValue1);
    // The registered factory ran once for this dequeue, with the identifier passed through.
    EXPECT_EQ(made, 1);
    // The index-path form never answers null, even unregistered.
    EXPECT_NE(table->dequeueReusableCellWithIdentifier("unknown", {0, 0}), nullptr);

    // A detail button's tap reaches the delegate; a disclosure indicator is part of the row.
    table->cellForRowAtIndexPath({0, 1})->setAccessoryType(UITableViewCellAccessoryDetailButton);
    table->cellForRowAtIndexPath({0, 2})->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    // A detail button accessory is a UIControl; tapping it sends only the accessory event, while
    // the disclosure indicator row runs the full selection sequence.
    auto* detailButton =
        dynamic_cast<UIControl*>(table->cellForRowAtIndexPath({0, 1})->currentAccessoryView());
    ASSERT_NE(detailButton, nullptr);
    detailButton->simulateTap();
    table->simulateTapAccessory({0, 2});
    EXPECT_EQ(rows.events, (std::vector<std::string>{"accessory 0.1", "highlight 0.2", "unhighlight 0.2",
                                                     "willSelect 0.2", "didSelect 0.2"}));
}

TEST_F(TableViewTest, AFingerTapsRowsAndDragsTheTable) {
    Rows rows;
    rows.sections = {numbered(40)};
    // The table sits at the root's origin, so root coordinates equal the table's frame
    // coordinates.
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto table = makeTable(rows);
    root->addSubview(table);

    // The touch lands on a cell's content and reaches the table up the responder chain.
    UIGestureEnvironment::tap(*root, {100, 100});
    // y = 100 falls in row 2, which spans 88..132.
    EXPECT_EQ(rows.events, (std::vector<std::string>{"highlight 0.2", "unhighlight 0.2", "willSelect 0.2",
                                                     "didSelect 0.2"}));

    // A drag scrolls instead of selecting, and the table tiles as it goes.
    rows.events.clear();
    // A 300-point upward drag over 0.5 seconds in 10 steps; the table scrolls at least that far.
    UIGestureEnvironment::pan(*root, {100, 400}, {100, 100}, 0.5, 10);
    double offset = table->contentOffset().y;
    EXPECT_GE(offset, 300);
    EXPECT_TRUE(rows.events.empty());
    // The first visible row is the offset divided by 44, rounded down.
    EXPECT_EQ(table->indexPathsForVisibleRows().front().row, static_cast<long>(offset / 44));

    // Taps are read in content coordinates.
    UIGestureEnvironment::tap(*root, {100, 10});
    // Screen y 10 is content y offset+10 once the table has scrolled.
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, static_cast<long>((offset + 10) / 44)}));
}

}  // namespace

TEST_F(TableViewTest, SectionIndexTitlesShowAlongTheVisibleRightEdge) {
    Rows rows;
    rows.sections = {std::vector<std::string>(30, "row")};
    // 200 points high, so a limited number of index titles fit.
    auto table = makeTable(rows, UITableViewStylePlain, {320, 200});
    // With no index titles, the table has no index view.
    EXPECT_EQ(table->sectionIndexView(), nullptr);

    rows.indexTitles = {"A", "B", "C"};
    table->reloadData();
    UITableViewIndex* index = table->sectionIndexView();
    ASSERT_NE(index, nullptr);
    // A 15-point-wide strip against the right edge, from x = 305, for the full height.
    EXPECT_EQ(index->frame(), (CGRect{{305, 0}, {15, 200}}));
    // It is the last subview, so it is drawn above the cells.
    EXPECT_EQ(table->subviews().back().get(), index);
    index->layoutIfNeeded();
    ASSERT_EQ(index->subviews().size(), 3u);
    // Centred in the height, one title under another.
    EXPECT_EQ(index->subviews()[0]->frame(), (CGRect{{0, 79}, {15, 14}}));
    EXPECT_EQ(dynamic_cast<UILabel&>(*index->subviews()[2]).text(), "C");
    EXPECT_EQ(dynamic_cast<UILabel&>(*index->subviews()[2]).textColor(), table->sectionIndexColor());

    // It floats over the rows as the table scrolls.
    table->setContentOffset({0, 300});
    // Its frame follows the content offset, so it stays in place on screen.
    EXPECT_EQ(index->frame(), (CGRect{{305, 300}, {15, 200}}));
    EXPECT_EQ(table->subviews().back().get(), index);

    // More titles than fit: the last are left out.
    rows.indexTitles = std::vector<std::string>(20, "x");
    table->reloadData();
    index->layoutIfNeeded();
    // 14 titles of 14 points take 196 points and fit in 200, while a 15th would need 210, so
    // titles from index 14 on are hidden.
    EXPECT_FALSE(index->subviews()[13]->isHidden());
    EXPECT_TRUE(index->subviews()[14]->isHidden());

    rows.indexTitles.clear();
    table->reloadData();
    // Clearing the titles removes the index view altogether.
    EXPECT_EQ(table->sectionIndexView(), nullptr);
}
