#include "platform/uikit/TextMetrics.h"

#include <algorithm>
#include <cmath>

namespace {

// Widths are compared with this much slack so that a text measured to fit
// exactly still fits after floating point has had its say.
constexpr double kTolerance = 1e-9;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kZeroWidthJoiner = 0x200D;

struct ByteRange {
    size_t begin = 0;
    size_t end = 0;
};

// A character as the line breaker sees it: a code point with the marks and
// joined code points that follow it, never split across lines.
struct Cluster {
    size_t begin = 0;
    size_t end = 0;
    int64_t units = 0;
    bool space = false;
    bool wide = false;
    bool breakAfter = false;
};

bool isLineBreak(char32_t c) {
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

bool isBreakingSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x1680 || (c >= 0x2000 && c <= 0x200A && c != 0x2007) ||
           c == 0x205F || c == 0x3000;
}

bool isHyphen(char32_t c) {
    return c == '-' || c == 0x2010 || c == 0x2013 || c == 0x2014;
}

bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool isUnlimited(double width) {
    return !(width > 0) || !std::isfinite(width);
}

// The text between hard line breaks. A break at the very end starts no paragraph.
std::vector<ByteRange> splitParagraphs(std::string_view text) {
    std::vector<ByteRange> paragraphs;
    size_t start = 0;
    size_t offset = 0;
    while (offset < text.size()) {
        const size_t before = offset;
        const char32_t c = TextMetrics::nextCodePoint(text, offset);
        if (!isLineBreak(c)) {
            continue;
        }
        paragraphs.push_back({start, before});
        if (c == '\r' && offset < text.size() && text[offset] == '\n') {
            ++offset;
        }
        start = offset;
    }
    if (start < text.size()) {
        paragraphs.push_back({start, text.size()});
    }
    return paragraphs;
}

std::vector<Cluster> clusterize(std::string_view text, ByteRange paragraph, const UIFont& font) {
    std::vector<Cluster> clusters;
    size_t offset = paragraph.begin;
    bool joinNext = false;
    const std::string_view body = text.substr(0, paragraph.end);
    while (offset < body.size()) {
        const size_t before = offset;
        const char32_t c = TextMetrics::nextCodePoint(body, offset);
        const int64_t units = font.advanceUnits(c);
        if (!clusters.empty() && (joinNext || (units == 0 && !isBreakingSpace(c)))) {
            clusters.back().end = offset;
            clusters.back().units += units;
            joinNext = c == kZeroWidthJoiner;
            continue;
        }
        joinNext = false;
        Cluster cluster{before, offset, units, isBreakingSpace(c), isWide(c), false};
        cluster.breakAfter =
            cluster.space || cluster.wide || (isHyphen(c) && !clusters.empty() && !clusters.back().space);
        if (cluster.wide && !clusters.empty()) {
            clusters.back().breakAfter = true;
        }
        clusters.push_back(cluster);
    }
    return clusters;
}

struct ClusterRange {
    size_t begin = 0;
    size_t end = 0;
};

// Lays out one paragraph's clusters: prefix sums of the advances and the
// operations the breaker and the truncation need on them.
class Paragraph {
public:
    Paragraph(std::string_view text, ByteRange range, const UIFont& font, double maxWidth)
        : m_text(text), m_font(font), m_maxWidth(maxWidth), m_clusters(clusterize(text, range, font)) {
        m_prefix.reserve(m_clusters.size() + 1);
        m_prefix.push_back(0);
        for (const Cluster& cluster : m_clusters) {
            m_prefix.push_back(m_prefix.back() + cluster.units);
        }
    }

    size_t size() const { return m_clusters.size(); }
    const Cluster& operator[](size_t i) const { return m_clusters[i]; }

    int64_t units(size_t begin, size_t end) const { return m_prefix[end] - m_prefix[begin]; }
    double width(size_t begin, size_t end) const { return m_font.pointsForUnits(units(begin, end)); }
    bool fits(double width) const { return isUnlimited(m_maxWidth) || width <= m_maxWidth + kTolerance; }

