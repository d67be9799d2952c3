#pragma once
// A table row with a title at the left and a right-aligned text field
// filling the rest, laid out by visual formats:
//   "V:|-8-[_titleLabel]-8-|", "V:[_textEntryField(==_titleLabel)]",
//   "H:|-8-[_titleLabel(>=20)]-8-[_textEntryField(>=20)]-8-|"
// all aligned on their vertical centres; the title hugs its text (750), so
// the field takes the spare width. The field's delegate is the cell (Done
// resigns it) until an owner takes it over. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/VisualFormatLayout.h"

class LXTextEntryTableViewCell : public UITableViewCell, public UITextFieldDelegate {
public:
    LXTextEntryTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);
    ~LXTextEntryTableViewCell() override;

    std::string className() const override { return "LXTextEntryTableViewCell"; }

    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<UITextField>& textEntryField() const { return m_textEntryField; }

    bool textFieldShouldReturn(UITextField* textField) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UITextField> m_textEntryField;
    VisualFormatLayout m_layout;
};
