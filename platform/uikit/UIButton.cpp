#include "platform/uikit/UIButton.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/device/DeviceProfile.h"
#include "platform/uikit/UIImage.h"

namespace {

constexpr double kTitleFontSize = 15;
constexpr double kGlyphButtonSize = 22;

// The round glyph of the info, detail and add buttons, as a template image
// so it takes the tint colour.
std::shared_ptr<UIImage> glyphImage(UIButtonType type) {
    auto image = UIImage::imageWithSize({kGlyphButtonSize, kGlyphButtonSize}, DeviceProfile::current().scale,
                                        [type](cairo_t* cr) {
                                            const double c = kGlyphButtonSize / 2;
                                            cairo_set_source_rgba(cr, 0, 0, 0, 1);
                                            cairo_set_line_width(cr, 1);
                                            cairo_arc(cr, c, c, c - 1, 0, 2 * M_PI);
                                            cairo_stroke(cr);
                                            if (type == UIButtonType::ContactAdd) {
                                                cairo_move_to(cr, c, 6);
                                                cairo_line_to(cr, c, kGlyphButtonSize - 6);
                                                cairo_move_to(cr, 6, c);
                                                cairo_line_to(cr, kGlyphButtonSize - 6, c);
                                            } else {
                                                cairo_move_to(cr, c, 9);
                                                cairo_line_to(cr, c, 16);
                                                cairo_move_to(cr, c, 6);
                                                cairo_line_to(cr, c, 7);
                                            }
                                            cairo_stroke(cr);
                                        });
    return image ? image->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate) : nullptr;
}

std::optional<std::shared_ptr<UIImage>> present(std::shared_ptr<UIImage> image) {
    if (!image) {
        return std::nullopt;
    }
    return image;
}

}  // namespace

UIButton::UIButton() {
    setUp();
}

UIButton::UIButton(const CGRect& frame) : UIControl(frame) {
    setUp();
}

void UIButton::setUp() {
    m_titleLabel = std::make_shared<UILabel>();
    m_titleLabel->setFont(UIFont::systemFontOfSize(kTitleFontSize));
    m_titleLabel->setLineBreakMode(NSLineBreakMode::TruncatingMiddle);
    m_imageView = std::make_shared<UIImageView>();
    m_imageView->setContentMode(UIViewContentMode::Center);
    m_backgroundView = std::make_shared<UIImageView>();
    refreshContent();
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
    auto button = std::make_shared<UIButton>();
    button->m_type = type;
    switch (type) {
        case UIButtonType::Custom:
        case UIButtonType::System:
            break;
        case UIButtonType::DetailDisclosure:
        case UIButtonType::InfoLight:
        case UIButtonType::InfoDark:
        case UIButtonType::ContactAdd:
            button->setImage(glyphImage(type), UIControlStateNormal);
            button->setFrame({CGPointZero, {kGlyphButtonSize, kGlyphButtonSize}});
            break;
    }
    button->refreshContent();
    return button;
}

std::string UIButton::debugText() const {
    return currentTitle().value_or("");
}

// --- Per-state content ---

void UIButton::setTitle(const std::optional<std::string>& title, uint32_t state) {
    m_titles.set(state, title);
    refreshContent();
}

void UIButton::setTitleColor(std::optional<UIColor> color, uint32_t state) {
    m_titleColors.set(state, color);
    refreshContent();
}

void UIButton::setTitleShadowColor(std::optional<UIColor> color, uint32_t state) {
    m_titleShadowColors.set(state, color);
    refreshContent();
}

void UIButton::setImage(std::shared_ptr<UIImage> image, uint32_t state) {
    m_images.set(state, present(std::move(image)));
    refreshContent();
}

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, uint32_t state) {
    m_backgroundImages.set(state, present(std::move(image)));
    refreshContent();
}

std::optional<std::string> UIButton::titleForState(uint32_t state) const {
    return m_titles.lookup(state);
}

std::optional<UIColor> UIButton::titleColorForState(uint32_t state) const {
    if (auto color = m_titleColors.lookup(state)) {
        return color;
    }
    if (m_type == UIButtonType::Custom) {
        return UIColor::whiteColor();
    }
    // Other types draw in the tint colour, faded while pressed, grey when disabled.
    if (state & UIControlStateDisabled) {
        return UIColor::colorWithWhite(0.56);
    }
    UIColor tint = tintColor();
    if (state & UIControlStateHighlighted) {
        return tint.colorWithAlphaComponent(tint.alpha * 0.2);
    }
    return tint;
}

std::optional<UIColor> UIButton::titleShadowColorForState(uint32_t state) const {
    return m_titleShadowColors.lookup(state);
}

