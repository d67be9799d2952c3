// Feeds arbitrary bytes to the styled-text reader as HTML (place titles,
// addresses and the page's step instructions arrive like this) and lays the
// result out, checking what must hold for any input: runs are valid UTF-8
// with usable sizes, lines fit their width unless one character alone is
// wider, a line limit is kept, and entity decoding gives valid UTF-8.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/styledtext/StyledText.h"
#include "platform/styledtext/StyledTextCSS.h"
#include "platform/styledtext/StyledTextLayout.h"
#include "platform/uikit/UIViewTreeDump.h"

namespace {

// Slack for floating-point rounding in line positions and widths, used as an absolute margin and
// also scaled by the summed width.
constexpr double kTolerance = 1e-6;

// Counts code points by letting nextCodePoint move the offset forward, one step per call. The
// count is only used to let a line made of a single character be wider than the layout width.
size_t codePoints(std::string_view text) {
    size_t count = 0;
    for (size_t offset = 0; offset < text.size();) {
        TextMetrics::nextCodePoint(text, offset);
        ++count;
    }
    return count;
}

// A width of 0 skips the fit check and a line count of 0 skips the line-limit check, so one helper
// serves both bounded and unbounded layouts.
void checkLayout(const StyledTextLayout& layout, double width, int numberOfLines) {
    check(std::isfinite(layout.size().width) && std::isfinite(layout.size().height), "layout size finite");
    if (numberOfLines > 0) {
        check(layout.lines().size() <= static_cast<size_t>(numberOfLines), "line limit kept");
    }
    // Holds the previous line's bottom edge, so each line's top may not start above it: lines
    // neither overlap nor go back up.
    double bottom = 0;
    for (const StyledTextLine& line : layout.lines()) {
        check(line.frame.origin.y >= bottom - kTolerance, "lines go down the page");
        bottom = line.frame.origin.y + line.frame.size.height;
        double sum = 0;
        std::string text;
        for (const StyledTextFragment& fragment : line.fragments) {
            check(!fragment.run.text.empty(), "fragments hold text");
            sum += fragment.frame.size.width;
            text += fragment.run.text;
        }
        // The tolerance grows with the width: for a summed width of 1000, fragments may differ
        // from the line by about 0.001.
        check(std::fabs(sum - line.frame.size.width) <= kTolerance * (1 + sum), "fragments make up the line");
        // Truncated layouts skip the fit check, as do layouts with no width.
        if (width > 0 && !layout.truncated()) {
            check(line.frame.size.width <= width + kTolerance || codePoints(text) == 1,
                  "a line fits its width unless one character is wider");
        }
    }
    for (const StyledTextLinkFrame& link : layout.links()) {
        check(!link.identifier.empty() && std::isfinite(link.frame.size.width), "links have an identifier");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string html(reinterpret_cast<const char*>(data), size);

    StyledTextOptions options;
    options.defaultFontFamily = "Avenir";
    options.defaultTextColor = "white";
    options.textSizeMultiplier = 1.2;
    options.lineHeightMultiplier = 1.35;
    StyledText text = StyledText::fromHTML(html, options);
    for (const StyledTextRun& run : text.runs()) {
        check(!run.text.empty(), "runs hold text");
        check(sanitizedUTF8(run.text) == run.text, "run text is UTF-8");
        check(std::isfinite(run.fontSize) && run.fontSize > 0 && run.fontSize <= StyledTextCSS::kMaxFontSize,
              "font sizes usable");
        check(run.linkURL.has_value() == run.linkIdentifier.has_value(), "a link has an identifier");
    }

    // A short styled "..." text, passed to the three-line layout below.
    StyledText token = StyledText::fromHTML("<span>...</span>", options);
    // Four layouts: no width, a narrow 37.5, 90 wide with three lines and the token, and 0.001
    // wide with two lines, narrower than any character, so each untruncated line must hold one
    // character.
    checkLayout(StyledTextLayout::layout(text, 0), 0, 0);
    checkLayout(StyledTextLayout::layout(text, 37.5), 37.5, 0);
    checkLayout(StyledTextLayout::layout(text, 90, 3, &token), 90, 3);
    checkLayout(StyledTextLayout::layout(text, 1e-3, 2), 1e-3, 2);

    // Decoding runs on the raw input, not the parsed runs, so malformed entities are tried
    // directly.
    std::string decoded = decodeHTMLEntities(html);
    check(sanitizedUTF8(decoded) == decoded, "decoded text is UTF-8");
    return 0;
}
