#pragma once
// Buttons: per-state title, colours, image and background image (falling
// back to the normal state's), a title label and an image view laid out as a
// centred group inside the content rectangle, with UIKit's edge insets.
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class UIImage;

enum class UIButtonType { Custom, System, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

class UIButton : public UIControl {
public:
    UIButton();
    explicit UIButton(const CGRect& frame);
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);

    std::string className() const override { return "UIButton"; }
    // The current title.
    std::string debugText() const override;

    UIButtonType buttonType() const { return m_type; }

    // --- Per-state content; an unset state shows the normal state's ---
    void setTitle(const std::optional<std::string>& title, uint32_t state);
    void setTitleColor(std::optional<UIColor> color, uint32_t state);
    void setTitleShadowColor(std::optional<UIColor> color, uint32_t state);
    void setImage(std::shared_ptr<UIImage> image, uint32_t state);
    void setBackgroundImage(std::shared_ptr<UIImage> image, uint32_t state);
    std::optional<std::string> titleForState(uint32_t state) const;
    std::optional<UIColor> titleColorForState(uint32_t state) const;
    std::optional<UIColor> titleShadowColorForState(uint32_t state) const;
    std::shared_ptr<UIImage> imageForState(uint32_t state) const;
    std::shared_ptr<UIImage> backgroundImageForState(uint32_t state) const;

    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    UIColor currentTitleColor() const;
    std::optional<UIColor> currentTitleShadowColor() const { return titleShadowColorForState(state()); }
    std::shared_ptr<UIImage> currentImage() const { return imageForState(state()); }
    std::shared_ptr<UIImage> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // The subviews; the title label and image view exist from the start.
    UILabel* titleLabel() const { return m_titleLabel.get(); }
    UIImageView* imageView() const { return m_imageView.get(); }
    // The view showing the background image (behind the others).
    UIImageView* backgroundImageView() const { return m_backgroundView.get(); }

    UIEdgeInsets contentEdgeInsets() const { return m_contentEdgeInsets; }
    void setContentEdgeInsets(const UIEdgeInsets& insets);
    UIEdgeInsets titleEdgeInsets() const { return m_titleEdgeInsets; }
    void setTitleEdgeInsets(const UIEdgeInsets& insets);
    UIEdgeInsets imageEdgeInsets() const { return m_imageEdgeInsets; }
    void setImageEdgeInsets(const UIEdgeInsets& insets);

    bool showsTouchWhenHighlighted() const { return m_showsTouchWhenHighlighted; }
    void setShowsTouchWhenHighlighted(bool shows) { m_showsTouchWhenHighlighted = shows; }
    bool adjustsImageWhenHighlighted() const { return m_adjustsImageWhenHighlighted; }
    void setAdjustsImageWhenHighlighted(bool adjusts);
    bool adjustsImageWhenDisabled() const { return m_adjustsImageWhenDisabled; }
    void setAdjustsImageWhenDisabled(bool adjusts);
    bool reversesTitleShadowWhenHighlighted() const { return m_reversesTitleShadowWhenHighlighted; }
    void setReversesTitleShadowWhenHighlighted(bool reverses);

    // --- Geometry (UIKit's) ---
    CGRect contentRectForBounds(const CGRect& bounds) const;
    CGRect titleRectForContentRect(const CGRect& contentRect) const;
    CGRect imageRectForContentRect(const CGRect& contentRect) const;
    CGRect backgroundRectForBounds(const CGRect& bounds) const { return bounds; }
    // Image width + title width (+ content insets) by the taller of the two;
    // title and image insets do not count, as in UIKit.
    CGSize sizeThatFits(const CGSize& size) const override;
    CGSize intrinsicContentSize() const override;
    void layoutSubviews() override;

    void tintColorDidChange() override;
    // A tinted title may take a new ancestor's tint.
    void didMoveToSuperview() override;

    // Whether the painter darkens the image: highlighted (or disabled) with
    // adjustsImageWhen... on and no image of that state's own.
    bool drawsAdjustedImage() const;

protected:
    void stateDidChange() override;

private:
    // A value per state; a state without its own shows the normal state's,
    // as UIKit does (Selected|Highlighted does not fall back to Selected).
    template <typename T>
    struct PerState {
        std::map<uint32_t, T> values;

        void set(uint32_t state, std::optional<T> value) {
            if (value) {
                values[state] = std::move(*value);
            } else {
                values.erase(state);
            }
        }
        bool has(uint32_t state) const { return values.count(state) > 0; }
        std::optional<T> lookup(uint32_t state) const {
            auto it = values.find(state);
            if (it == values.end()) {
                it = values.find(UIControlStateNormal);
            }
            return it == values.end() ? std::nullopt : std::optional<T>(it->second);
        }
    };

    struct ContentRects {
        CGRect image;
        CGRect title;
    };

    void setUp();
    // Puts the current state's title, colours and images into the subviews.
    void refreshContent();
    // Adds a subview that now has something to show, removes one that has not.
    void showSubview(const std::shared_ptr<UIView>& view, bool show);
    // Image and title placed as a centred group (by the content alignment),
    // each then moved by its own edge insets.
    ContentRects contentRects(const CGRect& contentRect) const;
    // The title's natural size at most `maxWidth` wide (infinity: any): one
    // line as wide as its text, or wrapped lines when the label takes several.
    CGSize titleSize(double maxWidth) const;
    CGSize currentImageSize() const;

    UIButtonType m_type = UIButtonType::Custom;
    PerState<std::string> m_titles;
    PerState<UIColor> m_titleColors;
    PerState<UIColor> m_titleShadowColors;
    PerState<std::shared_ptr<UIImage>> m_images;
    PerState<std::shared_ptr<UIImage>> m_backgroundImages;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UIImageView> m_backgroundView;
    UIEdgeInsets m_contentEdgeInsets;
    UIEdgeInsets m_titleEdgeInsets;
    UIEdgeInsets m_imageEdgeInsets;
    bool m_showsTouchWhenHighlighted = false;
    bool m_adjustsImageWhenHighlighted = true;
    bool m_adjustsImageWhenDisabled = true;
    bool m_reversesTitleShadowWhenHighlighted = false;
    // Whether the title label's shadow offset is turned round for the highlight now.
    bool m_shadowReversed = false;
};
