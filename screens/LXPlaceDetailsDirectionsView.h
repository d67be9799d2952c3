/*
 * The titles are fixed at construction. setTarget supplies the two tap actions, and only a row
 * made through initWithSuperView has its label, buttons and divider attached.
 */
#pragma once
// The place-details row with directions from and to the place.
// Main thread only.

#include <functional>
#include <memory>

#include "screens/LXPlaceDetailsRowView.h"

class UIButton;
class UILabel;

class LXPlaceDetailsDirectionsView : public LXPlaceDetailsRowView {
public:
    static constexpr int kTag = 11;
    static std::shared_ptr<LXPlaceDetailsDirectionsView> initWithSuperView(UIView& superview);
    LXPlaceDetailsDirectionsView();

    std::string className() const override { return "LXPlaceDetailsDirectionsView"; }
    // from runs on the from-here button and to on the to-here button; each replaces any earlier
    // action.
    void setTarget(std::function<void()> from, std::function<void()> to);
    void resizeInCurrentSuperView() override;

    const std::shared_ptr<UIButton>& fromButton() const { return m_fromButton; }
    const std::shared_ptr<UIButton>& toButton() const { return m_toButton; }

private:
    std::shared_ptr<UILabel> m_directionsLabel;
    std::shared_ptr<UIButton> m_fromButton;
    std::shared_ptr<UIButton> m_toButton;
    std::shared_ptr<UIView> m_divider;
};
