#pragma once
// A styled-text view with a maximum line count that truncates at the tail
// with a styled truncation text. Like a label it shows only the lines its
// height holds (at least one), the last of them truncated. Main thread only.

#include <optional>

#include "platform/styledtext/StyledTextContentView.h"

class StyledTextLabel : public StyledTextContentView {
public:
    explicit StyledTextLabel(const CGRect& frame = {});
    std::string className() const override { return "StyledTextLabel"; }

    void setNumberOfLines(int lines);
    int numberOfLines() const { return m_numberOfLines; }
    void setLineBreakMode(NSLineBreakMode mode);
    NSLineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    // Shown at the end of the last line when the text doesn't fit ("…" in
    // the last character's style when none). The head and middle modes
    // truncate at the tail too; the wrapping and clipping modes just stop.
    void setTruncationString(std::optional<StyledText> truncation);

protected:
    StyledTextLayout makeLayout(double width, double height) const override;

private:
    int m_numberOfLines = 0;
    NSLineBreakMode m_lineBreakMode = NSLineBreakMode::TruncatingTail;
    std::optional<StyledText> m_truncation;
};
