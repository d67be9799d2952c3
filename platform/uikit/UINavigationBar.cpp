#include "platform/uikit/UINavigationBar.h"

#include <algorithm>

#include "platform/device/DeviceProfile.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

UINavigationBar::UINavigationBar()
    : UINavigationBar(CGRect{{0, 0}, {UIScreen::mainScreen().bounds().size.width, kHeight}}) {}

UINavigationBar::UINavigationBar(const CGRect& frame) : UIView(frame) {}

UINavigationBar::~UINavigationBar() {
    if (m_backButton) {
        m_backButton->removeTarget(this, UIControlEventAllEvents);
    }
}

// --- Items ---

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool) {
    std::erase(items, nullptr);
    for (auto& old : m_items) {
        if (std::find(items.begin(), items.end(), old) == items.end()) {
            old->setNavigationBar(nullptr);
        }
    }
    m_items = std::move(items);
    for (auto& item : m_items) {
        item->setNavigationBar(this);
    }
    setNeedsLayout();
}

void UINavigationBar::pushNavigationItem(std::shared_ptr<UINavigationItem> item, bool animated) {
    if (!item) {
        return;
    }
    auto items = m_items;
    items.push_back(std::move(item));
    setItems(std::move(items), animated);
}

std::shared_ptr<UINavigationItem> UINavigationBar::popNavigationItemAnimated(bool animated) {
    if (m_items.empty()) {
        return nullptr;
    }
    auto items = m_items;
    auto popped = items.back();
    items.pop_back();
    setItems(std::move(items), animated);
    return popped;
}

UINavigationItem* UINavigationBar::topItem() const {
    return m_items.empty() ? nullptr : m_items.back().get();
}

UINavigationItem* UINavigationBar::backItem() const {
    return m_items.size() < 2 ? nullptr : m_items[m_items.size() - 2].get();
}

void UINavigationBar::backTapped() {
    if (m_backAction) {
        m_backAction();
    } else {
        popNavigationItemAnimated(true);
    }
}

// --- Look ---

void UINavigationBar::setBarStyle(UIBarStyle style) {
    m_barStyle = style;
    setNeedsLayout();
}

void UINavigationBar::setTranslucent(bool translucent) {
    if (translucent == m_translucent) {
        return;
    }
    m_translucent = translucent;
    if (UIView* owner = superview()) {
        owner->setNeedsLayout();
    }
}

