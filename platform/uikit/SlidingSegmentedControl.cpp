#include "platform/uikit/SlidingSegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/TextMetrics.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr double kDefaultFontSize = 15;
constexpr double kCornerRadius = 4;
// Moving the finger this far turns a touch on the thumb into a drag.
constexpr double kDragThreshold = 4;

std::shared_ptr<UILabel> titleLabel(const std::string& text) {
    auto label = std::make_shared<UILabel>(CGRectZero);
    label->setText(text);
    label->setTextAlignment(NSTextAlignment::Center);
    label->setUserInteractionEnabled(false);
    return label;
}

}  // namespace

// --- The thumb ---

SlidingSegmentedControlThumb::SlidingSegmentedControlThumb() : m_label(titleLabel("")) {
    setUserInteractionEnabled(false);
    setBackgroundColor(UIColor::colorWithWhite(0.35));
    layer().cornerRadius = kCornerRadius;
    layer().shadowColor = UIColor::blackColor();
    layer().shadowOpacity = 0.5;
    layer().shadowOffset = {0, 0};
    layer().shadowRadius = 1;
    m_label->setTextColor(UIColor::whiteColor());
    m_label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(m_label);
    applyTextShadow();
}

std::string SlidingSegmentedControlThumb::debugText() const {
    return m_label->text();
}

void SlidingSegmentedControlThumb::setTintColor(const UIColor& color) {
    setBackgroundColor(color);
}

void SlidingSegmentedControlThumb::setTextColor(const UIColor& color) {
    m_label->setTextColor(color);
}

void SlidingSegmentedControlThumb::setTextShadowColor(std::optional<UIColor> color) {
    m_textShadowColor = color;
    applyTextShadow();
}

void SlidingSegmentedControlThumb::setTextShadowOffset(CGSize offset) {
    m_textShadowOffset = offset;
    applyTextShadow();
}

void SlidingSegmentedControlThumb::setShadowColor(const UIColor& color) {
    layer().shadowColor = color;
}

void SlidingSegmentedControlThumb::setShadowOpacity(double opacity) {
    layer().shadowOpacity = std::clamp(opacity, 0.0, 1.0);
}

void SlidingSegmentedControlThumb::applyTextShadow() {
    m_label->setShadowColor(m_textShadowColor);
    m_label->setShadowOffset(m_textShadowOffset);
}

// --- The control ---

SlidingSegmentedControl::SlidingSegmentedControl(std::vector<std::string> sectionTitles)
    : m_titles(std::move(sectionTitles)),
      m_thumb(std::make_shared<SlidingSegmentedControlThumb>()),
      m_font(UIFont::boldSystemFontOfSize(kDefaultFontSize)) {
    setBackgroundColor(UIColor::colorWithWhite(0.9));
    layer().cornerRadius = kCornerRadius;
    for (const auto& title : m_titles) {
        m_labels.push_back(titleLabel(title));
        addSubview(m_labels.back());
    }
    addSubview(m_thumb);
    setTextColor(UIColor::colorWithWhite(0.4));
    applyTitleLooks();
    setFrame({CGPointZero, sizeThatFits(CGSizeZero)});
    placeThumb(false);
}

std::string SlidingSegmentedControl::debugText() const {
    std::string text;
    for (size_t i = 0; i < m_titles.size(); ++i) {
        text += (i > 0 ? "|" : "") + (i == m_selectedIndex ? "[" + m_titles[i] + "]" : m_titles[i]);
    }
    return text;
}

void SlidingSegmentedControl::setFont(const UIFont& font) {
    m_font = font;
    applyTitleLooks();
    setNeedsLayout();
}

void SlidingSegmentedControl::setTextColor(const UIColor& color) {
    for (auto& label : m_labels) {
        label->setTextColor(color);
    }
}

void SlidingSegmentedControl::setTextShadowColor(std::optional<UIColor> color) {
    m_textShadowColor = color;
    applyTitleLooks();
}

void SlidingSegmentedControl::applyTitleLooks() {
    for (auto& label : m_labels) {
        label->setFont(m_font);
        label->setShadowColor(m_textShadowColor);
    }
    m_thumb->label().setFont(m_font);
}

CGRect SlidingSegmentedControl::rectForSection(size_t index) const {
    if (index >= m_titles.size()) {
        return CGRectZero;
    }
    const CGRect b = bounds();
    const double share = b.size.width / static_cast<double>(m_titles.size());
    return {{b.origin.x + share * static_cast<double>(index), b.origin.y}, {share, b.size.height}};
}

size_t SlidingSegmentedControl::sectionAtPoint(const CGPoint& point) const {
    if (m_titles.empty()) {
        return 0;
    }
    const CGRect b = bounds();
    const double share = b.size.width / static_cast<double>(m_titles.size());
    if (!(share > 0) || !std::isfinite(point.x)) {
        return 0;
    }
    const double index = std::floor((point.x - b.origin.x) / share);
    return static_cast<size_t>(std::clamp(index, 0.0, static_cast<double>(m_titles.size() - 1)));
}

