#pragma once
// What a navigation bar shows for one controller: a title (or title view),
// left and right bar button items, and how the back button looks. Changes
// ask the bar showing the item to lay out again (marking it only, so a
// change made during layout cannot loop). Owned through std::shared_ptr by
// its controller and by the bar. Main thread only.

#include <memory>
#include <string>
#include <vector>

class UIBarButtonItem;
class UIView;

class UINavigationItem {
public:
    UINavigationItem() = default;
    explicit UINavigationItem(std::string title) : m_title(std::move(title)) {}
    UINavigationItem(const UINavigationItem&) = delete;
    UINavigationItem& operator=(const UINavigationItem&) = delete;

    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);
    // Shown centred in place of the title when set.
    std::shared_ptr<UIView> titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<UIView> view);

    // The first of the left (right) items, or null.
    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
    // Left items go from the left edge inwards; right items from the right edge inwards (the first is
    // rightmost).
    const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const { return m_leftItems; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const { return m_rightItems; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);

    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides, bool animated = false);
    // The item whose title the back button shows while this item is below the top one.
    std::shared_ptr<UIBarButtonItem> backBarButtonItem() const { return m_backItem; }
    void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
    // Left items beside the back button instead of in its place.
    bool leftItemsSupplementBackButton() const { return m_leftItemsSupplementBackButton; }
    void setLeftItemsSupplementBackButton(bool on);

    // The bar showing this item (set by the bar).
    void setNavigationBar(UIView* bar);

private:
    void itemDidChange();

    std::string m_title;
    std::shared_ptr<UIView> m_titleView;
    std::vector<std::shared_ptr<UIBarButtonItem>> m_leftItems;
    std::vector<std::shared_ptr<UIBarButtonItem>> m_rightItems;
    bool m_hidesBackButton = false;
    std::shared_ptr<UIBarButtonItem> m_backItem;
    bool m_leftItemsSupplementBackButton = false;
    std::weak_ptr<UIView> m_bar;
};
