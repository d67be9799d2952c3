/*
 * Builds a row with a title, a centred value label and a slider. All three are laid out by
 * visual-format rules held in m_layout, and those rules are applied to the content view's bounds
 * on each layout pass.
 */
#include "tools/LXAlarmSliderTableViewCell.h"

#include "core/ui/UIFont_additions.h"

LXAlarmSliderTableViewCell::LXAlarmSliderTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    m_titleLabel = std::make_shared<UILabel>();
    m_titleLabel->setFont(appWideDefaultFontWithSize(16));
    m_titleLabel->setContentHuggingPriority(UILayoutPriorityDefaultHigh, UILayoutConstraintAxis::Horizontal);
    m_slider = std::make_shared<UISlider>();
    m_sliderValueLabel = std::make_shared<UILabel>();
    m_sliderValueLabel->setTextAlignment(NSTextAlignment::Center);
    m_sliderValueLabel->setContentHuggingPriority(UILayoutPriorityDefaultHigh, UILayoutConstraintAxis::Horizontal);
    contentView()->addSubview(m_titleLabel);
    contentView()->addSubview(m_slider);
    contentView()->addSubview(m_sliderValueLabel);
    // These names must match the bracketed names in the format strings, or the formats cannot find
    // their views.
    const VisualFormatLayout::Views views = {
        {"_titleLabel", m_titleLabel}, {"_slider", m_slider}, {"_sliderValueLabel", m_sliderValueLabel}};
    for (const char* format : {"V:|-8-[_titleLabel]-8-|", "V:[_sliderValueLabel(==_titleLabel)]",
                               "H:|-8-[_titleLabel]-8-[_sliderValueLabel(>=50)]-8-[_slider(>=20)]-8-|"}) {
        // Every format is added with centre-Y alignment, so the three views share one vertical
        // centre line.
        m_layout.addFormat(format, NSLayoutFormatAlignAllCenterY, views);
    }
}

void LXAlarmSliderTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    // Runs after the base layout so that the content view's bounds are current.
    m_layout.layoutInBounds(contentView()->bounds());
}
