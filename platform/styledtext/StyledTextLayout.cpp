#include "platform/styledtext/StyledTextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// What floating point may add to a width that fits exactly.
constexpr double kTolerance = 1e-6;
constexpr size_t kNone = std::numeric_limits<size_t>::max();

// One code point of a run.
struct Cell {
    char32_t codePoint;
    size_t run;    // index into the layout's runs
    size_t begin;  // bytes within the run's text
    size_t end;
    int64_t units;
};

bool isSpace(char32_t c) {
    return c == ' ' || c == '\t';
}

bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

bool isHyphen(char32_t c) {
    return c == '-' || c == 0x2010 || c == 0x2013 || c == 0x2014;
}

// The runs of a layout (the text's, then the truncation text's) with their fonts.
struct Runs {
    std::vector<const StyledTextRun*> runs;
    std::vector<UIFont> fonts;
    // Each run's style without its text, copied into every fragment of it
    // (copying the whole text per line would grow with the square of it).
    std::vector<StyledTextRun> styles;

    size_t add(const StyledTextRun& run) {
        runs.push_back(&run);
        fonts.push_back(run.font());
        StyledTextRun style = run;
        style.text.clear();
        styles.push_back(std::move(style));
        return runs.size() - 1;
    }
};

// Sums advances run by run, so a fragment measures what its pieces do.
class Width {
public:
    explicit Width(const Runs& runs) : m_runs(&runs) {}

    void add(const Cell& cell) {
        if (cell.run != m_run) {
            m_done = total();
            m_run = cell.run;
            m_units = 0;
        }
        m_units += cell.units;
    }
    double total() const {
        return m_run == kNone ? m_done : m_done + m_runs->fonts[m_run].pointsForUnits(m_units);
    }

private:
    const Runs* m_runs;
    double m_done = 0;
    size_t m_run = kNone;
    int64_t m_units = 0;
};

double widthOf(const Runs& runs, const std::vector<Cell>& cells, size_t begin, size_t end) {
    Width width(runs);
    for (size_t i = begin; i < end; ++i) {
        width.add(cells[i]);
    }
    return width.total();
}

void appendCells(std::vector<Cell>& cells, const StyledTextRun& run, size_t runIndex, const UIFont& font,
                 bool keepLineBreaks) {
    size_t offset = 0;
    while (offset < run.text.size()) {
        size_t begin = offset;
        char32_t c = TextMetrics::nextCodePoint(run.text, offset);
        if (c == '\r' && offset < run.text.size() && run.text[offset] == '\n') {
            continue;  // "\r\n" is one break, made by the '\n'
        }
        if (c == '\r' || c == 0x2028 || c == 0x2029) {
            c = '\n';
        }
        if (c == '\n' && !keepLineBreaks) {
            continue;
        }
        cells.push_back({c, runIndex, begin, offset, font.advanceUnits(c)});
    }
}

bool canBreakBefore(const std::vector<Cell>& cells, size_t i) {
    char32_t previous = cells[i - 1].codePoint;
    char32_t current = cells[i].codePoint;
    if (isSpace(current)) {
        return false;
    }
    return isSpace(previous) || isHyphen(previous) || previous == 0x200B || isWide(previous) ||
           isWide(current);
}

// The cells of one line before placing: [begin, end) of the text, plus the
// run that sets an empty line's height and its paragraph's alignment.
struct Span {
    size_t begin;
    size_t end;
    size_t heightRun;
    size_t paragraphRun;
};

size_t trimmedEnd(const std::vector<Cell>& cells, size_t begin, size_t end) {
    while (end > begin && isSpace(cells[end - 1].codePoint)) {
        --end;
    }
    return end;
}

