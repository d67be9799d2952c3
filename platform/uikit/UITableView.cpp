/*
 * Drives a scrolling table of sectioned rows. measure() asks the data source and delegate for
 * counts, titles and heights and builds a vector of Section; placeSections() stacks them below the
 * table header view; applyModel() installs that model and sizes the content. tile() then keeps a
 * cell in m_visibleCells for each row overlapping the bounds, asking the data source only for rows
 * newly on screen and returning cells that leave to per-identifier reuse queues, while
 * tileSectionViews() does the same for section headers and footers. Row and section edits are
 * recorded into m_pending and applied by applyUpdates(), which keeps surviving cells under their
 * new paths or falls back to reloadData() when the update does not fit the new counts. Selection,
 * swipe-to-delete and editing state live on the table and are reapplied to each cell as makeCell()
 * builds it, and the first layout, or one after the data source or delegate changes, triggers
 * reloadData().
 */
#include "platform/uikit/UITableView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/log/Log.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewIndex.h"

namespace {

// Guards against a data source answering absurd counts.
constexpr long kMaxRowsPerSection = 1000000;
constexpr long kMaxSections = 100000;
// Cells kept per reuse identifier; more than a screenful is never needed.
constexpr size_t kMaxQueuedCells = 64;

// Standard plain-table header height; the constructor also uses it for plain footers, while
// grouped tables use the two values below.
constexpr double kPlainHeaderHeight = 22;
constexpr double kGroupedHeaderHeight = 35;
constexpr double kGroupedFooterHeight = 10;

// Accepts a finite, non-negative height as given; NaN, infinity and negative values are logged
// with their section and row (-1 for headers and footers) and become 0, so they cannot poison the
// running sums in placeSections().
double cleanHeight(double height, const char* what, long section, long row) {
    if (std::isfinite(height) && height >= 0) {
        return height;
    }
    LXLog("{} height {} for section {} row {} is not usable; using 0", what, height, section, row);
    return 0;
}

// A header or footer showing a title, as the table makes one when the
// delegate gives no view.
class SectionTitleView : public UIView {
public:
    // The label fills the view less the cell margin on each side and stretches with it, so the
    // later setFrame calls from tileSectionViews() keep the title inset. Grouped titles use small
    // grey text on the table's background; plain ones get a light grey bar and bold text.
    SectionTitleView(const CGRect& frame, const std::string& title, bool grouped) : UIView(frame) {
        m_label = std::make_shared<UILabel>();
        m_label->setText(title);
        if (grouped) {
            m_label->setFont(UIFont::systemFontOfSize(13));
            m_label->setTextColor(UIColor::colorWithWhite(0.43));
        } else {
            setBackgroundColor(UIColor::colorWithWhite(0.97));
            m_label->setFont(UIFont::boldSystemFontOfSize(14));
        }
        m_label->setFrame(CGRectInset(bounds(), UITableViewCell::kMargin, 0));
        m_label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        addSubview(m_label);
    }
    // Reports the header-footer view's class name rather than this helper's own.
    std::string className() const override { return "UITableViewHeaderFooterView"; }

private:
    std::shared_ptr<UILabel> m_label;
};

}  // namespace

// The style picks the standard section heights: grouped gets 35 for headers and 10 for footers,
// plain gets 22 for both. measure() uses these when the delegate answers the automatic dimension.
UITableView::UITableView(const CGRect& frame, UITableViewStyle style)
    : UIScrollView(frame),
      m_style(style),
      m_sectionHeaderHeight(style == UITableViewStyleGrouped ? kGroupedHeaderHeight : kPlainHeaderHeight),
      m_sectionFooterHeight(style == UITableViewStyleGrouped ? kGroupedFooterHeight : kPlainHeaderHeight) {
    setBackgroundColor(style == UITableViewStyleGrouped ? UIColor::colorWithRGBA(0.937, 0.937, 0.957)
                                                        : UIColor::whiteColor());
    // Vertical bounce stays on even when the content is shorter than the bounds.
    setAlwaysBounceVertical(true);
}

// Clears each visible cell's back pointer so cells that outlive the table do not point at it.
UITableView::~UITableView() {
    for (auto& [path, cell] : m_visibleCells) {
        cell->setTableView(nullptr);
    }
}

// Only a real change marks the model stale; the reload waits for the next layoutSubviews, so
// setting the data source and delegate one after the other costs a single reload.
void UITableView::setDataSource(UITableViewDataSource* dataSource) {
    if (dataSource != m_dataSource) {
        m_dataSource = dataSource;
        m_needsReload = true;
        setNeedsLayout();
    }
}

// The scroll view keeps the delegate for scrolling callbacks; the table keeps it as a table
// delegate only when the dynamic cast succeeds, otherwise m_tableDelegate becomes null and every
// table callback is skipped.
void UITableView::setDelegate(UIScrollViewDelegate* delegate) {
    UIScrollView::setDelegate(delegate);
    auto* tableDelegate = dynamic_cast<UITableViewDelegate*>(delegate);
    if (tableDelegate != m_tableDelegate) {
        m_tableDelegate = tableDelegate;
        m_needsReload = true;
        setNeedsLayout();
    }
}

// --- Reuse ---

