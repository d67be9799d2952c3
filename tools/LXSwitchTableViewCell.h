#pragma once
// A table row with a title at the left and a switch at the right, laid out
// by visual formats "V:|-8-[_titleLabel]-8-|" and
// "H:|-8-[_titleLabel]-(>=1)-[_switchView]-8-|", aligned on their vertical
// centres; the title hugs its text (750). Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/VisualFormatLayout.h"

class LXSwitchTableViewCell : public UITableViewCell {
public:
    LXSwitchTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    std::string className() const override { return "LXSwitchTableViewCell"; }

    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<UISwitch>& switchView() const { return m_switchView; }

    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UISwitch> m_switchView;
    VisualFormatLayout m_layout;
};
