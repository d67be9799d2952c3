#pragma once
// Measuring and breaking text into lines for labels, buttons and text
// fields, with the advance model of UIFont. Pure functions, any thread.
//
// Rounding: sizeWithFont, layoutText and fittingFontScale give raw widths
// and heights in points; boundingRectWithSize rounds its size up to whole
// points as the platform does, and ceilSize() is the same rounding for a
// view's sizeThatFits.
//
// Lines: "\n", "\r\n", "\r", U+2028 and U+2029 end a line. A line break at
// the very end of a text starts no further line; an empty text has no lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/UIFont.h"

enum class NSLineBreakMode {
    WordWrap = 0,
    CharWrap = 1,
    Clip = 2,
    TruncatingHead = 3,
    TruncatingTail = 4,
    TruncatingMiddle = 5,
};

struct TextLine {
    std::string text;  // with the ellipsis when truncated; spaces where it wrapped left off
    double width = 0;

    bool operator==(const TextLine&) const = default;
};

struct TextLayout {
    std::vector<TextLine> lines;
    CGSize size;  // widest line x number of lines x line height, not rounded
    double lineHeight = 0;
    bool truncated = false;  // some of the text is not shown
    bool brokeWord = false;  // a word longer than the width was broken between characters
};

class TextMetrics {
public:
    static constexpr std::string_view kEllipsis = "\u2026";

    // The code point at `offset`, advancing it. Bytes that are not UTF-8
    // (stray, overlong, surrogates, cut short) read as U+FFFD one at a time.
    // Requires offset < text.size().
    static char32_t nextCodePoint(std::string_view text, size_t& offset);

    // Advance of a text on one line; line breaks add nothing.
    static double widthOfText(std::string_view text, const UIFont& font);
    // One line per hard line break, never wrapped: widest line x lines x line height.
    static CGSize sizeWithFont(std::string_view text, const UIFont& font);

    // Breaks the text into at most `numberOfLines` lines (0: no limit) of at
    // most `maxWidth` points (0, negative or infinite: no limit).
    // - WordWrap breaks after spaces and hyphens and around CJK characters;
    //   a word longer than the width breaks between characters. CharWrap
    //   breaks between any two characters.
    // - With more text than lines, the last line of the wrapping modes ends
    //   where it wrapped; Clip keeps the characters that fit; the truncating
    //   modes put "…" at the end, start or middle of the rest of that line's
    //   paragraph, fitted to the width.
    // - A single-line layout (numberOfLines 1) in the clipping and truncating
    //   modes does not wrap; multi-line layouts in those modes wrap by word.
    static TextLayout layoutText(std::string_view text, const UIFont& font, double maxWidth,
                                 int numberOfLines, NSLineBreakMode lineBreakMode);

    // With usesLineFragmentOrigin: the text word-wrapped to the constraint's
    // width, as many lines as fit its height (at least one; 0 or infinite:
    // no limit), origin (0, 0). Without: the text on one line with line
    // breaks read as spaces, origin (0, -ascender) as it is measured from
    // the baseline. The size is rounded up to whole points.
    static CGRect boundingRectWithSize(std::string_view text, const UIFont& font, CGSize constraint,
                                       bool usesLineFragmentOrigin);

    // Shrinking to fit: the largest scale of the font size, not below
    // minimumScaleFactor, at which the text's longest line fits `width`.
    // Advances scale with the size, so this is width / natural width,
    // clamped. 1 when it fits or when minimumScaleFactor is 0 (no shrinking).
    static double fittingFontScale(std::string_view text, const UIFont& font, double width,
                                   double minimumScaleFactor);
    // The same for several lines: the largest scale in steps of 0.01 at which
    // the word-wrapped text fits `size` (height 0: any) in numberOfLines
    // lines without truncation or breaking a word; minimumScaleFactor when
    // none does.
    static double fittingFontScaleInSize(std::string_view text, const UIFont& font, CGSize size,
                                         int numberOfLines, double minimumScaleFactor);

    // Rounds up to whole points, ignoring what floating point adds beyond
    // a millionth (18.0000000001 stays 18).
    static double ceilPoints(double value);
    static CGSize ceilSize(CGSize size) { return {ceilPoints(size.width), ceilPoints(size.height)}; }
};
