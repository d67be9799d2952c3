/*
 * Builds the title label and the right-aligned text field, and makes the cell the field's delegate
 * so Done dismisses the keyboard. Both views are laid out from visual formats on each layout pass.
 */
#include "tools/LXTextEntryTableViewCell.h"

#include "core/ui/UIFont_additions.h"

LXTextEntryTableViewCell::LXTextEntryTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    m_titleLabel = std::make_shared<UILabel>();
    m_titleLabel->setFont(appWideDefaultFontWithSize(16));
    m_titleLabel->setContentHuggingPriority(UILayoutPriorityDefaultHigh, UILayoutConstraintAxis::Horizontal);
    m_textEntryField = std::make_shared<UITextField>();
    m_textEntryField->setTextAlignment(NSTextAlignment::Right);
    m_textEntryField->setReturnKeyType(UIReturnKeyDone);
    m_textEntryField->setFont(appWideLightFontWithSize(16));
    m_textEntryField->setDelegate(this);
    contentView()->addSubview(m_titleLabel);
    contentView()->addSubview(m_textEntryField);
    const VisualFormatLayout::Views views = {{"_titleLabel", m_titleLabel}, {"_textEntryField", m_textEntryField}};
    // The field matches the label's height, and both keep at least 20 points of width, so a long
    // title can't squeeze the field away.
    for (const char* format : {"V:|-8-[_titleLabel]-8-|", "V:[_textEntryField(==_titleLabel)]",
                               "H:|-8-[_titleLabel(>=20)]-8-[_textEntryField(>=20)]-8-|"}) {
        m_layout.addFormat(format, NSLayoutFormatAlignAllCenterY, views);
    }
}

LXTextEntryTableViewCell::~LXTextEntryTableViewCell() {
    // Clears the field's delegate only while it is still this cell, so an owner that took the
    // field over keeps its own delegate.
    if (m_textEntryField->delegate() == this) {
        m_textEntryField->setDelegate(nullptr);
    }
}

bool LXTextEntryTableViewCell::textFieldShouldReturn(UITextField* textField) {
    // Done only resigns first responder; no other action follows.
    textField->resignFirstResponder();
    return true;
}

void LXTextEntryTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    m_layout.layoutInBounds(contentView()->bounds());
}
