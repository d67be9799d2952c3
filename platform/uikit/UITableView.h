#pragma once
// A vertically scrolling list of rows in sections, asked of a data source and
// laid out with the help of a delegate, as UIKit's table view does.
//
// Content coordinates, top to bottom: the table header view, then each
// section (header, rows, footer), then the table footer view; every piece is
// as wide as the table. Only rows whose rectangles meet the visible bounds
// have cells: cells that scroll out go to a reuse queue per identifier (a
// cell without an identifier is dropped) and come back through
// dequeueReusableCellWithIdentifier. Headers do not float.
//
// Section header and footer heights when the delegate answers
// UITableViewAutomaticDimension (its default):
// - plain: sectionHeaderHeight / sectionFooterHeight (22 each) when the
//   section has a title or a view for it, else 0;
// - grouped: always sectionHeaderHeight (35) / sectionFooterHeight (10).
//
// reloadData is synchronous: it asks for every count and height, then makes
// and lays out the cells of the visible rows before it returns. Row updates
// (insert, delete, reload) check the data source's new counts against the
// old counts and the changes, as UIKit does; a mismatch is logged and the
// table reloads everything instead of failing.
//
// The data source and delegate are not owned (as in UIKit): an owner that
// may die before the table clears them.
//
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewUpdates.h"

class UITableView;
class UITableViewIndex;

// A height answer meaning "use the table's default".
inline constexpr double UITableViewAutomaticDimension = -1;

enum UITableViewStyle {
    UITableViewStylePlain = 0,
    UITableViewStyleGrouped = 1,
};

enum UITableViewScrollPosition {
    UITableViewScrollPositionNone = 0,
    UITableViewScrollPositionTop = 1,
    UITableViewScrollPositionMiddle = 2,
    UITableViewScrollPositionBottom = 3,
};

enum UITableViewRowAnimation {
    UITableViewRowAnimationFade = 0,
    UITableViewRowAnimationRight = 1,
    UITableViewRowAnimationLeft = 2,
    UITableViewRowAnimationTop = 3,
    UITableViewRowAnimationBottom = 4,
    UITableViewRowAnimationNone = 5,
    UITableViewRowAnimationMiddle = 6,
    UITableViewRowAnimationAutomatic = 100,
};

enum UITableViewCellSeparatorStyle {
    UITableViewCellSeparatorStyleNone = 0,
    UITableViewCellSeparatorStyleSingleLine = 1,
    UITableViewCellSeparatorStyleSingleLineEtched = 2,
};

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;

    virtual long numberOfSections(UITableView* /*tableView*/) { return 1; }
    virtual long numberOfRowsInSection(UITableView* tableView, long section) = 0;
    virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                                   const NSIndexPath& indexPath) = 0;
    virtual std::optional<std::string> titleForHeaderInSection(UITableView* /*tableView*/, long /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooterInSection(UITableView* /*tableView*/, long /*section*/) {
        return std::nullopt;
    }
    virtual bool canEditRowAtIndexPath(UITableView* /*tableView*/, const NSIndexPath& /*indexPath*/) {
        return true;
    }
    virtual void commitEditingStyle(UITableView* /*tableView*/, UITableViewCellEditingStyle /*style*/,
                                    const NSIndexPath& /*indexPath*/) {}
    // Titles for the index along the right edge; none shows no index. Asked at each reload.
    virtual std::vector<std::string> sectionIndexTitles(UITableView* /*tableView*/) { return {}; }
};

