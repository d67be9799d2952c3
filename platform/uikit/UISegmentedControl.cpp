/*
 * Keeps an ordered list of segments, each holding a title or an image, a width where 0 means
 * automatic, and an enabled flag, along with one selected index that edits keep in step with the
 * list. segmentWidths splits the bounds between fixed and automatic segments.
 * rectForSegmentAtIndex and segmentAtPoint walk those widths from the left edge, and sizeThatFits
 * works out the natural width from each segment's content width. A touch records the segment it
 * lands on in m_touchedSegment, and tapCompleted turns that into a selection and a ValueChanged
 * action.
 */
#include "platform/uikit/UISegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/TextMetrics.h"
#include "platform/uikit/UIImage.h"

namespace {
constexpr double kDefaultFontSize = 13;
}

UISegmentedControl::UISegmentedControl(const std::vector<std::string>& titles) {
    for (const auto& title : titles) {
        // Each title becomes an automatic-width, enabled segment with no image.
        m_segments.push_back({Item{title, nullptr}, 0, true});
    }
    // This has to run after the segments are filled in, because sizeThatFits measures them; the
    // height comes out as kHeight.
    setFrame({CGPointZero, sizeThatFits(CGSizeZero)});
}

std::string UISegmentedControl::debugText() const {
    std::string text;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        if (i > 0) {
            text += "|";
        }
        // A segment with neither a title nor an image shows as an empty string between its
        // separators.
        std::string title = m_segments[i].item.title.value_or(m_segments[i].item.image ? "<image>" : "");
        // A momentary control keeps m_selectedIndex set, but nothing is bracketed, to match its
        // lack of a lasting selection.
        text += static_cast<int>(i) == m_selectedIndex && !m_momentary ? "[" + title + "]" : title;
    }
    return text;
}

