#pragma once
// The bar at the top of a navigation controller: a stack of navigation
// items, the top one shown as a title (or title view) between its left and
// right items, with a back button when there is an item below it and no
// left item takes its place. Main thread only.
//
// Layout: the back button at x = kBackButtonX, left items from x =
// itemMargin() (16 on phones, 20 on a 3x phone and on pads, as on a device)
// inwards, right items from the right edge inwards (the first is the
// rightmost), kItemSpacing apart, each centred vertically at its own size;
// an item's view lines up by its alignment rectangle (its frame less its
// alignmentRectInsets), so its frame may reach past the margin by them;
// the title is centred in the bar, pushed inwards and shortened when it
// would overlap the items. Custom views are used as they are; other items
// get a button (UIBarButtonItem::viewForBar).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/UIBarPositioning.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UITraitCollection.h"
#include "platform/uikit/UIView.h"

class UIButton;
class UIImage;
class UILabel;
class UINavigationItem;

enum class UIBarStyle { Default = 0, Black = 1, BlackTranslucent = 2 };

enum class UIBarMetrics { Default = 0, Compact = 1, DefaultPrompt = 101, CompactPrompt = 102 };

// The title's look; unset members keep the bar's defaults.
struct UIBarTitleTextAttributes {
    std::optional<UIColor> color;
    std::optional<UIFont> font;
    std::optional<UIColor> shadowColor;
    UIOffset shadowOffset;
};

class UINavigationBar : public UIView {
public:
    UINavigationBar();
    explicit UINavigationBar(const CGRect& frame);
    ~UINavigationBar() override;

    std::string className() const override { return "UINavigationBar"; }

    // --- Items ---
    const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool animated = false);
    void pushNavigationItem(std::shared_ptr<UINavigationItem> item, bool animated = false);
    std::shared_ptr<UINavigationItem> popNavigationItemAnimated(bool animated = false);
    UINavigationItem* topItem() const;
    UINavigationItem* backItem() const;
    // What the back button does; without one it pops the top item.
    void setBackAction(std::function<void()> action) { m_backAction = std::move(action); }

    // --- Look ---
    UIBarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(UIBarStyle style);
    std::optional<UIColor> barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<UIColor> color) { m_barTintColor = color; }
    bool isTranslucent() const { return m_translucent; }
    // Content extends under a translucent bar, so the superview lays out again.
    void setTranslucent(bool translucent);
    void setBackgroundImage(std::shared_ptr<UIImage> image, UIBarMetrics metrics);
    std::shared_ptr<UIImage> backgroundImageForBarMetrics(UIBarMetrics metrics) const;
    std::shared_ptr<UIImage> shadowImage() const { return m_shadowImage; }
    void setShadowImage(std::shared_ptr<UIImage> image) { m_shadowImage = std::move(image); }
    const UIBarTitleTextAttributes& titleTextAttributes() const { return m_titleAttributes; }
    void setTitleTextAttributes(const UIBarTitleTextAttributes& attributes);

    // --- The views the bar made ---
    UILabel* titleLabel() const { return m_titleLabel.get(); }
    UIButton* backButton() const { return m_backButton.get(); }

    // --- Position ---
    // TopAttached when the bar's top edge meets the top of the screen (at or
    // above the bottom of the status bar) and the view holding it reaches the
    // top of the window, as a navigation controller's bar on a full screen:
    // what it draws may then reach up behind the status bar. Top when it
    // sits lower (in a sheet, a popover, a panel); Any out of a window.
    UIBarPosition barPosition() const;

    // --- Layout ---
    CGSize sizeThatFits(const CGSize& size) const override;
    void layoutSubviews() override;
    // 32 on a phone with a compact height, else 44.
    static double heightForTraits(const UITraitCollection& traits);
    static double itemMargin();
    static constexpr double kBackButtonX = 8;
    static constexpr double kHeight = 44;
    static constexpr double kCompactHeight = 32;
    static constexpr double kItemSpacing = 8;
    static constexpr double kTitleFontSize = 17;

private:
    void backTapped();
    void refreshTitleLabel(const UINavigationItem& item);
    void refreshBackButton(const UINavigationItem& below);

    std::vector<std::shared_ptr<UINavigationItem>> m_items;
    std::function<void()> m_backAction;
    UIBarStyle m_barStyle = UIBarStyle::Default;
    std::optional<UIColor> m_barTintColor;
    bool m_translucent = true;
    std::map<UIBarMetrics, std::shared_ptr<UIImage>> m_backgroundImages;
    std::shared_ptr<UIImage> m_shadowImage;
    UIBarTitleTextAttributes m_titleAttributes;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UIButton> m_backButton;
    // The views the last layout placed, so the next can take away those no longer shown.
    std::vector<std::shared_ptr<UIView>> m_placed;
};