    size_t trimEnd(size_t begin, size_t end) const {
        while (end > begin && m_clusters[end - 1].space) {
            --end;
        }
        return end;
    }
    size_t trimStart(size_t begin, size_t end) const {
        while (begin < end && m_clusters[begin].space) {
            ++begin;
        }
        return begin;
    }

    std::string_view textOf(size_t begin, size_t end) const {
        if (begin >= end) {
            return {};
        }
        return m_text.substr(m_clusters[begin].begin, m_clusters[end - 1].end - m_clusters[begin].begin);
    }

    // A line of the clusters as they stand, spaces at its end left out.
    TextLine line(size_t begin, size_t end) const {
        end = trimEnd(begin, end);
        return {std::string(textOf(begin, end)), width(begin, end)};
    }

    std::vector<ClusterRange> wrap(bool charWrap, bool* brokeWord) const {
        std::vector<ClusterRange> ranges;
        const size_t n = m_clusters.size();
        if (n == 0 || isUnlimited(m_maxWidth)) {
            ranges.push_back({0, n});
            return ranges;
        }
        size_t start = 0;
        while (start < n) {
            size_t end = start;
            size_t lastBreak = start;
            // Spaces may hang past the width; the first character of a line
            // stays even when it alone is too wide, so every line makes progress.
            while (end < n) {
                const Cluster& cluster = m_clusters[end];
                if (!cluster.space && end > start && !fits(width(start, end + 1))) {
                    break;
                }
                ++end;
                if (cluster.breakAfter) {
                    lastBreak = end;
                }
            }
            if (end < n && !charWrap && lastBreak > start) {
                end = lastBreak;
            } else if (end < n && !charWrap) {
                *brokeWord = true;
            }
            ranges.push_back({start, end});
            start = end;
        }
        return ranges;
    }

    TextLine clip(size_t begin, size_t end) const {
        size_t kept = begin;
        while (kept < end && (m_clusters[kept].space || fits(width(begin, kept + 1)))) {
            ++kept;
        }
        return line(begin, kept);
    }

    TextLine truncateTail(size_t begin, size_t end, double ellipsis) const {
        size_t kept = begin;
        for (size_t k = begin + 1; k <= end; ++k) {
            if (fits(width(begin, trimEnd(begin, k)) + ellipsis)) {
                kept = k;
            } else if (!m_clusters[k - 1].space) {
                break;
            }
        }
        TextLine result = line(begin, kept);
        result.text += TextMetrics::kEllipsis;
        result.width += ellipsis;
        return result;
    }

    TextLine truncateHead(size_t begin, size_t end, double ellipsis) const {
        size_t kept = end;
        for (size_t k = end; k-- > begin;) {
            if (fits(width(trimStart(k, end), end) + ellipsis)) {
                kept = k;
            } else if (!m_clusters[k].space) {
                break;
            }
        }
        kept = trimStart(kept, end);
        return {std::string(TextMetrics::kEllipsis) + std::string(textOf(kept, end)),
                width(kept, end) + ellipsis};
    }

    TextLine truncateMiddle(size_t begin, size_t end, double ellipsis) const {
        const double available = isUnlimited(m_maxWidth) ? width(begin, end) : m_maxWidth - ellipsis;
        size_t front = begin;
        while (front < end && width(begin, trimEnd(begin, front + 1)) <= available / 2 + kTolerance) {
            ++front;
        }
        const double frontWidth = width(begin, trimEnd(begin, front));
        size_t back = end;
        while (back > front && width(trimStart(back - 1, end), end) + frontWidth <= available + kTolerance) {
            --back;
        }
        const double backWidth = width(trimStart(back, end), end);
        while (front < back &&
               width(begin, trimEnd(begin, front + 1)) + backWidth <= available + kTolerance) {
            ++front;
        }
        const size_t frontEnd = trimEnd(begin, front);
        const size_t backStart = trimStart(back, end);
        return {std::string(textOf(begin, frontEnd)) + std::string(TextMetrics::kEllipsis) +
                    std::string(textOf(backStart, end)),
                width(begin, frontEnd) + ellipsis + width(backStart, end)};
    }

private:
    std::string_view m_text;
    const UIFont& m_font;
    double m_maxWidth;
    std::vector<Cluster> m_clusters;
    std::vector<int64_t> m_prefix;
};

int64_t paragraphUnits(std::string_view text, ByteRange paragraph, const UIFont& font) {
    int64_t units = 0;
    size_t offset = paragraph.begin;
    const std::string_view body = text.substr(0, paragraph.end);
    while (offset < body.size()) {
        units += font.advanceUnits(TextMetrics::nextCodePoint(body, offset));
    }
    return units;
}

bool isTruncating(NSLineBreakMode mode) {
    return mode == NSLineBreakMode::TruncatingHead || mode == NSLineBreakMode::TruncatingTail ||
           mode == NSLineBreakMode::TruncatingMiddle;
}

}  // namespace