void UISegmentedControl::insertSegment(Segment segment, size_t index) {
    // Any index past the end is clamped to the count, so it appends.
    index = std::min(index, m_segments.size());
    m_segments.insert(m_segments.begin() + static_cast<long>(index), std::move(segment));
    // The selection moves right with its segment when inserting at or before it. kNoSegment (-1)
    // is never >= an index, so "none selected" stays none.
    if (m_selectedIndex >= static_cast<int>(index)) {
        ++m_selectedIndex;
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void UISegmentedControl::insertSegmentWithTitle(const std::string& title, size_t index, bool /*animated*/) {
    insertSegment({Item{title, nullptr}, 0, true}, index);
}

void UISegmentedControl::insertSegmentWithImage(std::shared_ptr<UIImage> image, size_t index,
                                                bool /*animated*/) {
    insertSegment({Item{std::nullopt, std::move(image)}, 0, true}, index);
}

void UISegmentedControl::removeSegmentAtIndex(size_t index, bool /*animated*/) {
    if (index >= m_segments.size()) {
        return;
    }
    m_segments.erase(m_segments.begin() + static_cast<long>(index));
    // Removing the selected segment clears the selection; removing one before it shifts the index
    // down so the same segment stays selected.
    if (m_selectedIndex == static_cast<int>(index)) {
        m_selectedIndex = kNoSegment;
    } else if (m_selectedIndex > static_cast<int>(index)) {
        --m_selectedIndex;
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void UISegmentedControl::removeAllSegments() {
    m_segments.clear();
    m_selectedIndex = kNoSegment;
    setNeedsDisplay();
}

void UISegmentedControl::setTitle(const std::optional<std::string>& title, size_t segment) {
    if (segment >= m_segments.size()) {
        return;
    }
    // A segment shows a title or an image, never both.
    m_segments[segment].item = {title, title ? nullptr : m_segments[segment].item.image};
    setNeedsDisplay();
}

std::optional<std::string> UISegmentedControl::titleForSegmentAtIndex(size_t segment) const {
    return segment < m_segments.size() ? m_segments[segment].item.title : std::nullopt;
}

void UISegmentedControl::setImage(std::shared_ptr<UIImage> image, size_t segment) {
    if (segment >= m_segments.size()) {
        return;
    }
    // Passing a null image keeps the existing title, so clearing an image never clears text.
    auto title = image ? std::nullopt : m_segments[segment].item.title;
    m_segments[segment].item = {title, std::move(image)};
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UISegmentedControl::imageForSegmentAtIndex(size_t segment) const {
    return segment < m_segments.size() ? m_segments[segment].item.image : nullptr;
}

void UISegmentedControl::setWidth(double width, size_t segment) {
    if (segment >= m_segments.size()) {
        return;
    }
    // NaN, infinite, zero and negative widths all store 0, which makes the segment automatic
    // again.
    m_segments[segment].width = std::isfinite(width) && width > 0 ? width : 0;
    setNeedsLayout();
    setNeedsDisplay();
}

double UISegmentedControl::widthForSegmentAtIndex(size_t segment) const {
    return segment < m_segments.size() ? m_segments[segment].width : 0;
}

void UISegmentedControl::setEnabled(bool enabled, size_t segment) {
    if (segment < m_segments.size()) {
        m_segments[segment].enabled = enabled;
        setNeedsDisplay();
    }
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(size_t segment) const {
    // An index past the end reports false rather than the default true.
    return segment < m_segments.size() && m_segments[segment].enabled;
}

void UISegmentedControl::setSelectedSegmentIndex(int index) {
    // Out-of-range indices, including any negative, clear the selection. No ValueChanged is sent
    // from here.
    if (index < 0 || index >= static_cast<int>(m_segments.size())) {
        index = kNoSegment;
    }
    m_selectedIndex = index;
    setNeedsDisplay();
}

void UISegmentedControl::setApportionsSegmentWidthsByContent(bool apportions) {
    m_apportionsByContent = apportions;
    setNeedsLayout();
    setNeedsDisplay();
}

void UISegmentedControl::setTitleTextAttributes(const UISegmentedControlTextAttributes& attributes,
                                                uint32_t state) {
    // The list holds at most one entry per state; setting a state again replaces that entry in
    // place.
    auto it = std::find_if(m_titleAttributes.begin(), m_titleAttributes.end(),
                           [state](const auto& entry) { return entry.first == state; });
    if (it != m_titleAttributes.end()) {
        it->second = attributes;
    } else {
        m_titleAttributes.emplace_back(state, attributes);
    }
    setNeedsDisplay();
}

UISegmentedControlTextAttributes UISegmentedControl::titleTextAttributesForState(uint32_t state) const {
    // The exact state is tried first, then UIControlStateNormal. If neither is set, the result is
    // default-constructed with every field empty.
    for (uint32_t wanted : {state, static_cast<uint32_t>(UIControlStateNormal)}) {
        for (const auto& [s, attributes] : m_titleAttributes) {
            if (s == wanted) {
                return attributes;
            }
        }
    }
    return {};
}

UIFont UISegmentedControl::titleFontForState(uint32_t state) const {
    // Falls back to the system font at 13 points when no font applies to the state.
    return titleTextAttributesForState(state).font.value_or(UIFont::systemFontOfSize(kDefaultFontSize));
}

double UISegmentedControl::contentWidthForSegmentAtIndex(size_t segment) const {
    if (segment >= m_segments.size()) {
        return 0;
    }
    const Item& item = m_segments[segment].item;
    double content = 0;
    // An image takes precedence, and its width is used as is; a segment with neither image nor
    // title has content 0 and so measures 2 * kSegmentPadding = 20.
    if (item.image) {
        content = item.image->size().width;
    } else if (item.title) {
        // The widest the title gets in any state that has its own font.
        content = TextMetrics::widthOfText(*item.title, titleFontForState(UIControlStateNormal));
        for (const auto& [state, attributes] : m_titleAttributes) {
            if (attributes.font) {
                content = std::max(content, TextMetrics::widthOfText(*item.title, *attributes.font));
            }
        }
    }
    // Example: a title measuring 41.3 points is rounded up by ceilPoints, then 20 of padding is
    // added.
    return TextMetrics::ceilPoints(content) + 2 * kSegmentPadding;
}

std::vector<double> UISegmentedControl::segmentWidths(double totalWidth) const {
    std::vector<double> widths(m_segments.size(), 0);
    double fixed = 0;
    size_t automatic = 0;
    double automaticContent = 0;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        // A width above 0 is fixed and taken as is; anything else shares out what remains.
        if (m_segments[i].width > 0) {
            widths[i] = m_segments[i].width;
            fixed += widths[i];
        } else {
            ++automatic;
            automaticContent += contentWidthForSegmentAtIndex(i);
        }
    }
    // When every segment is fixed, the widths are returned unchanged even if they don't add up to
    // totalWidth.
    if (automatic == 0) {
        return widths;
    }
    // Fixed widths that exceed the total leave room 0, and every automatic segment then gets width
    // 0.
    double room = std::max(0.0, totalWidth - fixed);
    for (size_t i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i].width > 0) {
            continue;
        }
        // Example: total 200, one fixed at 50, automatic contents 30 and 90, so room is 150.
        // Apportioned gives 150*30/120 = 37.5 and 112.5; equal shares give 75 each.
        if (m_apportionsByContent && automaticContent > 0) {
            widths[i] = room * contentWidthForSegmentAtIndex(i) / automaticContent;
        } else {
            widths[i] = room / static_cast<double>(automatic);
        }
    }
    return widths;
}

CGRect UISegmentedControl::rectForSegmentAtIndex(size_t segment) const {
    if (segment >= m_segments.size()) {
        return CGRectZero;
    }
    CGRect b = bounds();
    // Widths are recomputed from the current bounds on every call, and x is the sum of the widths
    // to the left.
    auto widths = segmentWidths(b.size.width);
    double x = b.origin.x;
    for (size_t i = 0; i < segment; ++i) {
        x += widths[i];
    }
    return {{x, b.origin.y}, {widths[segment], b.size.height}};
}

int UISegmentedControl::segmentAtPoint(const CGPoint& point) const {
    CGRect b = bounds();
    if (point.y < b.origin.y || point.y >= b.origin.y + b.size.height) {
        return kNoSegment;
    }
    auto widths = segmentWidths(b.size.width);
    double x = b.origin.x;
    for (size_t i = 0; i < widths.size(); ++i) {
        // Ranges are half-open, so a point exactly on a boundary belongs to the segment on the
        // right. A point past the last segment's right edge gets kNoSegment.
        if (point.x >= x && point.x < x + widths[i]) {
            return static_cast<int>(i);
        }
        x += widths[i];
    }
    return kNoSegment;
}

CGSize UISegmentedControl::sizeThatFits(const CGSize& /*size*/) const {
    // Automatic segments are equal, so each takes the widest one's content
    // width (unless they share the width by content).
    double widest = 0;
    double fixed = 0;
    double content = 0;
    size_t automatic = 0;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i].width > 0) {
            fixed += m_segments[i].width;
        } else {
            double w = contentWidthForSegmentAtIndex(i);
            widest = std::max(widest, w);
            content += w;
            ++automatic;
        }
    }
    // Example: automatic contents 40 and 60 with no fixed widths give 2 * 60 = 120, or 100 when
    // apportioned by content.
    double width = fixed + (m_apportionsByContent ? content : widest * static_cast<double>(automatic));
    return {TextMetrics::ceilPoints(width), kHeight};
}