class UITableViewDelegate : public UIScrollViewDelegate {
public:
    // Heights: UITableViewAutomaticDimension means the table's default.
    virtual double heightForRowAtIndexPath(UITableView* /*tableView*/, const NSIndexPath& /*indexPath*/) {
        return UITableViewAutomaticDimension;
    }
    virtual double heightForHeaderInSection(UITableView* /*tableView*/, long /*section*/) {
        return UITableViewAutomaticDimension;
    }
    virtual double heightForFooterInSection(UITableView* /*tableView*/, long /*section*/) {
        return UITableViewAutomaticDimension;
    }
    virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView* /*tableView*/, long /*section*/) {
        return nullptr;
    }
    virtual std::shared_ptr<UIView> viewForFooterInSection(UITableView* /*tableView*/, long /*section*/) {
        return nullptr;
    }

    virtual void willDisplayCell(UITableView* /*tableView*/, UITableViewCell* /*cell*/,
                                 const NSIndexPath& /*indexPath*/) {}
    virtual void didEndDisplayingCell(UITableView* /*tableView*/, UITableViewCell* /*cell*/,
                                      const NSIndexPath& /*indexPath*/) {}
    virtual void willDisplayHeaderView(UITableView* /*tableView*/, UIView* /*view*/, long /*section*/) {}
    virtual void willDisplayFooterView(UITableView* /*tableView*/, UIView* /*view*/, long /*section*/) {}

    // --- Selection: a tap runs shouldHighlight, didHighlight, didUnhighlight,
    // willSelect (which may answer another row, or none to cancel), the
    // deselection of the old row (willDeselect, didDeselect), didSelect ---
    virtual bool shouldHighlightRowAtIndexPath(UITableView* /*tableView*/, const NSIndexPath& /*indexPath*/) {
        return true;
    }
    virtual void didHighlightRowAtIndexPath(UITableView* /*tableView*/, const NSIndexPath& /*indexPath*/) {}
    virtual void didUnhighlightRowAtIndexPath(UITableView* /*tableView*/, const NSIndexPath& /*indexPath*/) {}
    virtual std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView* /*tableView*/,
                                                                const NSIndexPath& indexPath) {
        return indexPath;
    }
    virtual void didSelectRowAtIndexPath(UITableView* /*tableView*/, const NSIndexPath& /*indexPath*/) {}
    virtual std::optional<NSIndexPath> willDeselectRowAtIndexPath(UITableView* /*tableView*/,
                                                                  const NSIndexPath& indexPath) {
        return indexPath;
    }
    virtual void didDeselectRowAtIndexPath(UITableView* /*tableView*/, const NSIndexPath& /*indexPath*/) {}
    virtual void accessoryButtonTappedForRowWithIndexPath(UITableView* /*tableView*/,
                                                          const NSIndexPath& /*indexPath*/) {}

    // --- Editing ---
    virtual UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView* /*tableView*/,
                                                                      const NSIndexPath& /*indexPath*/) {
        return UITableViewCellEditingStyleDelete;
    }
    // nullopt: the standard "Delete".
    virtual std::optional<std::string> titleForDeleteConfirmationButtonForRowAtIndexPath(
        UITableView* /*tableView*/, const NSIndexPath& /*indexPath*/) {
        return std::nullopt;
    }
    virtual bool shouldIndentWhileEditingRowAtIndexPath(UITableView* /*tableView*/,
                                                        const NSIndexPath& /*indexPath*/) {
        return true;
    }
    virtual void willBeginEditingRowAtIndexPath(UITableView* /*tableView*/,
                                                const NSIndexPath& /*indexPath*/) {}
    virtual void didEndEditingRowAtIndexPath(UITableView* /*tableView*/,
                                             const std::optional<NSIndexPath>& /*indexPath*/) {}
};