CGSize SlidingSegmentedControl::sizeThatFits(const CGSize& /*size*/) const {
    double widest = 0;
    for (const auto& title : m_titles) {
        widest = std::max(widest, TextMetrics::widthOfText(title, m_font));
    }
    const double section = TextMetrics::ceilPoints(widest) + 2 * kSectionPadding;
    return {section * static_cast<double>(m_titles.size()), kHeight};
}

CGRect SlidingSegmentedControl::thumbFrameForSection(size_t index) const {
    return CGRectInset(rectForSection(index), kThumbInset, kThumbInset);
}

void SlidingSegmentedControl::layoutSubviews() {
    UIControl::layoutSubviews();
    for (size_t i = 0; i < m_labels.size(); ++i) {
        m_labels[i]->setFrame(rectForSection(i));
    }
    if (!m_draggingThumb) {
        m_thumb->setFrame(thumbFrameForSection(m_selectedIndex));
    }
}

void SlidingSegmentedControl::placeThumb(bool animated) {
    m_thumb->label().setText(m_selectedIndex < m_titles.size() ? m_titles[m_selectedIndex] : "");
    const CGRect target = thumbFrameForSection(m_selectedIndex);
    if (animated) {
        std::weak_ptr<UIView> weak = m_thumb;
        UIView::animateWithDuration(kThumbAnimationDuration, [weak, target] {
            if (auto thumb = weak.lock()) {
                thumb->setFrame(target);
            }
        });
    } else {
        m_thumb->setFrame(target);
    }
}

void SlidingSegmentedControl::moveThumbToIndex(size_t index, bool animated) {
    if (index >= m_titles.size()) {
        return;
    }
    m_selectedIndex = index;
    placeThumb(animated);
}

void SlidingSegmentedControl::choose(size_t index, const UIEvent* event) {
    const bool changed = index != m_selectedIndex;
    moveThumbToIndex(index, true);
    if (!changed) {
        return;
    }
    // The handler may release the control; keep it for the event that follows.
    auto keep = weak_from_this().lock();
    if (m_changeHandler) {
        auto handler = m_changeHandler;
        handler(index);
    }
    sendActionsForControlEvents(UIControlEventValueChanged, event);
}

void SlidingSegmentedControl::simulateSelectSection(size_t index) {
    if (index >= m_titles.size()) {
        return;
    }
    m_touchedSection = index;
    simulateTap();
}

bool SlidingSegmentedControl::beginTrackingWithTouch(const UITouch& touch, const UIEvent* event) {
    const CGPoint at = touch.locationInView(this);
    m_touchedSection = sectionAtPoint(at);
    m_draggingThumb = false;
    m_dragStartX = at.x;
    m_thumbStartX = m_thumb->frame().origin.x;
    UIControl::beginTrackingWithTouch(touch, event);
    return true;
}

bool SlidingSegmentedControl::continueTrackingWithTouch(const UITouch& touch, const UIEvent* event) {
    const CGPoint at = touch.locationInView(this);
    const bool startedOnThumb = m_touchedSection == m_selectedIndex;
    if (startedOnThumb && (m_draggingThumb || std::abs(at.x - m_dragStartX) >= kDragThreshold)) {
        m_draggingThumb = true;
        CGRect frame = m_thumb->frame();
        const CGRect b = bounds();
        frame.origin.x = std::clamp(m_thumbStartX + at.x - m_dragStartX, b.origin.x + kThumbInset,
                                    CGRectGetMaxX(b) - kThumbInset - frame.size.width);
        m_thumb->setFrame(frame);
    }
    return UIControl::continueTrackingWithTouch(touch, event);
}

void SlidingSegmentedControl::endTrackingWithTouch(const UITouch* touch, const UIEvent* event) {
    UIControl::endTrackingWithTouch(touch, event);
    if (!m_draggingThumb) {
        // A tap chooses the section under the finger as it lifts.
        if (touch) {
            m_touchedSection = sectionAtPoint(touch->locationInView(this));
        }
        return;
    }
    // A drag lets go wherever the finger is: the thumb snaps to the section under its middle.
    m_draggingThumb = false;
    m_touchedSection.reset();
    const CGRect frame = m_thumb->frame();
    choose(sectionAtPoint({CGRectGetMidX(frame), CGRectGetMidY(frame)}), event);
}

void SlidingSegmentedControl::cancelTrackingWithEvent(const UIEvent* event) {
    UIControl::cancelTrackingWithEvent(event);
    m_touchedSection.reset();
    if (m_draggingThumb) {
        m_draggingThumb = false;
        placeThumb(true);
    }
}

void SlidingSegmentedControl::tapCompleted(const UIEvent* event) {
    std::optional<size_t> section = m_touchedSection;
    m_touchedSection.reset();
    if (section && !m_draggingThumb) {
        choose(*section, event);
    }
}