void UISegmentedControl::touchesBegan(const std::vector<std::shared_ptr<UITouch>>& touches,
                                      const UIEvent& event) {
    // Only the first touch counts; an empty list clears any earlier recorded segment.
    m_touchedSegment = touches.empty() ? kNoSegment : segmentAtPoint(touches.front()->locationInView(this));
    UIControl::touchesBegan(touches, event);
}

void UISegmentedControl::touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches,
                                      const UIEvent& event) {
    if (!touches.empty()) {
        // Lifting outside every segment keeps the segment where the touch went down instead of
        // clearing it.
        int under = segmentAtPoint(touches.front()->locationInView(this));
        if (under != kNoSegment) {
            m_touchedSegment = under;
        }
    }
    UIControl::touchesEnded(touches, event);
}

void UISegmentedControl::simulateSelectSegment(int index) {
    if (index < 0 || index >= static_cast<int>(m_segments.size())) {
        return;
    }
    // This sets what tapCompleted will read, just as touchesBegan does for a real touch.
    m_touchedSegment = index;
    simulateTap();
}

void UISegmentedControl::tapCompleted(const UIEvent* event) {
    int index = m_touchedSegment;
    // The recorded segment is cleared before any checks, so it can't carry over into a later tap.
    m_touchedSegment = kNoSegment;
    if (index < 0 || index >= static_cast<int>(m_segments.size()) || !m_segments[index].enabled) {
        return;
    }
    // A momentary control reports every tap; a plain one only a change.
    if (index == m_selectedIndex && !m_momentary) {
        return;
    }
    // This is reached on every tap of an enabled segment in a momentary control, which also stores
    // the index even though debugText doesn't show it.
    m_selectedIndex = index;
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventValueChanged, event);
}