std::shared_ptr<UIImage> UIButton::imageForState(uint32_t state) const {
    return m_images.lookup(state).value_or(nullptr);
}

std::shared_ptr<UIImage> UIButton::backgroundImageForState(uint32_t state) const {
    return m_backgroundImages.lookup(state).value_or(nullptr);
}

UIColor UIButton::currentTitleColor() const {
    return titleColorForState(state()).value_or(UIColor::whiteColor());
}

bool UIButton::drawsAdjustedImage() const {
    uint32_t s = state();
    if ((s & UIControlStateHighlighted) && m_adjustsImageWhenHighlighted && !m_images.has(s)) {
        return true;
    }
    return (s & UIControlStateDisabled) && m_adjustsImageWhenDisabled && !m_images.has(s);
}

// --- Subviews ---

void UIButton::showSubview(const std::shared_ptr<UIView>& view, bool show) {
    if (!show) {
        if (view->superview() == this) {
            view->removeFromSuperview();
        }
        return;
    }
    if (view->superview() == this) {
        return;
    }
    // Back to front: background, image, title.
    size_t index = 0;
    for (const auto* below : {m_backgroundView.get(), m_imageView.get()}) {
        if (below == view.get()) {
            break;
        }
        if (below->superview() == this) {
            ++index;
        }
    }
    insertSubview(view, index);
}

void UIButton::refreshContent() {
    const uint32_t s = state();
    auto title = currentTitle();
    m_titleLabel->setText(title.value_or(""));
    m_titleLabel->setTextColor(currentTitleColor());
    m_titleLabel->setShadowColor(titleShadowColorForState(s));
    bool reverse = m_reversesTitleShadowWhenHighlighted && (s & UIControlStateHighlighted);
    if (reverse != m_shadowReversed) {
        CGSize offset = m_titleLabel->shadowOffset();
        m_titleLabel->setShadowOffset({-offset.width, -offset.height});
        m_shadowReversed = reverse;
    }
    m_imageView->setImage(currentImage());
    m_backgroundView->setImage(currentBackgroundImage());

    showSubview(m_backgroundView, m_backgroundView->image() != nullptr);
    showSubview(m_imageView, m_imageView->image() != nullptr);
    showSubview(m_titleLabel, title.has_value() && !title->empty());
    setNeedsLayout();
    setNeedsDisplay();
}

void UIButton::stateDidChange() {
    refreshContent();
}

void UIButton::tintColorDidChange() {
    refreshContent();
}

void UIButton::didMoveToSuperview() {
    if (m_type != UIButtonType::Custom) {
        refreshContent();
    }
}

// --- Insets and flags ---

void UIButton::setContentEdgeInsets(const UIEdgeInsets& insets) {
    m_contentEdgeInsets = insets;
    setNeedsLayout();
}

void UIButton::setTitleEdgeInsets(const UIEdgeInsets& insets) {
    m_titleEdgeInsets = insets;
    setNeedsLayout();
}

void UIButton::setImageEdgeInsets(const UIEdgeInsets& insets) {
    m_imageEdgeInsets = insets;
    setNeedsLayout();
}

void UIButton::setAdjustsImageWhenHighlighted(bool adjusts) {
    m_adjustsImageWhenHighlighted = adjusts;
    setNeedsDisplay();
}

void UIButton::setAdjustsImageWhenDisabled(bool adjusts) {
    m_adjustsImageWhenDisabled = adjusts;
    setNeedsDisplay();
}

void UIButton::setReversesTitleShadowWhenHighlighted(bool reverses) {
    m_reversesTitleShadowWhenHighlighted = reverses;
    refreshContent();
}

// --- Geometry ---

CGSize UIButton::currentImageSize() const {
    auto image = currentImage();
    return image ? image->size() : CGSizeZero;
}

CGSize UIButton::titleSize(double maxWidth) const {
    if (m_titleLabel->text().empty()) {
        return CGSizeZero;
    }
    CGSize size = m_titleLabel->sizeThatFits({maxWidth, 0});
    // A single line is cut (truncated) to the room there is.
    size.width = std::min(size.width, std::max(0.0, maxWidth));
    return size;
}

CGRect UIButton::contentRectForBounds(const CGRect& bounds) const {
    return UIEdgeInsetsInsetRect(bounds, m_contentEdgeInsets);
}

