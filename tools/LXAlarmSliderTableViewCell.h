#pragma once
// A table row with a title, a value label and a slider filling the rest,
// laid out by visual formats "V:|-8-[_titleLabel]-8-|",
// "V:[_sliderValueLabel(==_titleLabel)]" and
// "H:|-8-[_titleLabel]-8-[_sliderValueLabel(>=50)]-8-[_slider(>=20)]-8-|",
// aligned on their vertical centres; the title and the value label hug
// their text (750). Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/VisualFormatLayout.h"

class LXAlarmSliderTableViewCell : public UITableViewCell {
public:
    LXAlarmSliderTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "LXAlarmSliderTableViewCell"; }

    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<UISlider>& slider() const { return m_slider; }
    const std::shared_ptr<UILabel>& sliderValueLabel() const { return m_sliderValueLabel; }

    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UISlider> m_slider;
    std::shared_ptr<UILabel> m_sliderValueLabel;
    VisualFormatLayout m_layout;
};
