/*
 * Draws and measures a label's text. Each setter stores its value and asks for a redraw. Those
 * that change how much room the text needs also ask the superview to lay out again. Sizing,
 * textRectForBounds and displayedLines all lay text out through TextMetrics::layoutText, with
 * linesFittingHeight turning a height into a budget of lines. displayedLines also shrinks the font
 * to fit, then places the block by alignment and centres it vertically.
 */
#include "platform/uikit/UILabel.h"

#include <algorithm>
#include <cmath>
#include <limits>

UILabel::UILabel() {
    // Both constructors turn off touch handling, so touches on a label go to the views behind it.
    setUserInteractionEnabled(false);
}

UILabel::UILabel(const CGRect& frame) : UIView(frame) {
    setUserInteractionEnabled(false);
}

void UILabel::textDidChange() {
    setNeedsDisplay();
    // A superview that sizes itself around the label lays out again.
    if (auto* parent = superview()) {
        parent->setNeedsLayout();
    }
}

void UILabel::setText(const std::string& text) {
    // Equal text, or an equal font below, returns early with no redraw or relayout.
    if (m_text == text) {
        return;
    }
    m_text = text;
    textDidChange();
}

void UILabel::setFont(const UIFont& font) {
    if (m_font == font) {
        return;
    }
    m_font = font;
    textDidChange();
}

void UILabel::setTextColor(const UIColor& color) {
    m_textColor = color;
    setNeedsDisplay();
}

void UILabel::setHighlightedTextColor(std::optional<UIColor> color) {
    m_highlightedTextColor = color;
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
    m_textAlignment = alignment;
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(int lines) {
    // A negative count is stored as 0, which means no limit on lines.
    m_numberOfLines = std::max(0, lines);
    textDidChange();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode) {
    m_lineBreakMode = mode;
    textDidChange();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts) {
    m_adjustsFontSizeToFitWidth = adjusts;
    setNeedsDisplay();
}

void UILabel::setMinimumScaleFactor(double factor) {
    // NaN or infinity become 0, which turns shrinking off, because displayedLines only shrinks
    // with a factor above 0. Finite values are clamped to 0–1.
    m_minimumScaleFactor = std::isfinite(factor) ? std::clamp(factor, 0.0, 1.0) : 0.0;
    setNeedsDisplay();
}

void UILabel::setShadowColor(std::optional<UIColor> color) {
    m_shadowColor = color;
    setNeedsDisplay();
}

void UILabel::setShadowOffset(const CGSize& offset) {
    m_shadowOffset = offset;
    setNeedsDisplay();
}

void UILabel::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    setNeedsDisplay();
}

void UILabel::setEnabled(bool enabled) {
    m_enabled = enabled;
    setNeedsDisplay();
}

UIColor UILabel::currentTextColor() const {
    // The highlighted colour wins even when the label is disabled. When disabled, an alpha of 1.0
    // becomes 0.5.
    if (m_highlighted && m_highlightedTextColor) {
        return *m_highlightedTextColor;
    }
    if (!m_enabled) {
        return m_textColor.colorWithAlphaComponent(m_textColor.alpha * 0.5);
    }
    return m_textColor;
}

int UILabel::linesFittingHeight(double height, const UIFont& font) {
    // A line height that is zero, negative or NaN, or an infinite height, gives 0.
    // textRectForBounds then uses numberOfLines alone, and displayedLines lays out one line. The
    // 1e-6 absorbs rounding: a height of 40.6 with a line height of 20.3 gives 2 lines, not 1.
    double lineHeight = font.lineHeight();
    if (!(lineHeight > 0) || !std::isfinite(height)) {
        return 0;
    }
    // A label sized to fit n lines is ceil(n x line height) tall: it holds n lines.
    return std::max(1, static_cast<int>(std::floor(height / lineHeight + 1e-6)));
}

CGSize UILabel::sizeThatFits(const CGSize& size) const {
    // Empty text measures zero at any offered size.
    if (m_text.empty()) {
        return CGSizeZero;
    }
    if (m_numberOfLines == 1) {
        // One line is as wide as its text, whatever width is offered.
        TextLayout layout = TextMetrics::layoutText(m_text, m_font, 0, 1, m_lineBreakMode);
        return TextMetrics::ceilSize({layout.size.width, m_font.lineHeight()});
    }
    // A width of zero or less is passed as 0, the same value the single-line branch uses.
    double width = size.width > 0 ? size.width : 0;
    TextLayout layout = TextMetrics::layoutText(m_text, m_font, width, m_numberOfLines, m_lineBreakMode);
    return TextMetrics::ceilSize(layout.size);
}

