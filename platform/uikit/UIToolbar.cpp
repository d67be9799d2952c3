#include "platform/uikit/UIToolbar.h"

#include <algorithm>

#include "platform/device/DeviceProfile.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

UIToolbar::UIToolbar()
    : UIToolbar(CGRect{{0, 0}, {UIScreen::mainScreen().bounds().size.width, UINavigationBar::kHeight}}) {}

UIToolbar::UIToolbar(const CGRect& frame) : UIView(frame) {}

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    std::erase(items, nullptr);
    m_items = std::move(items);
    setNeedsLayout();
}

void UIToolbar::setTranslucent(bool translucent) {
    if (translucent == m_translucent) {
        return;
    }
    m_translucent = translucent;
    if (UIView* owner = superview()) {
        owner->setNeedsLayout();
    }
}

void UIToolbar::setBackgroundImage(std::shared_ptr<UIImage> image, UIBarPosition position,
                                   UIBarMetrics metrics) {
    if (image) {
        m_backgroundImages[{position, metrics}] = std::move(image);
    } else {
        m_backgroundImages.erase({position, metrics});
    }
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UIToolbar::backgroundImage(UIBarPosition position, UIBarMetrics metrics) const {
    auto it = m_backgroundImages.find({position, metrics});
    return it == m_backgroundImages.end() ? nullptr : it->second;
}

double UIToolbar::heightForTraits(const UITraitCollection& traits) {
    return UINavigationBar::heightForTraits(traits);
}

CGSize UIToolbar::sizeThatFits(const CGSize& size) const {
    UIWindow* win = window();
    UITraitCollection traits =
        win ? win->traitCollection()
            : UITraitCollection::forDevice(DeviceProfile::current(), UIScreen::mainScreen().bounds().size);
    return {size.width, heightForTraits(traits)};
}

void UIToolbar::layoutSubviews() {
    const CGSize size = bounds().size;
    struct Slot {
        std::shared_ptr<UIView> view;  // null for spaces
        double width;
        bool flexible;
    };
    std::vector<Slot> slots;
    double used = 0;
    int flexibleCount = 0;
    bool previousWasView = false;
    for (const auto& item : m_items) {
        item->setBar(this);
        if (item->isFlexibleSpace()) {
            slots.push_back({nullptr, 0, true});
            ++flexibleCount;
            previousWasView = false;
            continue;
        }
        std::shared_ptr<UIView> view = item->viewForBar();
        double width = view ? view->frame().size.width : item->width();
        if (view && previousWasView) {
            used += kItemSpacing;
            slots.push_back({nullptr, kItemSpacing, false});
        }
        slots.push_back({view, width, false});
        used += width;
        previousWasView = view != nullptr;
    }
    double leftover = std::max(0.0, size.width - 2 * itemMargin() - used);
    double flexibleWidth = flexibleCount ? leftover / flexibleCount : 0;

    std::vector<std::shared_ptr<UIView>> placed;
    double x = itemMargin();
    for (const Slot& slot : slots) {
        if (slot.flexible) {
            x += flexibleWidth;
            continue;
        }
        if (slot.view) {
            CGSize own = slot.view->frame().size;
            slot.view->setFrame({{x, (size.height - own.height) / 2}, own});
            if (slot.view->superview() != this) {
                addSubview(slot.view);
            }
            placed.push_back(slot.view);
        }
        x += slot.width;
    }
    for (auto& old : m_placed) {
        if (old->superview() == this && std::find(placed.begin(), placed.end(), old) == placed.end()) {
            old->removeFromSuperview();
        }
    }
    m_placed = std::move(placed);
}

double UIToolbar::itemMargin() {
    return DeviceProfile::current().idiom == DeviceIdiom::Pad ? 16 : 8;
}
