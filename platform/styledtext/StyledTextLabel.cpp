#include "platform/styledtext/StyledTextLabel.h"

#include <algorithm>

namespace {

// What floating point may add to lines that fill the height exactly.
constexpr double kHeightTolerance = 1e-6;

}  // namespace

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

StyledTextLayout StyledTextLabel::makeLayout(double width, double height) const {
    const StyledText* truncation = m_truncation ? &*m_truncation : nullptr;
    StyledTextLayout layout =
        StyledTextLayout::layout(attributedString(), width, m_numberOfLines, truncation, m_lineBreakMode);
    // Fewer lines, until they fit the height: the truncation text may change the last one's height.
    for (size_t shown = layout.lines().size();
         shown > 1 && layout.size().height > height + kHeightTolerance;) {
        size_t fitting = 0;
        while (fitting < layout.lines().size() &&
               CGRectGetMaxY(layout.lines()[fitting].frame) <= height + kHeightTolerance) {
            ++fitting;
        }
        shown = std::clamp<size_t>(fitting, 1, shown - 1);
        layout = StyledTextLayout::layout(attributedString(), width, static_cast<int>(shown), truncation,
                                          m_lineBreakMode);
    }
    return layout;
}