char32_t TextMetrics::nextCodePoint(std::string_view text, size_t& offset) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(offset);
    if (lead < 0x80) {
        ++offset;
        return lead;
    }
    size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        ++offset;
        return kReplacement;
    }
    if (text.size() - offset < length) {
        ++offset;
        return kReplacement;
    }
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(offset + i);
        if ((next & 0xC0) != 0x80) {
            ++offset;
            return kReplacement;
        }
        value = (value << 6) | (next & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++offset;
        return kReplacement;
    }
    offset += length;
    return value;
}

double TextMetrics::widthOfText(std::string_view text, const UIFont& font) {
    return font.pointsForUnits(paragraphUnits(text, {0, text.size()}, font));
}

CGSize TextMetrics::sizeWithFont(std::string_view text, const UIFont& font) {
    const std::vector<ByteRange> paragraphs = splitParagraphs(text);
    int64_t widest = 0;
    for (const ByteRange& paragraph : paragraphs) {
        widest = std::max(widest, paragraphUnits(text, paragraph, font));
    }
    return {font.pointsForUnits(widest), static_cast<double>(paragraphs.size()) * font.lineHeight()};
}

TextLayout TextMetrics::layoutText(std::string_view text, const UIFont& font, double maxWidth,
                                   int numberOfLines, NSLineBreakMode lineBreakMode) {
    TextLayout layout;
    layout.lineHeight = font.lineHeight();
    const size_t lineLimit = numberOfLines > 0 ? static_cast<size_t>(numberOfLines) : 0;
    const bool wraps =
        !(lineLimit == 1 && (lineBreakMode == NSLineBreakMode::Clip || isTruncating(lineBreakMode)));
    const bool charWrap = lineBreakMode == NSLineBreakMode::CharWrap;
    const double ellipsis = widthOfText(kEllipsis, font);

    const std::vector<ByteRange> paragraphs = splitParagraphs(text);
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        const Paragraph paragraph(text, paragraphs[p], font, maxWidth);
        const std::vector<ClusterRange> ranges = wraps ? paragraph.wrap(charWrap, &layout.brokeWord)
                                                       : std::vector<ClusterRange>{{0, paragraph.size()}};
        bool stop = false;
        for (size_t r = 0; r < ranges.size() && !stop; ++r) {
            const ClusterRange range = ranges[r];
            const bool lastAllowed = lineLimit > 0 && layout.lines.size() + 1 == lineLimit;
            const bool laterHidden = r + 1 < ranges.size() || p + 1 < paragraphs.size();
            const bool overflows =
                !paragraph.fits(paragraph.width(range.begin, paragraph.trimEnd(range.begin, range.end)));
            if (!lastAllowed || !(laterHidden || (overflows && !wraps))) {
                layout.lines.push_back(paragraph.line(range.begin, range.end));
                continue;
            }
            layout.truncated = true;
            stop = true;
            const size_t restEnd = paragraph.size();
            const bool restFits = r + 1 == ranges.size() && !overflows;
            switch (lineBreakMode) {
                case NSLineBreakMode::WordWrap:
                case NSLineBreakMode::CharWrap:
                    layout.lines.push_back(paragraph.line(range.begin, range.end));
                    break;
                case NSLineBreakMode::Clip:
                    layout.lines.push_back(paragraph.clip(range.begin, wraps ? range.end : restEnd));
                    break;
                case NSLineBreakMode::TruncatingTail:
                    layout.lines.push_back(paragraph.truncateTail(range.begin, restEnd, ellipsis));
                    break;
                case NSLineBreakMode::TruncatingHead:
                    // Head and middle truncation can only show what they cut
                    // from this paragraph; later paragraphs go unmarked.
                    layout.lines.push_back(restFits ? paragraph.line(range.begin, restEnd)
                                                    : paragraph.truncateHead(range.begin, restEnd, ellipsis));
                    break;
                case NSLineBreakMode::TruncatingMiddle:
                    layout.lines.push_back(restFits
                                               ? paragraph.line(range.begin, restEnd)
                                               : paragraph.truncateMiddle(range.begin, restEnd, ellipsis));
                    break;
            }
        }
        if (stop) {
            break;
        }
    }

    for (const TextLine& line : layout.lines) {
        layout.size.width = std::max(layout.size.width, line.width);
    }
    layout.size.height = static_cast<double>(layout.lines.size()) * layout.lineHeight;
    return layout;
}

