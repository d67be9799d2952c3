/*
 * Shows and hides an activity spinner according to its animation state and style. Both
 * constructors start the view hidden and ignoring touches, since a new spinner is stopped and
 * hidesWhenStopped starts true. Start, stop and setHidesWhenStopped keep visibility in step with
 * m_animating, and styleSize is the one size table used for the initial frame, restyling and
 * fitting.
 */
#include "platform/uikit/UIActivityIndicatorView.h"

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(CGRect{CGPointZero, styleSize(style)}), m_style(style) {
    setUserInteractionEnabled(false);
    setHidden(true);
}

// m_style keeps its default White here, and the given frame is not resized to it.
UIActivityIndicatorView::UIActivityIndicatorView(const CGRect& frame) : UIView(frame) {
    setUserInteractionEnabled(false);
    setHidden(true);
}

CGSize UIActivityIndicatorView::styleSize(UIActivityIndicatorViewStyle style) {
    return style == UIActivityIndicatorViewStyle::WhiteLarge ? CGSize{37, 37} : CGSize{20, 20};
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
    if (m_style == style) {
        return;
    }
    m_style = style;
    CGRect b = bounds();
    b.size = styleSize(style);
    // Sets bounds, not frame, so the header's promised resize keeps the view's centre in place.
    setBounds(b);
    setNeedsDisplay();
}

UIColor UIActivityIndicatorView::color() const {
    if (m_color) {
        return *m_color;
    }
    return m_style == UIActivityIndicatorViewStyle::Gray ? UIColor::grayColor() : UIColor::whiteColor();
}

void UIActivityIndicatorView::setColor(std::optional<UIColor> color) {
    m_color = color;
    setNeedsDisplay();
}

void UIActivityIndicatorView::startAnimating() {
    m_animating = true;
    // With hidesWhenStopped off, visibility is left to the caller.
    if (m_hidesWhenStopped) {
        setHidden(false);
    }
}

void UIActivityIndicatorView::stopAnimating() {
    m_animating = false;
    if (m_hidesWhenStopped) {
        setHidden(true);
    }
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    m_hidesWhenStopped = hides;
    // While animating the view stays shown; the new setting takes effect at the next
    // stopAnimating.
    if (!m_animating) {
        setHidden(hides);
    }
}

CGSize UIActivityIndicatorView::sizeThatFits(const CGSize& /*size*/) const {
    return styleSize(m_style);
}
