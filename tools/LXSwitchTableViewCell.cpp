/*
 * Makes the title label and the switch once and registers their visual-format constraints with
 * m_layout in the constructor, then applies them to the content view's bounds on each layout pass.
 * Callers set the title and wire the switch through titleLabel() and switchView().
 */
#include "tools/LXSwitchTableViewCell.h"

#include "core/ui/UIFont_additions.h"

LXSwitchTableViewCell::LXSwitchTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    m_titleLabel = std::make_shared<UILabel>();
    m_titleLabel->setFont(appWideDefaultFontWithSize(16));
    m_titleLabel->setContentHuggingPriority(UILayoutPriorityDefaultHigh, UILayoutConstraintAxis::Horizontal);
    m_switchView = std::make_shared<UISwitch>();
    contentView()->addSubview(m_titleLabel);
    contentView()->addSubview(m_switchView);
    const VisualFormatLayout::Views views = {{"_titleLabel", m_titleLabel}, {"_switchView", m_switchView}};
    for (const char* format : {"V:|-8-[_titleLabel]-8-|", "H:|-8-[_titleLabel]-(>=1)-[_switchView]-8-|"}) {
        m_layout.addFormat(format, NSLayoutFormatAlignAllCenterY, views);
    }
}

void LXSwitchTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    // Lays out against the content view's bounds after the base layout, so each pass fits the
    // current width.
    m_layout.layoutInBounds(contentView()->bounds());
}
