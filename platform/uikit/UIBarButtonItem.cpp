#include "platform/uikit/UIBarButtonItem.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

UIBarButtonItem::UIBarButtonItem() = default;

UIBarButtonItem::UIBarButtonItem(const std::string& title, UIBarButtonItemStyle style, Action action)
    : m_title(title), m_style(style), m_action(std::move(action)) {}

UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style, Action action)
    : m_image(std::move(image)), m_style(style), m_action(std::move(action)) {}

UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIView> customView) : m_customView(std::move(customView)) {}

UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem systemItem, Action action)
    : m_title(systemItemTitle(systemItem)),
      m_style(systemItem == UIBarButtonSystemItem::Done ? UIBarButtonItemStyle::Done
                                                        : UIBarButtonItemStyle::Plain),
      m_action(std::move(action)),
      m_systemItem(systemItem) {}

UIBarButtonItem::~UIBarButtonItem() {
    if (m_button) {
        // The button may live on in a bar for a moment; its tap must not reach this item.
        m_button->removeTarget(this, UIControlEventAllEvents);
    }
}

std::string UIBarButtonItem::systemItemTitle(UIBarButtonSystemItem item) {
    using S = UIBarButtonSystemItem;
    switch (item) {
        case S::Done:
            return "Done";
        case S::Cancel:
            return "Cancel";
        case S::Edit:
            return "Edit";
        case S::Save:
            return "Save";
        case S::Add:
            return "+";
        case S::FlexibleSpace:
        case S::FixedSpace:
            return "";
        case S::Compose:
            return "Compose";
        case S::Reply:
            return "Reply";
        case S::Action:
            return "Action";
        case S::Organize:
            return "Organize";
        case S::Bookmarks:
            return "Bookmarks";
        case S::Search:
            return "Search";
        case S::Refresh:
            return "Refresh";
        case S::Stop:
            return "Stop";
        case S::Camera:
            return "Camera";
        case S::Trash:
            return "Trash";
        case S::Play:
            return "Play";
        case S::Pause:
            return "Pause";
        case S::Rewind:
            return "Rewind";
        case S::FastForward:
            return "Fast Forward";
        case S::Undo:
            return "Undo";
        case S::Redo:
            return "Redo";
        case S::PageCurl:
            return "Page Curl";
    }
    return "";
}

void UIBarButtonItem::setTitle(const std::string& title) {
    m_title = title;
    itemDidChange();
}

void UIBarButtonItem::setImage(std::shared_ptr<UIImage> image) {
    m_image = std::move(image);
    itemDidChange();
}

void UIBarButtonItem::setStyle(UIBarButtonItemStyle style) {
    m_style = style;
    itemDidChange();
}

void UIBarButtonItem::setCustomView(std::shared_ptr<UIView> view) {
    if (view == m_customView) {
        return;
    }
    // The bar only removes views it placed itself, so the old one leaves here.
    if (auto bar = m_bar.lock(); bar && m_customView && m_customView->superview() == bar.get()) {
        m_customView->removeFromSuperview();
    }
    m_customView = std::move(view);
    itemDidChange();
}

void UIBarButtonItem::setWidth(double width) {
    m_width = width;
    itemDidChange();
}

void UIBarButtonItem::setEnabled(bool enabled) {
    m_enabled = enabled;
    itemDidChange();
}

void UIBarButtonItem::setTintColor(std::optional<UIColor> color) {
    m_tintColor = color;
    itemDidChange();
}

void UIBarButtonItem::itemDidChange() {
    if (m_button) {
        refreshButton();
    }
    if (auto bar = m_bar.lock()) {
        bar->setNeedsLayout();
    }
}

std::shared_ptr<UIView> UIBarButtonItem::viewForBar() {
    if (m_customView) {
        return m_customView;
    }
    if (isSpace()) {
        return nullptr;
    }
    if (!m_button) {
        m_button = UIButton::buttonWithType(UIButtonType::System);
        m_button->addTarget(
            this, [this](UIControl&, const UIEvent*) { sendAction(); }, UIControlEventTouchUpInside);
        refreshButton();
    }
    return m_button;
}

UIView* UIBarButtonItem::itemView() const {
    if (m_customView) {
        return m_customView.get();
    }
    return m_button.get();
}

void UIBarButtonItem::setBar(UIView* bar) {
    m_bar = bar ? bar->weak_from_this() : std::weak_ptr<UIView>();
}

void UIBarButtonItem::sendAction() {
    if (m_enabled && m_action) {
        m_action(*this);
    }
}

void UIBarButtonItem::refreshButton() {
    m_button->setTitle(m_image && m_title.empty() ? std::nullopt : std::optional<std::string>(m_title),
                       UIControlStateNormal);
    m_button->setImage(m_image, UIControlStateNormal);
    m_button->titleLabel()->setFont(m_style == UIBarButtonItemStyle::Done
                                        ? UIFont::boldSystemFontOfSize(kTitleFontSize)
                                        : UIFont::systemFontOfSize(kTitleFontSize));
    m_button->setTintColor(m_tintColor);
    m_button->setEnabled(m_enabled);
    CGSize size = m_button->sizeThatFits({0, 0});
    if (m_width > 0) {
        size.width = m_width;
    }
    CGRect frame = m_button->frame();
    m_button->setFrame({frame.origin, size});
}