UIButton::ContentRects UIButton::contentRects(const CGRect& content) const {
    const UIEdgeInsets& ii = m_imageEdgeInsets;
    const UIEdgeInsets& ti = m_titleEdgeInsets;
    CGSize image = currentImageSize();
    image.width = std::clamp(image.width, 0.0, std::max(0.0, content.size.width));
    image.height = std::clamp(image.height, 0.0, std::max(0.0, content.size.height));
    CGSize title = titleSize(std::max(0.0, content.size.width - image.width - ti.left - ti.right));
    title.height = std::min(title.height, std::max(0.0, content.size.height - ti.top - ti.bottom));

    // The group goes where the alignment says; image first, title after it.
    double groupWidth = image.width + title.width;
    double x = content.origin.x;
    switch (contentHorizontalAlignment()) {
        case UIControlContentHorizontalAlignment::Center:
            x += (content.size.width - groupWidth) / 2;
            break;
        case UIControlContentHorizontalAlignment::Right:
            x += content.size.width - groupWidth;
            break;
        case UIControlContentHorizontalAlignment::Left:
            break;
        case UIControlContentHorizontalAlignment::Fill:
            title.width = std::max(title.width, content.size.width - image.width - ti.left - ti.right);
            break;
    }
    ContentRects rects{{{x, 0}, image}, {{x + image.width, 0}, title}};

    auto placeVertically = [&](CGRect& r) {
        switch (contentVerticalAlignment()) {
            case UIControlContentVerticalAlignment::Center:
                r.origin.y = content.origin.y + (content.size.height - r.size.height) / 2;
                break;
            case UIControlContentVerticalAlignment::Top:
                r.origin.y = content.origin.y;
                break;
            case UIControlContentVerticalAlignment::Bottom:
                r.origin.y = content.origin.y + content.size.height - r.size.height;
                break;
            case UIControlContentVerticalAlignment::Fill:
                r.origin.y = content.origin.y;
                r.size.height = content.size.height;
                break;
        }
    };
    placeVertically(rects.image);
    placeVertically(rects.title);

    // Each inset moves its element the way the alignment reads it: a centred
    // element moves by half the difference of opposite insets, an edge-aligned
    // one by the inset on its edge.
    auto applyInsets = [&](CGRect& r, const UIEdgeInsets& in, bool isTitle) {
        switch (contentHorizontalAlignment()) {
            case UIControlContentHorizontalAlignment::Center:
                r.origin.x += (in.left - in.right) / 2;
                break;
            case UIControlContentHorizontalAlignment::Left:
                r.origin.x += in.left;
                break;
            case UIControlContentHorizontalAlignment::Right:
                r.origin.x -= in.right;
                break;
            case UIControlContentHorizontalAlignment::Fill:
                r.origin.x += in.left;
                if (!isTitle) {
                    r.size.width = std::max(0.0, r.size.width - in.left - in.right);
                }
                break;
        }
        switch (contentVerticalAlignment()) {
            case UIControlContentVerticalAlignment::Center:
                r.origin.y += (in.top - in.bottom) / 2;
                break;
            case UIControlContentVerticalAlignment::Top:
                r.origin.y += in.top;
                break;
            case UIControlContentVerticalAlignment::Bottom:
                r.origin.y -= in.bottom;
                break;
            case UIControlContentVerticalAlignment::Fill:
                r.origin.y += in.top;
                r.size.height = std::max(0.0, r.size.height - in.top - in.bottom);
                break;
        }
    };
    applyInsets(rects.image, ii, false);
    applyInsets(rects.title, ti, true);
    return rects;
}

CGRect UIButton::titleRectForContentRect(const CGRect& contentRect) const {
    return contentRects(contentRect).title;
}

CGRect UIButton::imageRectForContentRect(const CGRect& contentRect) const {
    return contentRects(contentRect).image;
}

CGSize UIButton::sizeThatFits(const CGSize& /*size*/) const {
    CGSize image = currentImageSize();
    CGSize title = titleSize(std::numeric_limits<double>::infinity());
    CGSize fit{image.width + title.width + m_contentEdgeInsets.left + m_contentEdgeInsets.right,
               std::max(image.height, title.height) + m_contentEdgeInsets.top + m_contentEdgeInsets.bottom};
    if (auto background = currentBackgroundImage()) {
        fit.width = std::max(fit.width, background->size().width);
        fit.height = std::max(fit.height, background->size().height);
    }
    return TextMetrics::ceilSize(fit);
}

CGSize UIButton::intrinsicContentSize() const {
    return sizeThatFits(CGSizeZero);
}

void UIButton::layoutSubviews() {
    CGRect b = bounds();
    m_backgroundView->setFrame(backgroundRectForBounds(b));
    ContentRects rects = contentRects(contentRectForBounds(b));
    m_imageView->setFrame(rects.image);
    m_titleLabel->setFrame(rects.title);
}