std::vector<Span> breakLines(const Runs& runs, const std::vector<Cell>& cells, double maxWidth) {
    const bool limited = std::isfinite(maxWidth) && maxWidth > 0;
    std::vector<Span> spans;
    size_t paragraphRun = cells.empty() ? 0 : cells.front().run;
    size_t i = 0;
    while (i < cells.size()) {
        if (cells[i].codePoint == '\n') {
            spans.push_back({i, i, cells[i].run, cells[i].run});
            ++i;
            if (i < cells.size()) {
                paragraphRun = cells[i].run;
            }
            continue;
        }
        const size_t start = i;
        Width width(runs);
        size_t lastBreak = kNone;
        size_t j = i;
        bool wrapped = false;
        for (; j < cells.size() && cells[j].codePoint != '\n'; ++j) {
            if (j > start && canBreakBefore(cells, j)) {
                lastBreak = j;
            }
            Width next = width;
            next.add(cells[j]);
            // Spaces hang past the edge; only something visible makes a line too wide.
            if (limited && j > start && !isSpace(cells[j].codePoint) &&
                next.total() > maxWidth + kTolerance) {
                wrapped = true;
                break;
            }
            width = next;
        }
        size_t end = wrapped ? (lastBreak != kNone ? lastBreak : j) : j;
        spans.push_back({start, trimmedEnd(cells, start, end), cells[start].run, paragraphRun});
        if (wrapped) {
            i = end;
            while (i < cells.size() && isSpace(cells[i].codePoint)) {
                ++i;
            }
        } else {
            i = j < cells.size() ? j + 1 : j;  // past the line break
            if (i < cells.size()) {
                paragraphRun = cells[i].run;
            }
        }
    }
    return spans;
}

}  // namespace

