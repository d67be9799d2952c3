#pragma once
// Styled text broken into lines at a width, measured with the UIKit layer's
// text metrics. Plain value type, any thread.

#include <string>
#include <vector>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/styledtext/StyledText.h"
#include "platform/uikit/TextMetrics.h"

struct StyledTextFragment {
    StyledTextRun run;  // the part of a run on one line
    CGRect frame;       // in layout coordinates
};

struct StyledTextLine {
    std::vector<StyledTextFragment> fragments;
    CGRect frame;
    double baseline = 0;  // y of the text's baseline, layout coordinates
};

struct StyledTextLinkFrame {
    std::string url;
    std::string identifier;
    CGRect frame;  // one per link fragment (a link broken over two lines has two)
};

class StyledTextLayout {
public:
    // `width` <= 0 or infinite: no limit. `numberOfLines` 0: no limit; with a
    // limit and more text, the truncating modes end the last line with
    // `truncation` ("…" in the last character's style when null) at the tail;
    // the others just stop there. Words wrap at spaces, after hyphens and
    // around CJK; a word wider than the width breaks between characters.
    static StyledTextLayout layout(const StyledText& text, double width, int numberOfLines = 0,
                                   const StyledText* truncation = nullptr,
                                   NSLineBreakMode lineBreakMode = NSLineBreakMode::TruncatingTail);

    const std::vector<StyledTextLine>& lines() const { return m_lines; }
    std::vector<StyledTextLinkFrame> links() const;
    // Each line's text as it is drawn, the truncation text included.
    std::vector<std::string> lineTexts() const;
    // Widest line x total height, not rounded.
    CGSize size() const { return m_size; }
    bool truncated() const { return m_truncated; }

private:
    std::vector<StyledTextLine> m_lines;
    CGSize m_size;
    bool m_truncated = false;
};
