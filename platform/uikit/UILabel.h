#pragma once
// A read-only text view: one font, one colour, optional wrapping over
// several lines, truncation and shrinking to fit the width. Line breaking and
// measuring come from the deterministic font metrics (TextMetrics), so sizes
// are the same on every machine. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/TextMetrics.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

enum class NSTextAlignment { Left, Center, Right, Justified, Natural };

class UILabel : public UIView {
public:
    UILabel();
    explicit UILabel(const CGRect& frame);

    std::string className() const override { return "UILabel"; }
    std::string debugText() const override { return m_text; }

    const std::string& text() const { return m_text; }
    void setText(const std::string& text);
    const UIFont& font() const { return m_font; }
    void setFont(const UIFont& font);
    const UIColor& textColor() const { return m_textColor; }
    void setTextColor(const UIColor& color);
    std::optional<UIColor> highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(std::optional<UIColor> color);
    NSTextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(NSTextAlignment alignment);
    // 0 means as many lines as the text needs.
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    NSLineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(NSLineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSizeToFitWidth; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double factor);
    std::optional<UIColor> shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<UIColor> color);
    CGSize shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const CGSize& offset);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // The width at which multi-line text wraps for intrinsicContentSize (0: unconstrained).
    double preferredMaxLayoutWidth() const { return m_preferredMaxLayoutWidth; }
    void setPreferredMaxLayoutWidth(double width) { m_preferredMaxLayoutWidth = width; }

    // The colour the text is drawn in now: the highlighted colour while
    // highlighted (when set), the text colour at half its alpha when disabled.
    UIColor currentTextColor() const;

    // Single line: the text's width by one line's height; several lines: the
    // text wrapped at size.width (limited to numberOfLines). Rounded up.
    CGSize sizeThatFits(const CGSize& size) const override;
    CGSize intrinsicContentSize() const override;
    // The rectangle the text needs within `bounds` when limited to
    // `numberOfLines` (0: as many as the height holds), at bounds' origin.
    CGRect textRectForBounds(const CGRect& bounds, int numberOfLines) const;

    // What the label shows in its bounds now: the laid-out lines after
    // truncation, the font scale used (below 1 when shrunk to fit) and where
    // the text is drawn (centred vertically, placed by the alignment).
    struct DisplayedText {
        std::vector<std::string> lines;
        double fontScale = 1;
        bool truncated = false;
        CGRect textRect;
    };
    DisplayedText displayedLines() const;

private:
    // How many lines of `font` a height holds (at least one).
    static int linesFittingHeight(double height, const UIFont& font);
    void textDidChange();

    std::string m_text;
    UIFont m_font = UIFont::systemFontOfSize(17);
    UIColor m_textColor = UIColor::blackColor();
    std::optional<UIColor> m_highlightedTextColor;
    NSTextAlignment m_textAlignment = NSTextAlignment::Left;
    int m_numberOfLines = 1;
    NSLineBreakMode m_lineBreakMode = NSLineBreakMode::TruncatingTail;
    bool m_adjustsFontSizeToFitWidth = false;
    double m_minimumScaleFactor = 0;
    std::optional<UIColor> m_shadowColor;
    CGSize m_shadowOffset{0, -1};
    bool m_highlighted = false;
    bool m_enabled = true;
    double m_preferredMaxLayoutWidth = 0;
};
