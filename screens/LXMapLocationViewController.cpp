/*
 * Lists the bookmark store's titles in a table whose data source and delegate is this controller.
 * No title list is kept: each count, cell, tap and delete calls orderedBookmarkKeys, which reads
 * LXBookmarkManager and sorts afresh, so row i names the i-th title of that sort. A tap passes the
 * title to the weakly held delegate. A delete removes the title from the store and reloads the
 * table. The close item asks the presenter to dismiss.
 */
#include "screens/LXMapLocationViewController.h"

#include <algorithm>
#include <utility>

#include "core/managers/LXBookmarkManager.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/UIFont_additions.h"
#include "platform/foundation/NSBundle.h"
#include "platform/intl/NSStringCompare.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "tools/LXToolNavigation.h"

namespace {

constexpr double kTitleFontSize = 14;

}  // namespace

LXMapLocationViewController::LXMapLocationViewController(
    int mode, std::weak_ptr<LXMapLocationViewControllerDelegate> delegate)
    : m_delegate(std::move(delegate)), m_mode(mode) {
    if (m_mode == 0) {
        setTitle(NSLocalizedString("BOOKMARKS_PAGE_TITLE"));
    }
}

// The table holds this controller as a raw data source and delegate, so both are cleared before
// the controller goes.
LXMapLocationViewController::~LXMapLocationViewController() {
    if (m_resultTableView) {
        m_resultTableView->setDataSource(nullptr);
        m_resultTableView->setDelegate(nullptr);
    }
}

void LXMapLocationViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    m_resultTableView = std::make_shared<UITableView>(view()->bounds(), UITableViewStylePlain);
    m_resultTableView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                           UIViewAutoresizingFlexibleHeight);
    m_resultTableView->setDataSource(this);
    m_resultTableView->setDelegate(this);
    m_resultTableView->setSeparatorInset({0, 0, 0, 0});
    view()->addSubview(m_resultTableView);
    if (m_mode == 0) {
        m_resultTableView->reloadData();
    }
}

void LXMapLocationViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    navigationItem().setLeftBarButtonItem(
        toolBarItem(LXBarButtonSystemTypeClose,
                    whileAlive<LXMapLocationViewController>(*this, [](auto& s) { s.close(); })));
    // A device that cannot tell its idiom counts as a phone.
    if (UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiom::Pad) {
        navigationItem().setHidesBackButton(true);
    }
}

CGSize LXMapLocationViewController::preferredContentSize() const {
    // Example: 5 bookmarks give 44 × 5 + 44 = 264; 3 give 176; 0 give 44, which is raised to 176.
    const auto rows = static_cast<double>(LXBookmarkManager::sharedManager().bookmarks().size());
    return {kWidth, std::max(kRowHeight * rows + kRowHeight, kMinimumHeight)};
}

void LXMapLocationViewController::close() {
    if (UIViewController* presenter = presentingViewController()) {
        presenter->dismissViewControllerAnimated(true);
    }
}

std::vector<std::string> LXMapLocationViewController::orderedBookmarkKeys() {
    std::vector<std::string> titles;
    for (const auto& [title, position] : LXBookmarkManager::sharedManager().bookmarks()) {
        titles.push_back(title);
    }
    // Case first, then the exact text: titles equal but for case keep one order.
    std::sort(titles.begin(), titles.end(), [](const std::string& a, const std::string& b) {
        // Example: "home", "Apple", "Home" sort to "Apple", "Home", "home", since "Home" comes
        // before "home" by bytes. The tie-break makes only identical titles equivalent, keeping
        // the comparison a strict weak order for std::sort.
        const int order = caseInsensitiveCompare(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    return titles;
}

long LXMapLocationViewController::numberOfRowsInSection(UITableView*, long) {
    return static_cast<long>(LXBookmarkManager::sharedManager().bookmarks().size());
}

std::shared_ptr<UITableViewCell> LXMapLocationViewController::cellForRowAtIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kCellIdentifier);
    // Styling happens only for a newly made cell; a reused cell keeps it. The highlighted text
    // colour equals the normal one, so a selected row's text does not change colour, and a 0.93
    // white view marks the selection instead.
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kCellIdentifier);
        UILabel& label = *cell->textLabel();
        label.setFont(appWideDefaultFontWithSize(kTitleFontSize));
        label.setHighlightedTextColor(label.textColor());
        auto selected = std::make_shared<UIView>(CGRectZero);
        selected->setBackgroundColor(UIColor::colorWithWhite(0.93));
        cell->setSelectedBackgroundView(selected);
    }
    const std::vector<std::string> titles = orderedBookmarkKeys();
    const auto row = static_cast<size_t>(indexPath.row);
    // Set on every call because a reused cell still shows its old title. A row past the current
    // titles, if the store shrank since the count, shows empty.
    cell->textLabel()->setText(row < titles.size() ? titles[row] : "");
    return cell;
}

void LXMapLocationViewController::willDisplayCell(UITableView*, UITableViewCell* cell, const NSIndexPath&) {
    // Zero insets and margins, with the superview's margins not inherited, let separators and text
    // run from the cell's left edge.
    cell->setSeparatorInset({0, 0, 0, 0});
    cell->setLayoutMargins({0, 0, 0, 0});
    cell->setPreservesSuperviewLayoutMargins(false);
}

void LXMapLocationViewController::didSelectRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    const std::vector<std::string> titles = orderedBookmarkKeys();
    const auto row = static_cast<size_t>(indexPath.row);
    auto delegate = m_delegate.lock();
    // Nothing happens when the delegate is gone or the row is past the titles.
    if (delegate && row < titles.size()) {
        delegate->showBookmarkWithTitle(titles[row]);
    }
}

bool LXMapLocationViewController::canEditRowAtIndexPath(UITableView*, const NSIndexPath&) {
    return true;
}

void LXMapLocationViewController::commitEditingStyle(UITableView* tableView,
                                                     UITableViewCellEditingStyle style,
                                                     const NSIndexPath& indexPath) {
    if (style != UITableViewCellEditingStyleDelete) {
        return;
    }
    const std::vector<std::string> titles = orderedBookmarkKeys();
    const auto row = static_cast<size_t>(indexPath.row);
    if (row < titles.size()) {
        LXBookmarkManager::sharedManager().removeBookmarkWithTitle(titles[row]);
    }
    // Reloads even when the row was out of range, so the table's rows match the store's count
    // again.
    tableView->reloadData();
}