class UITableView : public UIScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<UITableViewCell>(const std::string& reuseIdentifier)>;

    explicit UITableView(const CGRect& frame = CGRectZero, UITableViewStyle style = UITableViewStylePlain);
    ~UITableView() override;

    std::string className() const override { return "UITableView"; }

    UITableViewStyle style() const { return m_style; }

    // --- Data source and delegate (not owned) ---
    // A new data source or delegate is asked at the next layout (or reloadData).
    UITableViewDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(UITableViewDataSource* dataSource);
    // The table delegate; a plain scroll-view delegate set here hears only scrolling.
    UITableViewDelegate* delegate() const { return m_tableDelegate; }
    void setDelegate(UIScrollViewDelegate* delegate) override;

    // --- Reuse ---
    // Cells dequeued for `reuseIdentifier` when the queue is empty come from the factory.
    void registerClass(CellFactory factory, const std::string& reuseIdentifier);
    // A registration that makes cells of type T (constructed with the default style and the identifier).
    template <typename T>
    void registerClass(const std::string& reuseIdentifier) {
        registerClass(
            [](const std::string& id) { return std::make_shared<T>(UITableViewCellStyleDefault, id); },
            reuseIdentifier);
    }
    // A queued cell (after prepareForReuse), else a new one from a
    // registered factory, else null.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier);
    // The same, but never null: without a queued cell or a registration it
    // logs and makes a default-style cell with the identifier.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier,
                                                                       const NSIndexPath& indexPath);

    // --- Loading ---
    void reloadData();
    // Asks the data source for the index titles again (reloadData does too).
    void reloadSectionIndexTitles() { reloadSectionIndex(); }
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                UITableViewRowAnimation animation);
    void reloadSections(const std::vector<long>& sections, UITableViewRowAnimation animation);
    void beginUpdates();
    void endUpdates();
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                UITableViewRowAnimation animation);
    void insertSections(const std::vector<long>& sections, UITableViewRowAnimation animation);
    void deleteSections(const std::vector<long>& sections, UITableViewRowAnimation animation);

    // --- The model as last loaded ---
    long numberOfSections() const { return static_cast<long>(m_sections.size()); }
    long numberOfRowsInSection(long section) const;
    CGRect rectForSection(long section) const;
    CGRect rectForHeaderInSection(long section) const;
    CGRect rectForFooterInSection(long section) const;
    // CGRectZero for a row that does not exist.
    CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath) const;
    std::optional<NSIndexPath> indexPathForRowAtPoint(const CGPoint& point) const;
    std::vector<NSIndexPath> indexPathsForRowsInRect(const CGRect& rect) const;

    // --- Cells on screen ---
    // The cell of a visible row, else null.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& indexPath) const;
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleRows() const;
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell) const;
    // The header or footer view of a visible section, else null.
    UIView* headerViewForSection(long section) const;
    UIView* footerViewForSection(long section) const;

    // --- Selection (programmatic: no delegate calls, as in UIKit) ---
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsSelectionDuringEditing() const { return m_allowsSelectionDuringEditing; }
    void setAllowsSelectionDuringEditing(bool allows) { m_allowsSelectionDuringEditing = allows; }
    std::optional<NSIndexPath> indexPathForSelectedRow() const { return m_selected; }
    // nullopt deselects every row.
    void selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                              UITableViewScrollPosition scrollPosition);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);

    // --- Editing ---
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing) { setEditing(editing, false); }
    virtual void setEditing(bool editing, bool animated);

    // --- Scrolling ---
    void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition scrollPosition,
                                bool animated);

    // --- Look ---
    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double height) { m_sectionHeaderHeight = height; }
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(double height) { m_sectionFooterHeight = height; }
    // Kept for callers; heights are always asked exactly.
    double estimatedRowHeight() const { return m_estimatedRowHeight; }
    void setEstimatedRowHeight(double height) { m_estimatedRowHeight = height; }
    std::shared_ptr<UIView> tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(std::shared_ptr<UIView> view);
    std::shared_ptr<UIView> tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(std::shared_ptr<UIView> view);
    std::shared_ptr<UIView> backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    UITableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style) { m_separatorStyle = style; }
    UIColor separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const UIColor& color) { m_separatorColor = color; }
    UIEdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(const UIEdgeInsets& insets) { m_separatorInset = insets; }
    UIEdgeInsets layoutMargins() const { return m_layoutMargins; }
    void setLayoutMargins(const UIEdgeInsets& insets) { m_layoutMargins = insets; }
    UIColor sectionIndexColor() const { return m_sectionIndexColor; }
    void setSectionIndexColor(const UIColor& color);
    // The section index shown along the right edge, or null while the data source gives no titles.
    UITableViewIndex* sectionIndexView() const { return m_sectionIndex.get(); }

    // --- Simulated user actions (tests and the host) ---
    // A finger tapping the row (scrolled into view first when needed): the
    // delegate hears the tap as described above. Nothing happens when
    // selection is not allowed or the row does not exist.
    void simulateTapRow(const NSIndexPath& indexPath);
    // A swipe to the left showing the delete button. false (and nothing
    // shown) when the row cannot be edited or its editing style is not delete.
    bool simulateSwipeToDelete(const NSIndexPath& indexPath);
    // A tap on the delete button of a row shown by a swipe (or on the delete
    // control of a row while the table is editing): commitEditingStyle with
    // delete. false when no delete button shows for that row.
    bool simulateCommitDelete(const NSIndexPath& indexPath);
    // A tap on a row's detail button.
    void simulateTapAccessory(const NSIndexPath& indexPath);
    // The row whose delete button shows after a swipe, and that button's title.
    std::optional<NSIndexPath> swipedRow() const { return m_swipedRow; }
    std::string deleteConfirmationTitle() const { return m_deleteTitle; }

    void layoutSubviews() override;

    static constexpr double kDefaultRowHeight = 44;