void UITableView::registerClass(CellFactory factory, const std::string& reuseIdentifier) {
    // An empty factory unregisters the identifier instead of storing it.
    if (factory) {
        m_factories[reuseIdentifier] = std::move(factory);
    } else {
        m_factories.erase(reuseIdentifier);
    }
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(
    const std::string& reuseIdentifier) {
    // A queued cell is taken from the back and reset with prepareForReuse; the registered factory
    // runs only when the queue is empty. An unregistered identifier yields null, and a factory may
    // also return null.
    auto queue = m_reuseQueues.find(reuseIdentifier);
    if (queue != m_reuseQueues.end() && !queue->second.empty()) {
        auto cell = std::move(queue->second.back());
        queue->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = m_factories.find(reuseIdentifier);
    if (factory == m_factories.end()) {
        return nullptr;
    }
    auto cell = factory->second(reuseIdentifier);
    if (!cell) {
        LXLog("the cell factory for \"{}\" made no cell", reuseIdentifier);
    }
    return cell;
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(
    const std::string& reuseIdentifier, const NSIndexPath& indexPath) {
    // Unlike the one-argument form, this one never returns null: with no queued or registered cell
    // it logs and builds a default-style cell with the identifier.
    if (auto cell = dequeueReusableCellWithIdentifier(reuseIdentifier)) {
        return cell;
    }
    LXLog("no cell registered for \"{}\" (row {}); making a default one", reuseIdentifier,
          indexPath.description());
    return std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, reuseIdentifier);
}

// --- The model ---

std::vector<UITableView::Section> UITableView::measure() {
    // Builds a fresh model without touching m_sections, so applyUpdates() can compare old and new
    // row counts before committing. With no data source the model is empty.
    std::vector<Section> sections;
    if (!m_dataSource) {
        return sections;
    }
    long count = m_dataSource->numberOfSections(this);
    // Out-of-range counts are clamped, so -3 sections becomes 0 and 200000 becomes 100000; row
    // counts below get the same treatment with their own limit.
    if (count < 0 || count > kMaxSections) {
        LXLog("data source answered {} sections; using {}", count, std::clamp(count, 0L, kMaxSections));
        count = std::clamp(count, 0L, kMaxSections);
    }
    bool grouped = m_style == UITableViewStyleGrouped;
    sections.resize(static_cast<size_t>(count));
    for (long s = 0; s < count; ++s) {
        Section& section = sections[static_cast<size_t>(s)];
        long rows = m_dataSource ? m_dataSource->numberOfRowsInSection(this, s) : 0;
        if (rows < 0 || rows > kMaxRowsPerSection) {
            LXLog("data source answered {} rows in section {}; using {}", rows, s,
                  std::clamp(rows, 0L, kMaxRowsPerSection));
            rows = std::clamp(rows, 0L, kMaxRowsPerSection);
        }
        if (m_dataSource) {
            section.headerTitle = m_dataSource->titleForHeaderInSection(this, s);
            section.footerTitle = m_dataSource->titleForFooterInSection(this, s);
        }
        // Runs twice, header then footer, choosing the height in order: a delegate answer other
        // than the automatic dimension, cleaned; else the standard height for grouped tables;
        // else, for plain tables, the standard height only when there is a title or a delegate
        // view.
        for (bool header : {true, false}) {
            double asked = UITableViewAutomaticDimension;
            if (m_tableDelegate) {
                asked = header ? m_tableDelegate->heightForHeaderInSection(this, s)
                               : m_tableDelegate->heightForFooterInSection(this, s);
            }
            double standard = header ? m_sectionHeaderHeight : m_sectionFooterHeight;
            double height = 0;
            if (asked != UITableViewAutomaticDimension) {
                height = cleanHeight(asked, header ? "header" : "footer", s, -1);
            } else if (grouped) {
                height = standard;
            } else {
                // Plain sections show a header or footer only when they have something in it.
                bool titled = header ? section.headerTitle.has_value() : section.footerTitle.has_value();
                if (!titled && m_tableDelegate) {
                    // Fetching the view here stores it and sets the asked flag, so sectionView()
                    // reuses it rather than calling the delegate a second time.
                    auto& view = header ? section.headerView : section.footerView;
                    view = header ? m_tableDelegate->viewForHeaderInSection(this, s)
                                  : m_tableDelegate->viewForFooterInSection(this, s);
                    (header ? section.headerAsked : section.footerAsked) = true;
                    titled = view != nullptr;
                }
                height = titled ? standard : 0;
            }
            (header ? section.headerHeight : section.footerHeight) = height;
        }
        // Every row starts at the table's rowHeight and a delegate answer replaces it unless it is
        // the automatic dimension; with rowHeight 44 and the delegate returning 80 for row 2, the
        // heights are 44, 44, 80, and so on.
        section.rowHeights.resize(static_cast<size_t>(rows), m_rowHeight);
        if (m_tableDelegate) {
            for (long r = 0; r < rows; ++r) {
                double asked = m_tableDelegate->heightForRowAtIndexPath(this, {s, r});
                if (asked != UITableViewAutomaticDimension) {
                    section.rowHeights[static_cast<size_t>(r)] = cleanHeight(asked, "row", s, r);
                }
            }
        }
        // Only sized here; placeSections() fills in the tops.
        section.rowTops.resize(section.rowHeights.size());
    }
    return sections;
}

// Lays sections end to end from the bottom of the table header view. With a 100-high header view,
// a 22 header and two 44 rows, section 0 has top 100 and row tops 122 and 166, and the next
// section starts at 210 plus this footer's height.
void UITableView::placeSections(std::vector<Section>& sections) const {
    double y = m_tableHeaderView ? m_tableHeaderView->frame().size.height : 0;
    for (Section& section : sections) {
        section.top = y;
        y += section.headerHeight;
        for (size_t r = 0; r < section.rowHeights.size(); ++r) {
            section.rowTops[r] = y;
            y += section.rowHeights[r];
        }
        y += section.footerHeight;
    }
}

// Content ends at the last section's bottom, or at the table header view when there are no
// sections, plus the table footer view's height.
double UITableView::contentHeight() const {
    double y = m_sections.empty() ? (m_tableHeaderView ? m_tableHeaderView->frame().size.height : 0)
                                  : m_sections.back().bottom();
    return y + (m_tableFooterView ? m_tableFooterView->frame().size.height : 0);
}

// All section header and footer views are removed because their section numbers may no longer
// match the new model; tileSectionViews() adds back the visible ones. Cells are left alone, since
// callers have already recycled or remapped them.
void UITableView::applyModel(std::vector<Section> sections) {
    placeSections(sections);
    m_sections = std::move(sections);
    m_loaded = true;
    for (auto& [section, view] : m_visibleHeaders) {
        view->removeFromSuperview();
    }
    for (auto& [section, view] : m_visibleFooters) {
        view->removeFromSuperview();
    }
    m_visibleHeaders.clear();
    m_visibleFooters.clear();
    // Runs after m_sections is replaced because the footer view's position comes from
    // contentHeight(), which reads the new model.
    placeTableHeaderAndFooter();
    setContentSize({bounds().size.width, contentHeight()});
}

void UITableView::placeTableHeaderAndFooter() {
    double width = bounds().size.width;
    if (m_tableHeaderView) {
        m_tableHeaderView->setFrame({{0, 0}, {width, m_tableHeaderView->frame().size.height}});
    }
    if (m_tableFooterView) {
        // The footer view sits flush with the end of the content.
        double top = contentHeight() - m_tableFooterView->frame().size.height;
        m_tableFooterView->setFrame({{0, top}, {width, m_tableFooterView->frame().size.height}});
    }
}

// True only for a section inside the current model and a row inside that section's count; the rect
// and cell lookups check this before indexing m_sections.
bool UITableView::isValid(const NSIndexPath& indexPath) const {
    return indexPath.section >= 0 && indexPath.section < numberOfSections() && indexPath.row >= 0 &&
           indexPath.row <
               static_cast<long>(m_sections[static_cast<size_t>(indexPath.section)].rowHeights.size());
}

long UITableView::numberOfRowsInSection(long section) const {
    if (section < 0 || section >= numberOfSections()) {
        LXLog("no section {} (the table has {})", section, numberOfSections());
        return 0;
    }
    return static_cast<long>(m_sections[static_cast<size_t>(section)].rowHeights.size());
}

CGRect UITableView::rectForSection(long section) const {
    // An out-of-range section gives CGRectZero without logging; otherwise the rect spans the
    // bounds width from the section top through its footer.
    if (section < 0 || section >= numberOfSections()) {
        return CGRectZero;
    }
    const Section& s = m_sections[static_cast<size_t>(section)];
    return {{0, s.top}, {bounds().size.width, s.bottom() - s.top}};
}

CGRect UITableView::rectForHeaderInSection(long section) const {
    if (section < 0 || section >= numberOfSections()) {
        return CGRectZero;
    }
    const Section& s = m_sections[static_cast<size_t>(section)];
    return {{0, s.top}, {bounds().size.width, s.headerHeight}};
}

CGRect UITableView::rectForFooterInSection(long section) const {
    if (section < 0 || section >= numberOfSections()) {
        return CGRectZero;
    }
    const Section& s = m_sections[static_cast<size_t>(section)];
    // The footer starts where the section's rows end.
    return {{0, s.rowsBottom()}, {bounds().size.width, s.footerHeight}};
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& indexPath) const {
    if (!isValid(indexPath)) {
        return CGRectZero;
    }
    const Section& s = m_sections[static_cast<size_t>(indexPath.section)];
    auto r = static_cast<size_t>(indexPath.row);
    return {{0, s.rowTops[r]}, {bounds().size.width, s.rowHeights[r]}};
}

// Returns paths in section then row order. Sections whose rows lie wholly outside the area are
// skipped; inside a section a binary search, valid because row tops only grow, finds the first row
// not above the area, and rows are then taken while their tops are above the area's bottom.
std::vector<NSIndexPath> UITableView::indexPathsForRowsInRect(const CGRect& rect) const {
    std::vector<NSIndexPath> paths;
    CGRect area = CGRectStandardize(rect);
    double top = area.origin.y;
    double bottom = top + area.size.height;
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const Section& section = m_sections[s];
        if (section.rowsBottom() < top || section.rowsTop() >= bottom) {
            continue;
        }
        // The first row not wholly above the area (a zero-height row at its top edge counts as inside).
        size_t n = section.rowTops.size();
        size_t lo = 0, hi = n;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            double rowBottom = section.rowTops[mid] + section.rowHeights[mid];
            // For a 44-high row at 0 and an area top of 44, rowBottom equals top, so the row
            // counts as above and is excluded; a zero-height row at 44 does not, so it is kept.
            bool above = rowBottom < top || (rowBottom == top && section.rowHeights[mid] > 0);
            (above ? lo = mid + 1 : hi = mid);
        }
        for (size_t r = lo; r < n && section.rowTops[r] < bottom; ++r) {
            paths.push_back({static_cast<long>(s), static_cast<long>(r)});
        }
    }
    return paths;
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(const CGPoint& point) const {
    // A near-zero-height rect at the point narrows the candidates; the half-open test then keeps
    // only a row whose span contains the point, so a zero-height row never matches.
    for (const auto& path : indexPathsForRowsInRect({{point.x, point.y}, {0, 1e-9}})) {
        CGRect r = rectForRowAtIndexPath(path);
        if (point.y >= r.origin.y && point.y < r.origin.y + r.size.height) {
            return path;
        }
    }
    return std::nullopt;
}

std::vector<NSIndexPath> UITableView::visibleIndexPaths() const {
    // The bounds origin follows the scroll offset, so this names the rows currently scrolled into
    // view.
    CGRect visible = bounds();
    if (visible.size.height <= 0) {
        return {};
    }
    return indexPathsForRowsInRect(visible);
}

// --- Cells on screen ---

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& indexPath) const {
    // Only cells on screen are found; an existing row that is off screen gives null.
    auto it = m_visibleCells.find(indexPath);
    return it == m_visibleCells.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() const {
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    for (const auto& [path, cell] : m_visibleCells) {
        cells.push_back(cell);
    }
    return cells;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const {
    std::vector<NSIndexPath> paths;
    for (const auto& [path, cell] : m_visibleCells) {
        paths.push_back(path);
    }
    return paths;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) const {
    // Linear search by pointer identity over the visible cells.
    for (const auto& [path, visible] : m_visibleCells) {
        if (visible.get() == cell) {
            return path;
        }
    }
    return std::nullopt;
}

UIView* UITableView::headerViewForSection(long section) const {
    auto it = m_visibleHeaders.find(section);
    return it == m_visibleHeaders.end() ? nullptr : it->second.get();
}

UIView* UITableView::footerViewForSection(long section) const {
    auto it = m_visibleFooters.find(section);
    return it == m_visibleFooters.end() ? nullptr : it->second.get();
}

// --- Tiling ---

void UITableView::recycle(const NSIndexPath& indexPath, const std::shared_ptr<UITableViewCell>& cell) {
    // Detaches the cell and tells the delegate it left before queueing it. A cell with an empty
    // reuse identifier is simply dropped; a queue holds at most 64 cells, and a cell already
    // queued is not added twice.
    cell->removeFromSuperview();
    cell->setTableView(nullptr);
    if (m_tableDelegate) {
        m_tableDelegate->didEndDisplayingCell(this, cell.get(), indexPath);
    }
    if (cell->reuseIdentifier().empty()) {
        return;
    }
    auto& queue = m_reuseQueues[cell->reuseIdentifier()];
    if (queue.size() < kMaxQueuedCells && std::find(queue.begin(), queue.end(), cell) == queue.end()) {
        queue.push_back(cell);
    }
}

void UITableView::recycleAllCells() {
    // The map is swapped out first, so delegate callbacks made while recycling already see no
    // visible cells.
    auto cells = std::exchange(m_visibleCells, {});
    for (auto& [path, cell] : cells) {
        recycle(path, cell);
    }
}

std::shared_ptr<UITableViewCell> UITableView::makeCell(const NSIndexPath& indexPath) {
    // Asks the data source for the cell, or makes a blank one, then reapplies state held by the
    // table, such as frame, selection, editing style and delete confirmation, before
    // willDisplayCell.
    std::shared_ptr<UITableViewCell> cell;
    if (m_dataSource) {
        cell = m_dataSource->cellForRowAtIndexPath(this, indexPath);
    }
    if (!cell) {
        LXLog("the data source gave no cell for row {}; showing an empty one", indexPath.description());
        cell = std::make_shared<UITableViewCell>();
    }
    cell->setTableView(this);
    cell->setFrame(rectForRowAtIndexPath(indexPath));
    // The comparison is false when nothing is selected, so a reused cell is always given a
    // definite selection state.
    cell->setSelected(m_selected == indexPath, false);
    if (m_editing) {
        // Rows the data source cannot edit get no editing style; editable rows default to delete
        // when there is no table delegate.
        bool editable = m_dataSource && m_dataSource->canEditRowAtIndexPath(this, indexPath);
        UITableViewCellEditingStyle style = UITableViewCellEditingStyleNone;
        if (editable) {
            style = m_tableDelegate ? m_tableDelegate->editingStyleForRowAtIndexPath(this, indexPath)
                                    : UITableViewCellEditingStyleDelete;
        }
        cell->setEditingStyle(style);
        cell->setEditing(true, false);
    } else if (cell->isEditing()) {
        cell->setEditing(false, false);
    }
    if (m_swipeActive && m_swipedRow == indexPath) {
        cell->setEditingStyle(UITableViewCellEditingStyleDelete);
        cell->setShowingDeleteConfirmation(true);
    }
    if (m_tableDelegate) {
        m_tableDelegate->willDisplayCell(this, cell.get(), indexPath);
    }
    // Laid out before it joins the table, so that the table's own layout
    // (and its controller's layout callbacks) do not run in the middle of a reload.
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    addSubview(cell);
    return cell;
}

// A reentrant call from a data source or delegate callback only sets m_tileAgain; the outer call
// then restarts, for at most 8 rounds. Each round recycles cells whose paths are no longer wanted,
// re-frames kept ones and makes cells for new rows; a cell made in a round that was invalidated is
// recycled instead of kept.
void UITableView::tile() {
    if (m_tiling) {
        m_tileAgain = true;  // a data source or delegate call changed the table under us
        return;
    }
    // Holds a strong reference so the table survives a callback that drops its last other owner.
    auto keep = weak_from_this().lock();
    m_tiling = true;
    for (int round = 0; round < 8; ++round) {
        m_tileAgain = false;
        std::vector<NSIndexPath> wanted = visibleIndexPaths();
        std::vector<std::pair<NSIndexPath, std::shared_ptr<UITableViewCell>>> gone;
        for (auto& [path, cell] : m_visibleCells) {
            // binary_search relies on wanted being sorted, which indexPathsForRowsInRect()
            // provides in section then row order.
            if (!std::binary_search(wanted.begin(), wanted.end(), path)) {
                gone.emplace_back(path, cell);
            }
        }
        for (auto& [path, cell] : gone) {
            m_visibleCells.erase(path);
            recycle(path, cell);
        }
        for (const NSIndexPath& path : wanted) {
            if (m_tileAgain) {
                break;
            }
            // After a reentrant change the wanted list may name rows the model no longer has.
            if (!isValid(path)) {
                continue;
            }
            auto it = m_visibleCells.find(path);
            if (it != m_visibleCells.end()) {
                CGRect rect = rectForRowAtIndexPath(path);
                // Frames are set only when they change, so cells that merely stay on screen are
                // not laid out again.
                if (!(it->second->frame() == rect)) {
                    it->second->setFrame(rect);
                }
                continue;
            }
            auto cell = makeCell(path);
            if (!m_tileAgain) {
                m_visibleCells[path] = cell;
            } else {
                recycle(path, cell);
            }
        }
        if (!m_tileAgain) {
            break;
        }
    }
    // Cells in row order, at the back, behind section views and the table's header and footer.
    size_t index = m_backgroundView && m_backgroundView->superview() == this ? 1 : 0;
    // The index starts at 1 when the background view belongs to this table, so cells go just above
    // it.
    for (auto& [path, cell] : m_visibleCells) {
        // Only cells still in this table are reordered.
        if (cell->superview() == this) {
            insertSubview(cell, index++);
        }
    }
    // Section views are tiled after the cells have been ordered, so they end up in front of them.
    tileSectionViews();
    m_tiling = false;
}

std::shared_ptr<UIView> UITableView::sectionView(long section, bool header, const CGRect& rect) {
    // The delegate is asked at most once per section and end, tracked by flags that measure() may
    // already have set. With no delegate view but a title, a SectionTitleView is made and cached
    // in the Section, so it lasts until the model is replaced; with neither, the result is null.
    Section& s = m_sections[static_cast<size_t>(section)];
    auto& view = header ? s.headerView : s.footerView;
    bool& asked = header ? s.headerAsked : s.footerAsked;
    if (!asked) {
        asked = true;
        if (m_tableDelegate) {
            view = header ? m_tableDelegate->viewForHeaderInSection(this, section)
                          : m_tableDelegate->viewForFooterInSection(this, section);
        }
    }
    const auto& title = header ? s.headerTitle : s.footerTitle;
    if (!view && title) {
        view = std::make_shared<SectionTitleView>(rect, *title, m_style == UITableViewStyleGrouped);
    }
    return view;
}

void UITableView::tileSectionViews() {
    // A header or footer is shown while its rect has height and overlaps the bounds. Off-screen
    // ones leave the view but stay cached in their Section, and shown ones are re-framed on every
    // pass.
    CGRect visible = bounds();
    double top = visible.origin.y;
    double bottom = top + visible.size.height;
    for (bool header : {true, false}) {
        auto& shown = header ? m_visibleHeaders : m_visibleFooters;
        for (long s = 0; s < numberOfSections(); ++s) {
            CGRect rect = header ? rectForHeaderInSection(s) : rectForFooterInSection(s);
            bool wanted =
                rect.size.height > 0 && rect.origin.y < bottom && rect.origin.y + rect.size.height > top;
            auto it = shown.find(s);
            if (!wanted) {
                if (it != shown.end()) {
                    it->second->removeFromSuperview();
                    shown.erase(it);
                }
                continue;
            }
            if (it != shown.end()) {
                it->second->setFrame(rect);
                continue;
            }
            auto view = sectionView(s, header, rect);
            if (!view) {
                continue;
            }
            view->setFrame(rect);
            // willDisplay goes out only when a view is newly added, not on every re-frame.
            if (m_tableDelegate) {
                header ? m_tableDelegate->willDisplayHeaderView(this, view.get(), s)
                       : m_tableDelegate->willDisplayFooterView(this, view.get(), s);
            }
            addSubview(view);
            shown[s] = view;
        }
        // Sections beyond the model (after a reload) are dropped above.
        for (auto it = shown.begin(); it != shown.end();) {
            if (it->first >= numberOfSections()) {
                it->second->removeFromSuperview();
                it = shown.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void UITableView::visibleAreaDidChange() {
    // Before the first load only the background view follows the bounds. A width change re-places
    // the table header and footer views and resets the content size; rows, section views and the
    // index are then retiled.
    if (m_backgroundView) {
        m_backgroundView->setFrame(bounds());
    }
    if (!m_loaded) {
        return;
    }
    if (contentSize().width != bounds().size.width) {
        placeTableHeaderAndFooter();
        setContentSize({bounds().size.width, contentHeight()});
    }
    tile();
    placeSectionIndex();
}

void UITableView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    if (m_backgroundView) {
        m_backgroundView->setFrame(bounds());
    }
    if (!m_loaded || m_needsReload) {
        // Returns straight after the reload, since reloadData() already places the header and
        // footer views, tiles, and places the index.
        reloadData();  // UIKit loads a table the first time it lays out
        return;
    }
    placeTableHeaderAndFooter();
    tile();
    placeSectionIndex();
}

// --- The section index ---

void UITableView::setSectionIndexColor(const UIColor& color) {
    // Stored so an index created later picks up the same colour.
    m_sectionIndexColor = color;
    if (m_sectionIndex) {
        m_sectionIndex->setIndexColor(color);
    }
}

void UITableView::reloadSectionIndex() {
    // No titles removes the index view; otherwise it is created once, then given the new titles
    // and placed.
    std::vector<std::string> titles =
        m_dataSource ? m_dataSource->sectionIndexTitles(this) : std::vector<std::string>{};
    if (titles.empty()) {
        if (m_sectionIndex) {
            m_sectionIndex->removeFromSuperview();
            m_sectionIndex.reset();
        }
        return;
    }
    if (!m_sectionIndex) {
        m_sectionIndex = std::make_shared<UITableViewIndex>();
        m_sectionIndex->setIndexColor(m_sectionIndexColor);
        addSubview(m_sectionIndex);
    }
    m_sectionIndex->setTitles(std::move(titles));
    placeSectionIndex();
}

void UITableView::placeSectionIndex() {
    if (!m_sectionIndex) {
        return;
    }
    const CGRect visible = bounds();
    // Pinned to the right edge of the visible area at full visible height, so it moves with
    // scrolling and is brought in front of cells and section views each time.
    m_sectionIndex->setFrame(CGRectMake(CGRectGetMaxX(visible) - UITableViewIndex::kWidth, visible.origin.y,
                                        UITableViewIndex::kWidth, visible.size.height));
    bringSubviewToFront(m_sectionIndex.get());
}

// --- Loading ---

void UITableView::reloadData() {
    // Swipe and selection are cleared while their cells are still visible, so those cells are
    // reset; pending updates are then dropped and every cell recycled before the model is rebuilt
    // and tiled.
    auto keep = weak_from_this().lock();
    endSwipe();
    if (m_selected) {
        setCellSelected(*m_selected, false, false);
        m_selected.reset();
    }
    m_pending = {};
    m_needsReload = false;
    recycleAllCells();
    applyModel(measure());
    tile();
    reloadSectionIndex();
}

void UITableView::queueUpdate(const std::function<void(UITableViewUpdates&)>& record) {
    // Outside beginUpdates/endUpdates the recorded change applies at once; inside, changes
    // accumulate in m_pending until the outermost endUpdates.
    record(m_pending);
    if (m_updateDepth == 0 && !m_pending.isEmpty()) {
        applyUpdates(std::exchange(m_pending, {}));
    }
}

void UITableView::beginUpdates() {
    ++m_updateDepth;
}

void UITableView::endUpdates() {
    // An unbalanced endUpdates is logged and ignored, so the depth never drops below zero.
    if (m_updateDepth == 0) {
        LXLog("endUpdates without beginUpdates");
        return;
    }
    if (--m_updateDepth == 0 && !m_pending.isEmpty()) {
        applyUpdates(std::exchange(m_pending, {}));
    }
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                         UITableViewRowAnimation) {
    // The reference capture is used only while queueUpdate() runs, since it calls the recorder
    // before returning.
    queueUpdate([&](UITableViewUpdates& u) { u.insertRows(indexPaths); });
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                         UITableViewRowAnimation) {
    queueUpdate([&](UITableViewUpdates& u) { u.deleteRows(indexPaths); });
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths,
                                         UITableViewRowAnimation) {
    queueUpdate([&](UITableViewUpdates& u) { u.reloadRows(indexPaths); });
}

void UITableView::reloadSections(const std::vector<long>& sections, UITableViewRowAnimation) {
    queueUpdate([&](UITableViewUpdates& u) { u.reloadSections(sections); });
}

void UITableView::insertSections(const std::vector<long>& sections, UITableViewRowAnimation) {
    queueUpdate([&](UITableViewUpdates& u) { u.insertSections(sections); });
}

void UITableView::deleteSections(const std::vector<long>& sections, UITableViewRowAnimation) {
    queueUpdate([&](UITableViewUpdates& u) { u.deleteSections(sections); });
}

void UITableView::applyUpdates(const UITableViewUpdates& updates) {
    // An unloaded table simply reloads. Otherwise the new model is measured and the recorded
    // changes are checked against old and new per-section row counts; a non-empty answer from
    // check() is logged and the whole table is reloaded.
    auto keep = weak_from_this().lock();
    if (!m_loaded) {
        reloadData();
        return;
    }
    std::vector<Section> next = measure();
    auto counts = [](const std::vector<Section>& model) {
        std::vector<long> rows;
        for (const Section& s : model) {
            rows.push_back(static_cast<long>(s.rowHeights.size()));
        }
        return rows;
    };
    std::string problem = updates.check(counts(m_sections), counts(next));
    if (!problem.empty()) {
        LXLog("invalid table update ({}); reloading the whole table", problem);
        reloadData();
        return;
    }
    // Rows that survive keep their cells at their new positions; the others go back to the queues.
    auto old = std::exchange(m_visibleCells, {});
    std::vector<std::pair<NSIndexPath, std::shared_ptr<UITableViewCell>>> gone;
    for (auto& [path, cell] : old) {
        // map() yields a surviving row's new path, or nothing, in which case the cell is recycled.
        if (auto moved = updates.map(path)) {
            m_visibleCells[*moved] = cell;
        } else {
            gone.emplace_back(path, cell);
        }
    }
    if (m_selected) {
        // Selection and swipe follow their rows and become empty when the row does not survive;
        // m_swipeActive is left as it is.
        m_selected = updates.map(*m_selected);
    }
    if (m_swipedRow) {
        m_swipedRow = updates.map(*m_swipedRow);
    }
    for (auto& [path, cell] : gone) {
        recycle(path, cell);
    }
    // Cells kept under new paths are re-framed by tile() against the new model.
    applyModel(std::move(next));
    tile();
}

// --- Selection ---

void UITableView::setCellSelected(const NSIndexPath& indexPath, bool selected, bool animated) {
    // Affects only a visible cell; off-screen rows pick up the selection from m_selected in
    // makeCell().
    if (auto cell = cellForRowAtIndexPath(indexPath)) {
        cell->setSelected(selected, animated);
    }
}

void UITableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                                       UITableViewScrollPosition scrollPosition) {
    // Programmatic selection sends no delegate callbacks. An empty path clears the selection, an
    // invalid one logs and changes nothing, and when selection is disallowed even a valid row is
    // ignored.
    if (!indexPath) {
        if (m_selected) {
            setCellSelected(*m_selected, false, animated);
            m_selected.reset();
        }
        return;
    }
    if (!isValid(*indexPath)) {
        LXLog("cannot select row {}: no such row", indexPath->description());
        return;
    }
    if (!m_allowsSelection) {
        return;
    }
    if (m_selected && *m_selected != *indexPath) {
        setCellSelected(*m_selected, false, animated);
    }
    m_selected = indexPath;
    setCellSelected(*indexPath, true, animated);
    // Scrolling comes after m_selected is set, so a cell built during the scroll already shows as
    // selected.
    if (scrollPosition != UITableViewScrollPositionNone) {
        scrollToRowAtIndexPath(*indexPath, scrollPosition, animated);
    }
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated) {
    // The cell is cleared even when the path was not the selected row.
    if (m_selected == indexPath) {
        m_selected.reset();
    }
    setCellSelected(indexPath, false, animated);
}

void UITableView::simulateTapRow(const NSIndexPath& indexPath) {
    // Replays a tap's delegate sequence: highlight and unhighlight, then willSelect, which may
    // redirect or cancel, then the old row's willDeselect and didDeselect, then the selection and
    // didSelect. An off-screen row is scrolled into view first so it has a cell to highlight.
    if (!isValid(indexPath)) {
        LXLog("no row {} to tap", indexPath.description());
        return;
    }
    if (m_swipeActive) {
        endSwipe();  // a tap while a delete button shows only hides it
        return;
    }
    if (m_editing ? !m_allowsSelectionDuringEditing : !m_allowsSelection) {
        return;
    }
    auto keep = weak_from_this().lock();
    if (!cellForRowAtIndexPath(indexPath)) {
        scrollToRowAtIndexPath(indexPath, UITableViewScrollPositionNone, false);
    }
    if (m_tableDelegate && !m_tableDelegate->shouldHighlightRowAtIndexPath(this, indexPath)) {
        return;  // a row that may not highlight cannot be tapped into selection either
    }
    if (auto cell = cellForRowAtIndexPath(indexPath)) {
        cell->setHighlighted(true, false);
    }
    if (m_tableDelegate) {
        m_tableDelegate->didHighlightRowAtIndexPath(this, indexPath);
    }
    if (auto cell = cellForRowAtIndexPath(indexPath)) {
        cell->setHighlighted(false, false);
    }
    if (m_tableDelegate) {
        m_tableDelegate->didUnhighlightRowAtIndexPath(this, indexPath);
    }
    std::optional<NSIndexPath> target = indexPath;
    if (m_tableDelegate) {
        target = m_tableDelegate->willSelectRowAtIndexPath(this, indexPath);
    }
    if (!target) {
        return;
    }
    if (!isValid(*target)) {
        LXLog("willSelectRowAtIndexPath answered row {}, which does not exist", target->description());
        return;
    }
    // willDeselect can redirect or cancel only the deselect callbacks; the check below still
    // unselects the old row's cell.
    if (m_selected && *m_selected != *target) {
        std::optional<NSIndexPath> old = *m_selected;
        if (m_tableDelegate) {
            old = m_tableDelegate->willDeselectRowAtIndexPath(this, *old);
        }
        if (old && isValid(*old)) {
            deselectRowAtIndexPath(*old, false);
            if (m_tableDelegate) {
                m_tableDelegate->didDeselectRowAtIndexPath(this, *old);
            }
        }
    }
    if (m_selected && *m_selected != *target) {
        setCellSelected(*m_selected, false, false);  // single selection: the old row gives way regardless
    }
    m_selected = target;
    setCellSelected(*target, true, false);
    if (m_tableDelegate) {
        m_tableDelegate->didSelectRowAtIndexPath(this, *target);
    }
}

void UITableView::touchTapped(const UITouch& touch) {
    // A touch that hits no row only dismisses an active swipe.
    if (auto path = indexPathForRowAtPoint(touch.locationInView(this))) {
        simulateTapRow(*path);
    } else if (m_swipeActive) {
        endSwipe();
    }
}

// --- Editing ---

void UITableView::setEditing(bool editing, bool animated) {
    // A real change dismisses any swipe, then visible cells get their editing style recomputed
    // from the data source and delegate; off-screen rows get theirs in makeCell().
    if (editing == m_editing) {
        return;
    }
    endSwipe();
    m_editing = editing;
    for (auto& [path, cell] : m_visibleCells) {
        UITableViewCellEditingStyle style = UITableViewCellEditingStyleNone;
        if (editing && m_dataSource && m_dataSource->canEditRowAtIndexPath(this, path)) {
            style = m_tableDelegate ? m_tableDelegate->editingStyleForRowAtIndexPath(this, path)
                                    : UITableViewCellEditingStyleDelete;
        }
        cell->setEditingStyle(style);
        cell->setEditing(editing, animated);
    }
}

bool UITableView::simulateSwipeToDelete(const NSIndexPath& indexPath) {
    // Returns false during editing, without a data source, or when the row cannot be edited or its
    // delegate style is not delete. Otherwise any earlier swipe ends, the row is scrolled into
    // view if needed, and the confirmation shows with the delegate's title or "Delete".
    if (!isValid(indexPath) || m_editing || !m_dataSource) {
        return false;
    }
    auto keep = weak_from_this().lock();
    if (!m_dataSource->canEditRowAtIndexPath(this, indexPath)) {
        return false;
    }
    if (m_tableDelegate && m_tableDelegate->editingStyleForRowAtIndexPath(this, indexPath) !=
                               UITableViewCellEditingStyleDelete) {
        return false;
    }
    endSwipe();
    if (!cellForRowAtIndexPath(indexPath)) {
        scrollToRowAtIndexPath(indexPath, UITableViewScrollPositionNone, false);
    }
    if (m_tableDelegate) {
        m_tableDelegate->willBeginEditingRowAtIndexPath(this, indexPath);
    }
    std::optional<std::string> title;
    if (m_tableDelegate) {
        title = m_tableDelegate->titleForDeleteConfirmationButtonForRowAtIndexPath(this, indexPath);
    }
    m_deleteTitle = title.value_or("Delete");
    m_swipeActive = true;
    // Kept so that makeCell() restores the confirmation if the row's cell is recycled and rebuilt
    // while scrolling.
    m_swipedRow = indexPath;
    if (auto cell = cellForRowAtIndexPath(indexPath)) {
        cell->setEditingStyle(UITableViewCellEditingStyleDelete);
        cell->setShowingDeleteConfirmation(true);
    }
    return true;
}

bool UITableView::simulateCommitDelete(const NSIndexPath& indexPath) {
    // Only a row showing a delete button, by swipe or by editing mode with the delete style, can
    // be committed. The data source's commitEditingStyle runs first and the swipe ends afterwards.
    if (!isValid(indexPath) || !m_dataSource) {
        LXLog("no row {} to delete", indexPath.description());
        return false;
    }
    bool swiped = m_swipeActive && m_swipedRow == indexPath;
    bool editingDelete = m_editing && m_dataSource->canEditRowAtIndexPath(this, indexPath) &&
                         (!m_tableDelegate || m_tableDelegate->editingStyleForRowAtIndexPath(
                                                  this, indexPath) == UITableViewCellEditingStyleDelete);
    if (!swiped && !editingDelete) {
        LXLog("row {} shows no delete button", indexPath.description());
        return false;
    }
    auto keep = weak_from_this().lock();
    m_dataSource->commitEditingStyle(this, UITableViewCellEditingStyleDelete, indexPath);
    if (swiped) {
        endSwipe();
    }
    return true;
}

void UITableView::endSwipe() {
    // With no active swipe this does nothing and sends no callback. The delegate's didEnd receives
    // the row, which can be empty if an update removed it while the swipe was active.
    if (!m_swipeActive) {
        return;
    }
    m_swipeActive = false;
    std::optional<NSIndexPath> row = std::exchange(m_swipedRow, std::nullopt);
    if (row) {
        if (auto cell = cellForRowAtIndexPath(*row)) {
            cell->setShowingDeleteConfirmation(false);
        }
    }
    if (m_tableDelegate) {
        m_tableDelegate->didEndEditingRowAtIndexPath(this, row);
    }
}

void UITableView::simulateTapAccessory(const NSIndexPath& indexPath) {
    // The accessory type comes from the editing accessory while the cell edits. Only the
    // detail-button types reach accessoryButtonTapped; any other accessory, or a missing cell,
    // turns into a row tap.
    if (!isValid(indexPath)) {
        LXLog("no row {} whose accessory to tap", indexPath.description());
        return;
    }
    if (!cellForRowAtIndexPath(indexPath)) {
        scrollToRowAtIndexPath(indexPath, UITableViewScrollPositionNone, false);
    }
    auto cell = cellForRowAtIndexPath(indexPath);
    auto type = cell ? (cell->isEditing() ? cell->editingAccessoryType() : cell->accessoryType())
                     : UITableViewCellAccessoryNone;
    bool hasButton = type == UITableViewCellAccessoryDetailButton ||
                     type == UITableViewCellAccessoryDetailDisclosureButton;
    if (!hasButton) {
        simulateTapRow(indexPath);  // an indicator is part of the row
        return;
    }
    if (m_tableDelegate) {
        m_tableDelegate->accessoryButtonTappedForRowWithIndexPath(this, indexPath);
    }
}

void UITableView::cellAccessoryButtonTapped(UITableViewCell* cell) {
    // Called with a cell's own accessory button; a cell that is not visible in this table is
    // ignored.
    auto path = indexPathForCell(cell);
    if (path && m_tableDelegate) {
        m_tableDelegate->accessoryButtonTappedForRowWithIndexPath(this, *path);
    }
}

// --- Scrolling ---

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath,
                                         UITableViewScrollPosition scrollPosition, bool animated) {
    // None scrolls just enough to reveal the row. Otherwise the offset puts the row at the top
    // inset, the middle, or the bottom edge less the bottom inset; with height 600, no insets and
    // a 44-high row at 1000, Middle gives 1000 + 22 - 300 = 722.
    if (!isValid(indexPath)) {
        LXLog("cannot scroll to row {}: no such row", indexPath.description());
        return;
    }
    CGRect row = rectForRowAtIndexPath(indexPath);
    if (scrollPosition == UITableViewScrollPositionNone) {
        scrollRectToVisible(row, animated);
        return;
    }
    UIEdgeInsets insets = contentInset();
    double height = bounds().size.height;
    double y = 0;
    switch (scrollPosition) {
        case UITableViewScrollPositionTop:
            y = row.origin.y - insets.top;
            break;
        case UITableViewScrollPositionMiddle:
            y = row.origin.y + row.size.height / 2 - (insets.top + height - insets.bottom) / 2;
            break;
        default:
            y = row.origin.y + row.size.height - (height - insets.bottom);
            break;
    }
    // Clamping stops rows near either end from scrolling the content out of range.
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y}, animated);
}

// --- Look ---

void UITableView::setRowHeight(double height) {
    // Invalid heights are ignored; a valid one takes effect at the next measure(), not on rows
    // already measured.
    if (!std::isfinite(height) || height < 0) {
        LXLog("ignoring row height {}", height);
        return;
    }
    m_rowHeight = height;
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view) {
    // The header view's height shifts every section, so sections are re-placed before the content
    // size is updated; retiling waits until the table has loaded.
    if (m_tableHeaderView && m_tableHeaderView->superview() == this) {
        m_tableHeaderView->removeFromSuperview();
    }
    m_tableHeaderView = std::move(view);
    if (m_tableHeaderView) {
        addSubview(m_tableHeaderView);
    }
    placeSections(m_sections);
    placeTableHeaderAndFooter();
    setContentSize({bounds().size.width, contentHeight()});
    if (m_loaded) {
        tile();
    }
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view) {
    // The footer view changes only the content height, so sections keep their places.
    if (m_tableFooterView && m_tableFooterView->superview() == this) {
        m_tableFooterView->removeFromSuperview();
    }
    m_tableFooterView = std::move(view);
    if (m_tableFooterView) {
        addSubview(m_tableFooterView);
    }
    placeTableHeaderAndFooter();
    setContentSize({bounds().size.width, contentHeight()});
}

void UITableView::setBackgroundView(std::shared_ptr<UIView> view) {
    // Index 0 keeps the background behind every other subview; tile() inserts cells just above it.
    if (m_backgroundView && m_backgroundView->superview() == this) {
        m_backgroundView->removeFromSuperview();
    }
    m_backgroundView = std::move(view);
    if (m_backgroundView) {
        m_backgroundView->setFrame(bounds());
        insertSubview(m_backgroundView, 0);
    }
}
