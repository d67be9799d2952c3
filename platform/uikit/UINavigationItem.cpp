/*
 * Setters for a navigation item's title, title view, bar button items and back-button options.
 * Each stores the value and then calls itemDidChange, which marks the bar held in m_bar as needing
 * layout. The setters for the title, title view, item lists and hidesBackButton return early on an
 * unchanged value, so no layout is asked for; the back item and supplement setters always mark the
 * bar. The animated flags are accepted but not read here. The bar is held weakly, so once it is
 * destroyed, changes simply reach no bar.
 */
#include "platform/uikit/UINavigationItem.h"

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIView.h"

void UINavigationItem::setTitle(const std::string& title) {
    if (title == m_title) {
        return;
    }
    m_title = title;
    itemDidChange();
}

void UINavigationItem::setTitleView(std::shared_ptr<UIView> view) {
    if (view == m_titleView) {
        return;
    }
    // The old title view is removed only while it is still a subview of this item's bar; a view
    // the caller has since put elsewhere stays where it is.
    if (auto bar = m_bar.lock(); bar && m_titleView && m_titleView->superview() == bar.get()) {
        m_titleView->removeFromSuperview();
    }
    m_titleView = std::move(view);
    itemDidChange();
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::leftBarButtonItem() const {
    return m_leftItems.empty() ? nullptr : m_leftItems.front();
}

// A null item becomes an empty list, which clears every left item, not just the first.
void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated) {
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    if (item) {
        items.push_back(std::move(item));
    }
    setLeftBarButtonItems(std::move(items), animated);
}

void UINavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    // Nulls are dropped before comparing, so {a, nullptr} equals a stored {a} and causes no
    // layout; the comparison is by pointer, element by element and in order.
    std::erase(items, nullptr);
    if (items == m_leftItems) {
        return;
    }
    m_leftItems = std::move(items);
    itemDidChange();
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::rightBarButtonItem() const {
    return m_rightItems.empty() ? nullptr : m_rightItems.front();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated) {
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    if (item) {
        items.push_back(std::move(item));
    }
    setRightBarButtonItems(std::move(items), animated);
}

void UINavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    std::erase(items, nullptr);
    if (items == m_rightItems) {
        return;
    }
    m_rightItems = std::move(items);
    itemDidChange();
}

void UINavigationItem::setHidesBackButton(bool hides, bool) {
    if (hides == m_hidesBackButton) {
        return;
    }
    m_hidesBackButton = hides;
    itemDidChange();
}

void UINavigationItem::setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item) {
    m_backItem = std::move(item);
    itemDidChange();
}

void UINavigationItem::setLeftItemsSupplementBackButton(bool on) {
    m_leftItemsSupplementBackButton = on;
    itemDidChange();
}

void UINavigationItem::setNavigationBar(UIView* bar) {
    // A null bar clears the link; otherwise the reference is weak, so the item never keeps its bar
    // alive.
    m_bar = bar ? bar->weak_from_this() : std::weak_ptr<UIView>();
}

void UINavigationItem::itemDidChange() {
    if (auto bar = m_bar.lock()) {
        bar->setNeedsLayout();
    }
}
