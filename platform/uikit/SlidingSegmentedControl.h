#pragma once
// A row of titled sections with a thumb that slides under the chosen one.
// The thumb is a view of its own (with its own label and shadow), so a
// snapshot shows it where it rests. A tap on a section, or a drag of the
// thumb let go over one, moves the thumb there (animated), makes it the
// selected index and calls the change handler, then sends ValueChanged;
// choosing the section already selected calls nothing. Moving the thumb in
// code (moveThumbToIndex) never calls the handler. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"

class UILabel;

// The sliding part: its colour, its shadow (the layer's) and the look of the title it carries.
class SlidingSegmentedControlThumb : public UIView {
public:
    SlidingSegmentedControlThumb();
    std::string className() const override { return "SlidingSegmentedControlThumb"; }
    std::string debugText() const override;

    void setTintColor(const UIColor& color);
    std::optional<UIColor> tintColor() const { return backgroundColor(); }
    void setTextColor(const UIColor& color);
    std::optional<UIColor> textShadowColor() const { return m_textShadowColor; }
    // None: no text shadow.
    void setTextShadowColor(std::optional<UIColor> color);
    void setTextShadowOffset(CGSize offset);
    void setShadowColor(const UIColor& color);
    void setShadowOpacity(double opacity);

    // For the control.
    UILabel& label() { return *m_label; }
    const UILabel& label() const { return *m_label; }

private:
    void applyTextShadow();

    std::shared_ptr<UILabel> m_label;
    std::optional<UIColor> m_textShadowColor;
    CGSize m_textShadowOffset{0, -1};
};

class SlidingSegmentedControl : public UIControl {
public:
    static constexpr double kHeight = 32;
    // Room left and right of the widest title in every section when sized to fit.
    static constexpr double kSectionPadding = 16;
    // The thumb sits this far inside the section's rectangle.
    static constexpr double kThumbInset = 2;
    static constexpr double kThumbAnimationDuration = 0.2;

    explicit SlidingSegmentedControl(std::vector<std::string> sectionTitles);

    std::string className() const override { return "SlidingSegmentedControl"; }
    // The titles joined by "|", the selected one in brackets.
    std::string debugText() const override;

    const std::vector<std::string>& sectionTitles() const { return m_titles; }
    size_t numberOfSections() const { return m_titles.size(); }

    UIFont font() const { return m_font; }
    void setFont(const UIFont& font);
    void setTextColor(const UIColor& color);
    // The titles' text shadow outside the thumb; none for no shadow.
    std::optional<UIColor> textShadowColor() const { return m_textShadowColor; }
    void setTextShadowColor(std::optional<UIColor> color);
    SlidingSegmentedControlThumb& thumb() { return *m_thumb; }
    const SlidingSegmentedControlThumb& thumb() const { return *m_thumb; }

    // Called with the newly selected index after a user's choice.
    void setChangeHandler(std::function<void(size_t)> handler) { m_changeHandler = std::move(handler); }

    size_t selectedIndex() const { return m_selectedIndex; }
    // Selects the section and moves the thumb there; an index past the end is ignored.
    void moveThumbToIndex(size_t index, bool animated);

    // Each section's rectangle within the bounds (equal shares of the width).
    CGRect rectForSection(size_t index) const;
    // The section under a point in this view's coordinates (the nearest at the ends).
    size_t sectionAtPoint(const CGPoint& point) const;

    // A finger tapping the middle of a section (does nothing for a disabled control).
    void simulateSelectSection(size_t index);

    CGSize sizeThatFits(const CGSize& size) const override;
    void layoutSubviews() override;

    bool beginTrackingWithTouch(const UITouch& touch, const UIEvent* event) override;
    bool continueTrackingWithTouch(const UITouch& touch, const UIEvent* event) override;
    void endTrackingWithTouch(const UITouch* touch, const UIEvent* event) override;
    void cancelTrackingWithEvent(const UIEvent* event) override;

protected:
    void tapCompleted(const UIEvent* event) override;

private:
    CGRect thumbFrameForSection(size_t index) const;
    void placeThumb(bool animated);
    void choose(size_t index, const UIEvent* event);
    void applyTitleLooks();

    std::vector<std::string> m_titles;
    std::vector<std::shared_ptr<UILabel>> m_labels;
    std::shared_ptr<SlidingSegmentedControlThumb> m_thumb;
    UIFont m_font;
    std::optional<UIColor> m_textShadowColor;
    size_t m_selectedIndex = 0;
    std::function<void(size_t)> m_changeHandler;
    // The current touch: where it went down, and whether it drags the thumb.
    std::optional<size_t> m_touchedSection;
    bool m_draggingThumb = false;
    double m_dragStartX = 0;
    double m_thumbStartX = 0;
};
