#pragma once
// The spinner: a fixed-size view per style that is either animating or
// stopped, and by default hidden while stopped. Main thread only.

#include <optional>

#include "platform/uikit/UIView.h"

enum class UIActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class UIActivityIndicatorView : public UIView {
public:
    explicit UIActivityIndicatorView(
        UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::White);
    // A frame of another size is kept; the spinner draws at its style's size in the middle.
    explicit UIActivityIndicatorView(const CGRect& frame);

    std::string className() const override { return "UIActivityIndicatorView"; }

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return m_style; }
    // Also resizes the view to the style's size around its centre.
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
    // The spinner's colour: the one set, else the style's (white or grey).
    UIColor color() const;
    void setColor(std::optional<UIColor> color);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    // WhiteLarge 37 x 37, White and Gray 20 x 20, whatever size is offered.
    CGSize sizeThatFits(const CGSize& size) const override;
    CGSize intrinsicContentSize() const override { return styleSize(m_style); }
    static CGSize styleSize(UIActivityIndicatorViewStyle style);

private:
    UIActivityIndicatorViewStyle m_style = UIActivityIndicatorViewStyle::White;
    std::optional<UIColor> m_color;
    bool m_animating = false;
    bool m_hidesWhenStopped = true;
};
