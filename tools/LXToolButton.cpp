/*
 * boxWithTitle makes a tool button, wraps it in a bordered box given the button's frame, and
 * returns the box. The button's flexible autoresizing mask makes it follow the box as the box
 * resizes. Pressing calls setHighlighted, which recolours that box through superview(), and each
 * layout pass places the icon and caption about the middle.
 */
#include "tools/LXToolButton.h"

#include "core/ui/UIFont_additions.h"
#include "core/ui/UIView_additions.h"
#include "platform/uikit/UIImage.h"

namespace {

constexpr double kIconSide = 40;
constexpr double kCaptionHeight = 40;

UIColor boxColour(bool highlighted) {
    return UIColor::colorWithWhite(highlighted ? 0.98 : 0.94);
}

}  // namespace

LXToolButton::LXToolButton(const std::string& title, std::shared_ptr<UIImage> image)
    : m_icon(std::make_shared<UIImageView>(std::move(image))), m_label(std::make_shared<UILabel>()) {
    setTag(kTag);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

    // The icon gets a fixed 40-point frame, and centre mode draws the image unscaled within it.
    m_icon->setFrame({{0, 0}, {kIconSide, kIconSide}});
    m_icon->setContentMode(UIViewContentMode::Center);

    m_label->setText(title);
    m_label->setFont(appWideDefaultFontWithSize(14));
    m_label->setTextColor(UIColor::colorWithWhite(0.31));
    m_label->setTextAlignment(NSTextAlignment::Center);
    m_label->setNumberOfLines(2);
    m_label->setBackgroundColor(UIColor::clearColor());

    addSubview(m_icon);
    addSubview(m_label);
}

std::shared_ptr<UIView> LXToolButton::boxWithTitle(const std::string& title, std::shared_ptr<UIImage> image) {
    auto button = std::make_shared<LXToolButton>(title, std::move(image));
    auto box = std::make_shared<UIView>(button->frame());
    box->layer().borderWidth = 1;
    box->layer().borderColor = UIColor::colorWithWhite(0.8);
    box->setBackgroundColor(boxColour(false));
    box->addSubview(button);
    return box;
}

LXToolButton* LXToolButton::buttonInBox(const UIView& box) {
    // Null when the box is empty or its first subview isn't a tool button.
    return box.subviews().empty() ? nullptr : dynamic_cast<LXToolButton*>(box.subviews().front().get());
}

void LXToolButton::setHighlighted(bool highlighted) {
    UIButton::setHighlighted(highlighted);
    // Without a superview, highlighting changes only the button itself.
    if (UIView* box = superview()) {
        box->setBackgroundColor(boxColour(highlighted));
    }
}

void LXToolButton::layoutSubviews() {
    UIButton::layoutSubviews();
    layoutVertical();
}

void LXToolButton::layoutVertical() {
    const CGSize size = bounds().size;
    // For example, with 100×100 bounds the icon is centred at (50, 33) and the caption at (50,
    // 72).
    setCenterAndIntegralise(*m_icon, {size.width / 2, size.height / 2 - 17});
    m_label->setFrame({{0, 0}, {size.width, kCaptionHeight}});
    // The caption starts at full width and 40 points high, then shrinks to fit its text of at most
    // two lines before it is centred.
    m_label->sizeToFit();
    setCenterAndIntegralise(*m_label, {size.width / 2, size.height / 2 + 22});
}
