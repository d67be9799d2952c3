#pragma once
// A row of segments, each a title or an image, at most one selected.
// A tap on a segment selects it and sends ValueChanged (a momentary control
// sends it on every tap and shows no lasting selection); setting the
// selection in code sends nothing. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"

class UIImage;

// The title look per control state: colour, font and text shadow.
struct UISegmentedControlTextAttributes {
    std::optional<UIColor> foregroundColor;
    std::optional<UIFont> font;
    std::optional<UIColor> shadowColor;
    std::optional<UIOffset> shadowOffset;

    bool operator==(const UISegmentedControlTextAttributes&) const = default;
};

class UISegmentedControl : public UIControl {
public:
    static constexpr int kNoSegment = -1;
    static constexpr double kHeight = 29;
    // Room left and right of a segment's content when sized to fit.
    static constexpr double kSegmentPadding = 10;

    struct Item {
        std::optional<std::string> title;
        std::shared_ptr<UIImage> image;
    };

    UISegmentedControl() = default;
    // Sized to fit its titles (image segments are added with insertSegmentWithImage).
    explicit UISegmentedControl(const std::vector<std::string>& titles);

    std::string className() const override { return "UISegmentedControl"; }
    // The titles joined by "|", the selected one in brackets.
    std::string debugText() const override;

    size_t numberOfSegments() const { return m_segments.size(); }
    // An index past the end appends.
    void insertSegmentWithTitle(const std::string& title, size_t index, bool animated);
    void insertSegmentWithImage(std::shared_ptr<UIImage> image, size_t index, bool animated);
    void removeSegmentAtIndex(size_t index, bool animated);
    void removeAllSegments();

    void setTitle(const std::optional<std::string>& title, size_t segment);
    std::optional<std::string> titleForSegmentAtIndex(size_t segment) const;
    void setImage(std::shared_ptr<UIImage> image, size_t segment);
    std::shared_ptr<UIImage> imageForSegmentAtIndex(size_t segment) const;
    // 0 means automatic: an equal share of the room the fixed widths leave.
    void setWidth(double width, size_t segment);
    double widthForSegmentAtIndex(size_t segment) const;
    void setEnabled(bool enabled, size_t segment);
    bool isEnabledForSegmentAtIndex(size_t segment) const;
    using UIControl::setEnabled;

    int selectedSegmentIndex() const { return m_selectedIndex; }
    // Out-of-range indices select nothing.
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return m_momentary; }
    void setMomentary(bool momentary) { m_momentary = momentary; }
    // Segments take widths from their content instead of equal shares.
    bool apportionsSegmentWidthsByContent() const { return m_apportionsByContent; }
    void setApportionsSegmentWidthsByContent(bool apportions);

    void setTitleTextAttributes(const UISegmentedControlTextAttributes& attributes, uint32_t state);
    // The attributes set for the state, else for the normal state.
    UISegmentedControlTextAttributes titleTextAttributesForState(uint32_t state) const;
    // The font titles are measured and drawn in for the state (system 13 unless set).
    UIFont titleFontForState(uint32_t state) const;

    // Each segment's rectangle within the bounds.
    CGRect rectForSegmentAtIndex(size_t segment) const;
    // The segment under a point in this view's coordinates, or kNoSegment.
    int segmentAtPoint(const CGPoint& point) const;
    // The width a segment's content needs (title or image plus padding).
    double contentWidthForSegmentAtIndex(size_t segment) const;

    // A tap in the middle of a segment. Does nothing for a disabled control or segment.
    void simulateSelectSegment(int index);

    CGSize sizeThatFits(const CGSize& size) const override;
    CGSize intrinsicContentSize() const override { return sizeThatFits(CGSizeZero); }

    // The segment under the finger when it lifts is the one chosen.
    void touchesBegan(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;

protected:
    void tapCompleted(const UIEvent* event) override;

private:
    struct Segment {
        Item item;
        double width = 0;
        bool enabled = true;
    };
    std::vector<double> segmentWidths(double totalWidth) const;
    void insertSegment(Segment segment, size_t index);

    std::vector<Segment> m_segments;
    int m_selectedIndex = kNoSegment;
    bool m_momentary = false;
    bool m_apportionsByContent = false;
    std::vector<std::pair<uint32_t, UISegmentedControlTextAttributes>> m_titleAttributes;
    // The segment the current touch went down on.
    int m_touchedSegment = kNoSegment;
};