void UINavigationBar::setBackgroundImage(std::shared_ptr<UIImage> image, UIBarMetrics metrics) {
    if (image) {
        m_backgroundImages[metrics] = std::move(image);
    } else {
        m_backgroundImages.erase(metrics);
    }
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UINavigationBar::backgroundImageForBarMetrics(UIBarMetrics metrics) const {
    auto it = m_backgroundImages.find(metrics);
    return it == m_backgroundImages.end() ? nullptr : it->second;
}

void UINavigationBar::setTitleTextAttributes(const UIBarTitleTextAttributes& attributes) {
    m_titleAttributes = attributes;
    setNeedsLayout();
}

// --- Position ---

UIBarPosition UINavigationBar::barPosition() const {
    const UIWindow* win = window();
    if (!win) {
        return UIBarPosition::Any;
    }
    // A bar a little way down a sheet or popover may still be level with the
    // status bar's bottom; what holds it then starts below the screen's top.
    const CGRect bar = CGRectStandardize(convertRectToView(bounds(), nullptr));
    const UIView* holder = superview();
    const double holderTop =
        holder ? CGRectStandardize(holder->convertRectToView(holder->bounds(), nullptr)).origin.y : 0;
    return bar.origin.y <= win->statusBarHeight() && holderTop <= 0 ? UIBarPosition::TopAttached
                                                                    : UIBarPosition::Top;
}

// --- Layout ---

double UINavigationBar::heightForTraits(const UITraitCollection& traits) {
    bool phone = traits.userInterfaceIdiom != UIUserInterfaceIdiom::Pad;
    return phone && traits.verticalSizeClass == UIUserInterfaceSizeClass::Compact ? kCompactHeight : kHeight;
}

double UINavigationBar::itemMargin() {
    const DeviceProfile& device = DeviceProfile::current();
    return device.idiom == DeviceIdiom::Pad || device.scale > 2 ? 20 : 16;
}

CGSize UINavigationBar::sizeThatFits(const CGSize& size) const {
    UIWindow* win = window();
    UITraitCollection traits =
        win ? win->traitCollection()
            : UITraitCollection::forDevice(DeviceProfile::current(), UIScreen::mainScreen().bounds().size);
    return {size.width, heightForTraits(traits)};
}

void UINavigationBar::refreshTitleLabel(const UINavigationItem& item) {
    if (!m_titleLabel) {
        m_titleLabel = std::make_shared<UILabel>();
        m_titleLabel->setTextAlignment(NSTextAlignment::Center);
    }
    UIColor defaultColor = m_barStyle == UIBarStyle::Default ? UIColor::blackColor() : UIColor::whiteColor();
    m_titleLabel->setFont(m_titleAttributes.font.value_or(UIFont::boldSystemFontOfSize(kTitleFontSize)));
    m_titleLabel->setTextColor(m_titleAttributes.color.value_or(defaultColor));
    m_titleLabel->setShadowColor(m_titleAttributes.shadowColor);
    m_titleLabel->setShadowOffset(
        {m_titleAttributes.shadowOffset.horizontal, m_titleAttributes.shadowOffset.vertical});
    m_titleLabel->setText(item.title());
    m_titleLabel->sizeToFit();
}

void UINavigationBar::refreshBackButton(const UINavigationItem& below) {
    if (!m_backButton) {
        m_backButton = UIButton::buttonWithType(UIButtonType::System);
        m_backButton->titleLabel()->setFont(UIFont::systemFontOfSize(kTitleFontSize));
        m_backButton->addTarget(
            this, [this](UIControl&, const UIEvent*) { backTapped(); }, UIControlEventTouchUpInside);
    }
    std::string title = below.backBarButtonItem() ? below.backBarButtonItem()->title() : below.title();
    m_backButton->setTitle(title.empty() ? "Back" : title, UIControlStateNormal);
    m_backButton->sizeToFit();
}

void UINavigationBar::layoutSubviews() {
    const CGSize size = bounds().size;
    const double margin = itemMargin();
    std::vector<std::shared_ptr<UIView>> placed;
    // Items line up by their alignment rectangles: `x` is where that
    // rectangle starts, and it is centred vertically.
    auto place = [&](const std::shared_ptr<UIView>& view, double x) {
        const CGSize own = view->frame().size;
        const UIEdgeInsets insets = view->alignmentRectInsets();
        const double alignedHeight = own.height - insets.top - insets.bottom;
        view->setFrame({{x - insets.left, (size.height - alignedHeight) / 2 - insets.top}, own});
        if (view->superview() != this) {
            addSubview(view);
        }
        placed.push_back(view);
    };
    auto alignedWidth = [](const UIView& view) {
        const UIEdgeInsets insets = view.alignmentRectInsets();
        return view.frame().size.width - insets.left - insets.right;
    };

    double leftEdge = margin;
    double rightEdge = size.width - margin;
    if (UINavigationItem* top = topItem()) {
        const auto& left = top->leftBarButtonItems();
        UINavigationItem* below = backItem();
        if (below && !top->hidesBackButton() && (left.empty() || top->leftItemsSupplementBackButton())) {
            refreshBackButton(*below);
            place(m_backButton, kBackButtonX);
            leftEdge = kBackButtonX + m_backButton->frame().size.width + kItemSpacing;
        }
        for (const auto& item : left) {
            item->setBar(this);
            if (auto view = item->viewForBar()) {
                place(view, leftEdge);
                leftEdge += alignedWidth(*view) + kItemSpacing;
            } else if (item->isFixedSpace()) {
                leftEdge += item->width();
            }
        }
        for (const auto& item : top->rightBarButtonItems()) {
            item->setBar(this);
            if (auto view = item->viewForBar()) {
                const double width = alignedWidth(*view);
                place(view, rightEdge - width);
                rightEdge -= width + kItemSpacing;
            } else if (item->isFixedSpace()) {
                rightEdge -= item->width();
            }
        }

        std::shared_ptr<UIView> title = top->titleView();
        if (!title && !top->title().empty()) {
            refreshTitleLabel(*top);
            title = m_titleLabel;
        }
        if (title) {
            CGSize own = title->frame().size;
            double x = (size.width - own.width) / 2;
            x = std::max(x, leftEdge);
            if (x + own.width > rightEdge) {
                x = std::max(leftEdge, rightEdge - own.width);
                own.width = std::max(0.0, std::min(own.width, rightEdge - x));
            }
            title->setFrame({{x, (size.height - own.height) / 2}, own});
            if (title->superview() != this) {
                addSubview(title);
            }
            placed.push_back(title);
        }
    }

    for (auto& old : m_placed) {
        if (old->superview() == this && std::find(placed.begin(), placed.end(), old) == placed.end()) {
            old->removeFromSuperview();
        }
    }
    m_placed = std::move(placed);
}
