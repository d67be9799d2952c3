#include "platform/styledtext/StyledTextLabel.h"

#include <algorithm>

StyledTextLabel::StyledTextLabel(const CGRect& frame) : StyledTextContentView(frame) {}

void StyledTextLabel::setNumberOfLines(int lines) {
    m_numberOfLines = std::max(lines, 0);
    relayout();
}

void StyledTextLabel::setLineBreakMode(NSLineBreakMode mode) {
    m_lineBreakMode = mode;
    relayout();
}

void StyledTextLabel::setTruncationString(std::optional<StyledText> truncation) {
    m_truncation = std::move(truncation);
    relayout();
}

StyledTextLayout StyledTextLabel::makeLayout(double width) const {
    return StyledTextLayout::layout(attributedString(), width, m_numberOfLines,
                                    m_truncation ? &*m_truncation : nullptr, m_lineBreakMode);
}
