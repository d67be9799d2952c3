#pragma once
// A view that blurs what lies behind it. Content goes into contentView,
// which always fills the effect view. Main thread only.

#include <memory>
#include <optional>

#include "platform/uikit/UIView.h"

enum class UIBlurEffectStyle { ExtraLight = 0, Light = 1, Dark = 2 };

// The effect an effect view applies (a value: effects are immutable).
struct UIBlurEffect {
    UIBlurEffectStyle style = UIBlurEffectStyle::Light;

    static UIBlurEffect effectWithStyle(UIBlurEffectStyle style) { return {style}; }
    bool operator==(const UIBlurEffect&) const = default;
};

class UIVisualEffectView : public UIView {
public:
    explicit UIVisualEffectView(std::optional<UIBlurEffect> effect);

    std::string className() const override { return "UIVisualEffectView"; }

    std::optional<UIBlurEffect> effect() const { return m_effect; }
    void setEffect(std::optional<UIBlurEffect> effect);
    UIView* contentView() const { return m_contentView.get(); }

    void layoutSubviews() override;

protected:
    void boundsSizeDidChange(const CGSize& oldSize) override;

private:
    std::optional<UIBlurEffect> m_effect;
    std::shared_ptr<UIView> m_contentView;
};
