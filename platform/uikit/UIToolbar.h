#pragma once
// A bar of items along the bottom of a screen. Items are laid out left to
// right from itemMargin() (8 on phones, 16 on pads) at each side, adjacent
// non-space items kItemSpacing apart; fixed spaces take their width and
// flexible spaces share what is left equally (none when nothing is left).
// Each item view keeps its own size and is centred vertically. Main thread
// only.

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/uikit/UIBarPositioning.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UITraitCollection.h"
#include "platform/uikit/UIView.h"

class UIBarButtonItem;
class UIImage;

class UIToolbar : public UIView {
public:
    UIToolbar();
    explicit UIToolbar(const CGRect& frame);

    std::string className() const override { return "UIToolbar"; }

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);

    UIBarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(UIBarStyle style) { m_barStyle = style; }
    std::optional<UIColor> barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<UIColor> color) { m_barTintColor = color; }
    bool isTranslucent() const { return m_translucent; }
    // Content extends under a translucent toolbar, so the superview lays out again.
    void setTranslucent(bool translucent);
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIBarPosition position, UIBarMetrics metrics);
    std::shared_ptr<UIImage> backgroundImage(UIBarPosition position, UIBarMetrics metrics) const;

    CGSize sizeThatFits(const CGSize& size) const override;
    void layoutSubviews() override;
    // 32 on a phone with a compact height, else 44.
    static double heightForTraits(const UITraitCollection& traits);
    static double itemMargin();
    static constexpr double kItemSpacing = 8;

private:
    std::vector<std::shared_ptr<UIBarButtonItem>> m_items;
    UIBarStyle m_barStyle = UIBarStyle::Default;
    std::optional<UIColor> m_barTintColor;
    bool m_translucent = true;
    std::map<std::pair<UIBarPosition, UIBarMetrics>, std::shared_ptr<UIImage>> m_backgroundImages;
    std::vector<std::shared_ptr<UIView>> m_placed;
};