CGRect TextMetrics::boundingRectWithSize(std::string_view text, const UIFont& font, CGSize constraint,
                                         bool usesLineFragmentOrigin) {
    if (!usesLineFragmentOrigin) {
        const std::vector<ByteRange> paragraphs = splitParagraphs(text);
        int64_t units = 0;
        for (const ByteRange& paragraph : paragraphs) {
            units += paragraphUnits(text, paragraph, font);
        }
        if (paragraphs.size() > 1) {
            units += static_cast<int64_t>(paragraphs.size() - 1) * font.advanceUnits(' ');
        }
        const double height = paragraphs.empty() ? 0 : font.lineHeight();
        return {{0, -font.ascender()}, ceilSize({font.pointsForUnits(units), height})};
    }
    int lines = 0;
    const double lineHeight = font.lineHeight();
    if (!isUnlimited(constraint.height) && lineHeight > 0) {
        lines = std::max(1, static_cast<int>(std::floor(constraint.height / lineHeight + 1e-6)));
    }
    const TextLayout layout = layoutText(text, font, constraint.width, lines, NSLineBreakMode::WordWrap);
    return {{0, 0}, ceilSize(layout.size)};
}

double TextMetrics::fittingFontScale(std::string_view text, const UIFont& font, double width,
                                     double minimumScaleFactor) {
    if (!(minimumScaleFactor > 0) || minimumScaleFactor >= 1) {
        return 1;
    }
    const double natural = sizeWithFont(text, font).width;
    if (natural <= width + kTolerance) {
        return 1;
    }
    return std::max(minimumScaleFactor, std::max(width, 0.0) / natural);
}

double TextMetrics::fittingFontScaleInSize(std::string_view text, const UIFont& font, CGSize size,
                                           int numberOfLines, double minimumScaleFactor) {
    if (numberOfLines == 1) {
        return fittingFontScale(text, font, size.width, minimumScaleFactor);
    }
    if (!(minimumScaleFactor > 0) || minimumScaleFactor >= 1) {
        return 1;
    }
    const int lowest = static_cast<int>(std::ceil(minimumScaleFactor * 100 - 1e-6));
    for (int percent = 100; percent >= lowest; --percent) {
        const double scale = percent / 100.0;
        const TextLayout layout = layoutText(text, font.fontWithSize(font.pointSize() * scale), size.width,
                                             numberOfLines, NSLineBreakMode::WordWrap);
        const bool fitsHeight = !(size.height > 0) || layout.size.height <= size.height + kTolerance;
        if (!layout.truncated && !layout.brokeWord && fitsHeight) {
            return scale;
        }
    }
    return minimumScaleFactor;
}

double TextMetrics::ceilPoints(double value) {
    return std::ceil(value - 1e-6);
}