StyledTextLayout StyledTextLayout::layout(const StyledText& text, double width, int numberOfLines,
                                          const StyledText* truncation, NSLineBreakMode lineBreakMode) {
    StyledTextLayout result;
    const bool limited = std::isfinite(width) && width > 0;
    double multiplier = text.lineHeightMultiplier();
    if (!std::isfinite(multiplier) || multiplier <= 0) {
        multiplier = 1;
    }

    Runs runs;
    std::vector<Cell> cells;
    for (const StyledTextRun& run : text.runs()) {
        size_t index = runs.add(run);
        appendCells(cells, run, index, runs.fonts[index], true);
    }
    std::vector<Span> spans = breakLines(runs, cells, width);

    // Each placed line as cells; the truncated last line also holds the truncation text's.
    std::vector<std::vector<Cell>> lineCells;
    std::vector<Span> kept = spans;
    StyledTextRun ellipsis;
    if (numberOfLines > 0 && spans.size() > static_cast<size_t>(numberOfLines)) {
        result.m_truncated = true;
        kept.resize(static_cast<size_t>(numberOfLines));
    }
    for (const Span& span : kept) {
        lineCells.emplace_back(cells.begin() + static_cast<std::ptrdiff_t>(span.begin),
                               cells.begin() + static_cast<std::ptrdiff_t>(span.end));
    }
    const bool truncating = lineBreakMode == NSLineBreakMode::TruncatingTail ||
                            lineBreakMode == NSLineBreakMode::TruncatingHead ||
                            lineBreakMode == NSLineBreakMode::TruncatingMiddle;
    if (result.m_truncated && truncating && !kept.empty()) {
        const Span& last = kept.back();
        // The last line shows as much of the rest of its paragraph as fits before the truncation text.
        size_t paragraphEnd = last.begin;
        while (paragraphEnd < cells.size() && cells[paragraphEnd].codePoint != '\n') {
            ++paragraphEnd;
        }
        paragraphEnd = trimmedEnd(cells, last.begin, paragraphEnd);
        std::vector<Cell> token;
        if (truncation != nullptr && !truncation->empty()) {
            for (const StyledTextRun& run : truncation->runs()) {
                size_t index = runs.add(run);
                appendCells(token, run, index, runs.fonts[index], false);
            }
        } else {
            size_t styleRun = last.end > last.begin ? cells[last.end - 1].run : last.heightRun;
            ellipsis = runs.styles[styleRun];
            ellipsis.text = std::string(TextMetrics::kEllipsis);
            ellipsis.linkURL.reset();
            ellipsis.linkIdentifier.reset();
            size_t index = runs.add(ellipsis);
            appendCells(token, ellipsis, index, runs.fonts[index], false);
        }
        size_t keep = paragraphEnd;
        if (limited) {
            double room = width - widthOf(runs, token, 0, token.size());
            Width used(runs);
            keep = last.begin;
            for (size_t k = last.begin; k < paragraphEnd; ++k) {
                used.add(cells[k]);
                if (used.total() > room + kTolerance) {
                    break;
                }
                keep = k + 1;
            }
            keep = trimmedEnd(cells, last.begin, keep);
        }
        std::vector<Cell>& line = lineCells.back();
        line.assign(cells.begin() + static_cast<std::ptrdiff_t>(last.begin),
                    cells.begin() + static_cast<std::ptrdiff_t>(keep));
        line.insert(line.end(), token.begin(), token.end());
    }

    // Fragments, then heights, then positions (centring needs the widest line when unlimited).
    std::vector<double> lineWidths;
    std::vector<std::vector<size_t>> fragmentRuns;
    double widest = 0;
    for (size_t l = 0; l < lineCells.size(); ++l) {
        const std::vector<Cell>& line = lineCells[l];
        StyledTextLine placed;
        std::vector<size_t>& placedRuns = fragmentRuns.emplace_back();
        double x = 0;
        for (size_t a = 0; a < line.size();) {
            size_t b = a + 1;
            while (b < line.size() && line[b].run == line[a].run && line[b].begin == line[b - 1].end) {
                ++b;
            }
            StyledTextFragment fragment;
            fragment.run = runs.styles[line[a].run];
            fragment.run.text =
                runs.runs[line[a].run]->text.substr(line[a].begin, line[b - 1].end - line[a].begin);
            double w = widthOf(runs, line, a, b);
            fragment.frame = {{x, 0}, {w, 0}};
            x += w;
            placed.fragments.push_back(std::move(fragment));
            placedRuns.push_back(line[a].run);
            a = b;
        }
        lineWidths.push_back(x);
        widest = std::max(widest, x);
        result.m_lines.push_back(std::move(placed));
    }
    const double container = limited ? width : widest;
    double top = 0;
    for (size_t l = 0; l < result.m_lines.size(); ++l) {
        StyledTextLine& line = result.m_lines[l];
        double ascent = 0;
        double descent = 0;
        auto measure = [&](const UIFont& font) {
            ascent = std::max(ascent, font.ascender());
            descent = std::max(descent, -font.descender());
        };
        if (line.fragments.empty()) {
            measure(runs.fonts[kept[l].heightRun]);
        }
        for (size_t run : fragmentRuns[l]) {
            measure(runs.fonts[run]);
        }
        // The extra height of a line-height multiple goes above the text, as the platform puts it.
        double height = (ascent + descent) * multiplier;
        bool centered = runs.runs.empty() ? false : runs.runs[kept[l].paragraphRun]->centered;
        double x = centered ? std::max(0.0, (container - lineWidths[l]) / 2) : 0;
        for (StyledTextFragment& fragment : line.fragments) {
            fragment.frame.origin = {fragment.frame.origin.x + x, top};
            fragment.frame.size.height = height;
        }
        line.frame = {{x, top}, {lineWidths[l], height}};
        line.baseline = top + height - descent;
        top += height;
    }
    result.m_size = {widest, top};
    return result;
}

std::vector<std::string> StyledTextLayout::lineTexts() const {
    std::vector<std::string> texts;
    for (const StyledTextLine& line : m_lines) {
        std::string& text = texts.emplace_back();
        for (const StyledTextFragment& fragment : line.fragments) {
            text += fragment.run.text;
        }
    }
    return texts;
}

std::vector<StyledTextLinkFrame> StyledTextLayout::links() const {
    std::vector<StyledTextLinkFrame> links;
    for (const StyledTextLine& line : m_lines) {
        bool open = false;
        for (const StyledTextFragment& fragment : line.fragments) {
            const auto& identifier = fragment.run.linkIdentifier;
            if (!identifier || !fragment.run.linkURL) {
                open = false;
                continue;
            }
            // Pieces of one link side by side on a line (a bold word in it, say) are one fragment.
            if (open && links.back().identifier == *identifier) {
                links.back().frame = CGRectUnion(links.back().frame, fragment.frame);
                continue;
            }
            links.push_back({*fragment.run.linkURL, *identifier, fragment.frame});
            open = true;
        }
    }
    return links;
}