CGSize UILabel::intrinsicContentSize() const {
    // Multi-line text wraps at the preferred width with unlimited height. Otherwise the size comes
    // from a zero offer.
    if (m_numberOfLines != 1 && m_preferredMaxLayoutWidth > 0) {
        return sizeThatFits({m_preferredMaxLayoutWidth, std::numeric_limits<double>::infinity()});
    }
    return sizeThatFits(CGSizeZero);
}

CGRect UILabel::textRectForBounds(const CGRect& bounds, int numberOfLines) const {
    if (m_text.empty()) {
        return {bounds.origin, {0, 0}};
    }
    // The smaller of the two limits applies. For example, a height of 50 at a line height of 20
    // holds 2 lines, so numberOfLines 3 gives 2.
    int lines = linesFittingHeight(bounds.size.height, m_font);
    if (numberOfLines > 0) {
        lines = lines > 0 ? std::min(lines, numberOfLines) : numberOfLines;
    }
    TextLayout layout = TextMetrics::layoutText(m_text, m_font, bounds.size.width, lines, m_lineBreakMode);
    CGSize size = TextMetrics::ceilSize(layout.size);
    // The width is capped at the bounds width, and a negative bounds width caps it at 0.
    size.width = std::min(size.width, std::max(0.0, bounds.size.width));
    return {bounds.origin, size};
}

UILabel::DisplayedText UILabel::displayedLines() const {
    DisplayedText shown;
    CGRect b = bounds();
    if (m_text.empty()) {
        // Empty text yields a zero-size rectangle at the vertical middle of the bounds.
        shown.textRect = {{b.origin.x, b.origin.y + b.size.height / 2}, {0, 0}};
        return shown;
    }
    // Shrinking needs both the flag and a factor above 0. One line fits the width; several lines
    // fit the whole bounds.
    if (m_adjustsFontSizeToFitWidth && m_minimumScaleFactor > 0) {
        shown.fontScale =
            m_numberOfLines == 1
                ? TextMetrics::fittingFontScale(m_text, m_font, b.size.width, m_minimumScaleFactor)
                : TextMetrics::fittingFontScaleInSize(m_text, m_font, b.size, m_numberOfLines,
                                                      m_minimumScaleFactor);
    }
    // For example, a 17-point font at scale 0.75 becomes 12.75 points. The line budget below is
    // measured with this smaller font.
    UIFont font = shown.fontScale < 1 ? m_font.fontWithSize(m_font.pointSize() * shown.fontScale) : m_font;

    // Lines beyond what the height holds are cut, the last shown one truncated.
    int lines = linesFittingHeight(b.size.height, font);
    if (m_numberOfLines > 0) {
        lines = std::min(lines, m_numberOfLines);
    }
    TextLayout layout =
        TextMetrics::layoutText(m_text, font, b.size.width, std::max(lines, 1), m_lineBreakMode);
    shown.truncated = layout.truncated;
    for (auto& line : layout.lines) {
        shown.lines.push_back(line.text);
    }

    // Capping the width keeps the alignment offsets from going negative. For example, 60-wide text
    // in 100-wide bounds moves right by 20 when centred and by 40 when right-aligned.
    CGSize size{std::min(layout.size.width, b.size.width), layout.size.height};
    double x = b.origin.x;
    switch (m_textAlignment) {
        case NSTextAlignment::Center:
            x += (b.size.width - size.width) / 2;
            break;
        case NSTextAlignment::Right:
            x += b.size.width - size.width;
            break;
        case NSTextAlignment::Justified:
            // Justified lines fill the width except the last; the block does.
            if (layout.lines.size() > 1) {
                size.width = b.size.width;
            }
            break;
        case NSTextAlignment::Left:
        case NSTextAlignment::Natural:
            break;
    }
    // For example, text 20 tall in bounds 44 tall starts 12 below the top. Text taller than the
    // bounds starts above the top.
    shown.textRect = {{x, b.origin.y + (b.size.height - size.height) / 2}, size};
    return shown;
}