protected:
    void visibleAreaDidChange() override;
    void touchTapped(const UITouch& touch) override;

private:
    friend class UITableViewCell;

    struct Section {
        double top = 0;  // content y of the header's top
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowTops;  // content y of each row
        std::vector<double> rowHeights;
        std::optional<std::string> headerTitle;
        std::optional<std::string> footerTitle;
        // Asked at most once per load (while measuring or when first shown).
        std::shared_ptr<UIView> headerView;
        std::shared_ptr<UIView> footerView;
        bool headerAsked = false;
        bool footerAsked = false;
        double bottom() const { return rowsBottom() + footerHeight; }
        double rowsTop() const { return top + headerHeight; }
        double rowsBottom() const { return rowTops.empty() ? rowsTop() : rowTops.back() + rowHeights.back(); }
    };

    bool isValid(const NSIndexPath& indexPath) const;
    // Asks the data source and delegate for everything but cells.
    std::vector<Section> measure();
    void placeSections(std::vector<Section>& sections) const;
    void applyModel(std::vector<Section> sections);
    double contentHeight() const;
    std::vector<NSIndexPath> visibleIndexPaths() const;
    // Brings the cells and section views in line with the visible rect.
    void tile();
    void tileSectionViews();
    void recycle(const NSIndexPath& indexPath, const std::shared_ptr<UITableViewCell>& cell);
    std::shared_ptr<UITableViewCell> makeCell(const NSIndexPath& indexPath);
    std::shared_ptr<UIView> sectionView(long section, bool header, const CGRect& rect);
    void placeTableHeaderAndFooter();
    void queueUpdate(const std::function<void(UITableViewUpdates&)>& record);
    void applyUpdates(const UITableViewUpdates& updates);
    void recycleAllCells();
    void setCellSelected(const NSIndexPath& indexPath, bool selected, bool animated);
    void endSwipe();
    void cellAccessoryButtonTapped(UITableViewCell* cell);
    // Asks the data source for index titles and shows, updates or removes the index.
    void reloadSectionIndex();
    // Keeps the index over the visible right edge, in front of the rows.
    void placeSectionIndex();

    UITableViewStyle m_style;
    UITableViewDataSource* m_dataSource = nullptr;
    UITableViewDelegate* m_tableDelegate = nullptr;
    std::vector<Section> m_sections;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> m_visibleCells;
    std::map<long, std::shared_ptr<UIView>> m_visibleHeaders;
    std::map<long, std::shared_ptr<UIView>> m_visibleFooters;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> m_reuseQueues;
    std::map<std::string, CellFactory> m_factories;
    std::optional<NSIndexPath> m_selected;
    std::optional<NSIndexPath> m_swipedRow;
    bool m_swipeActive = false;  // a delete button shows (its row may have been deleted since)
    std::string m_deleteTitle;
    bool m_allowsSelection = true;
    bool m_allowsSelectionDuringEditing = false;
    bool m_editing = false;
    bool m_loaded = false;
    bool m_needsReload = false;  // the data source or delegate changed since the last load
    bool m_tiling = false;
    bool m_tileAgain = false;
    int m_updateDepth = 0;
    UITableViewUpdates m_pending;  // changes since beginUpdates
    double m_rowHeight = kDefaultRowHeight;
    double m_sectionHeaderHeight;
    double m_sectionFooterHeight;
    double m_estimatedRowHeight = 0;
    std::shared_ptr<UIView> m_tableHeaderView;
    std::shared_ptr<UIView> m_tableFooterView;
    std::shared_ptr<UIView> m_backgroundView;
    UITableViewCellSeparatorStyle m_separatorStyle = UITableViewCellSeparatorStyleSingleLine;
    UIColor m_separatorColor = UIColor::colorWithWhite(0.78);
    UIEdgeInsets m_separatorInset{0, 15, 0, 0};
    UIEdgeInsets m_layoutMargins{8, 15, 8, 15};
    UIColor m_sectionIndexColor{0, 122.0 / 255, 1, 1};
    std::shared_ptr<UITableViewIndex> m_sectionIndex;
};
