#pragma once
// A heading on the left and its detail on the right (3 to 7), over a button
// that fills the row: the address, telephone and website rows of place
// details, the days of the opening hours and the reviews' overview. A row
// without an action does not react visibly to touches.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "screens/LXPlaceDetailsRowView.h"

class UIButton;
class UILabel;

class LXPlaceDetailsLeftRightView : public LXPlaceDetailsRowView {
public:
    static std::shared_ptr<LXPlaceDetailsLeftRightView> initWithSuperView(UIView& superview, int tag);
    explicit LXPlaceDetailsLeftRightView(int tag);

    std::string className() const override { return "LXPlaceDetailsLeftRightView"; }
    // `action`: what a tap does; none leaves the row inert.
    void setLeftTitle(const std::string& title, const std::string& detail, std::function<void()> action);
    void resizeInCurrentSuperView() override;
    void resizeForWidth(double width);

    const std::shared_ptr<UILabel>& leftLabel() const { return m_leftLabel; }
    const std::shared_ptr<UILabel>& rightLabel() const { return m_rightLabel; }
    const std::shared_ptr<UIButton>& button() const { return m_button; }

private:
    std::shared_ptr<UILabel> m_leftLabel;
    std::shared_ptr<UILabel> m_rightLabel;
    std::shared_ptr<UIButton> m_button;
};
