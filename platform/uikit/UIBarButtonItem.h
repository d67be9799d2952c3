#pragma once
// Items of navigation bars and toolbars: a title or image with a
// target-action, a custom view, or a system item (Done, Cancel, flexible and
// fixed spaces...). A bar shows an item's custom view as it is; for other
// items it makes a button on first use (viewForBar) and keeps it in step
// with the item. Owned through std::shared_ptr; subclasses (the app's own
// items) override the virtual setters. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIColor.h"

class UIButton;
class UIImage;
class UIView;

enum class UIBarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };

enum class UIBarButtonSystemItem {
    Done = 0,
    Cancel,
    Edit,
    Save,
    Add,
    FlexibleSpace,
    FixedSpace,
    Compose,
    Reply,
    Action,
    Organize,
    Bookmarks,
    Search,
    Refresh,
    Stop,
    Camera,
    Trash,
    Play,
    Pause,
    Rewind,
    FastForward,
    Undo,
    Redo,
    PageCurl,
};

class UIBarButtonItem {
public:
    using Action = std::function<void(UIBarButtonItem&)>;

    UIBarButtonItem();
    UIBarButtonItem(const std::string& title, UIBarButtonItemStyle style, Action action);
    UIBarButtonItem(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style, Action action);
    explicit UIBarButtonItem(std::shared_ptr<UIView> customView);
    UIBarButtonItem(UIBarButtonSystemItem systemItem, Action action);
    virtual ~UIBarButtonItem();
    UIBarButtonItem(const UIBarButtonItem&) = delete;
    UIBarButtonItem& operator=(const UIBarButtonItem&) = delete;

    virtual std::string className() const { return "UIBarButtonItem"; }

    const std::string& title() const { return m_title; }
    virtual void setTitle(const std::string& title);
    std::shared_ptr<UIImage> image() const { return m_image; }
    virtual void setImage(std::shared_ptr<UIImage> image);
    UIBarButtonItemStyle style() const { return m_style; }
    void setStyle(UIBarButtonItemStyle style);
    const Action& action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }
    std::shared_ptr<UIView> customView() const { return m_customView; }
    virtual void setCustomView(std::shared_ptr<UIView> view);
    // Fixed spaces and made buttons take this width when it is above 0.
    double width() const { return m_width; }
    void setWidth(double width);
    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    std::optional<UIColor> tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<UIColor> color);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    std::optional<UIBarButtonSystemItem> systemItem() const { return m_systemItem; }
    bool isFlexibleSpace() const { return m_systemItem == UIBarButtonSystemItem::FlexibleSpace; }
    bool isFixedSpace() const { return m_systemItem == UIBarButtonSystemItem::FixedSpace; }
    bool isSpace() const { return isFlexibleSpace() || isFixedSpace(); }

    // --- Used by bars ---
    // The custom view, else the item's button (made now if needed); null for spaces.
    std::shared_ptr<UIView> viewForBar();
    // What the bar shows for the item, or null when no bar has shown it yet.
    UIView* itemView() const;
    // The bar showing the item: changes to the item lay it out again.
    void setBar(UIView* bar);
    // What a tap on the item's button does: runs the action when enabled.
    void sendAction();

    // The title a system item's button shows ("Done", "Cancel", "+"...; empty for spaces).
    static std::string systemItemTitle(UIBarButtonSystemItem item);
    static constexpr double kTitleFontSize = 17;

private:
    void itemDidChange();
    void refreshButton();

    std::string m_title;
    std::shared_ptr<UIImage> m_image;
    UIBarButtonItemStyle m_style = UIBarButtonItemStyle::Plain;
    Action m_action;
    std::shared_ptr<UIView> m_customView;
    double m_width = 0;
    bool m_enabled = true;
    std::optional<UIColor> m_tintColor;
    int m_tag = 0;
    std::optional<UIBarButtonSystemItem> m_systemItem;
    std::shared_ptr<UIButton> m_button;
    std::weak_ptr<UIView> m_bar;
};
