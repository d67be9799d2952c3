#pragma once
// One of the more-tools screen's large buttons: an icon above a caption of up
// to two lines. The button always lives as the first subview of a box view
// that carries its frame and look (a grey box with a light border, lighter
// while the button is pressed) and grows with the box. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class UIImage;

class LXToolButton : public UIButton {
public:
    static constexpr int kTag = 13;

    // Use boxWithTitle(): a tool button is only ever made inside its box.
    LXToolButton(const std::string& title, std::shared_ptr<UIImage> image);

    std::string className() const override { return "LXToolButton"; }

    // Makes the button with its icon and caption inside a new box and returns
    // the box; the button is the box's first subview.
    static std::shared_ptr<UIView> boxWithTitle(const std::string& title, std::shared_ptr<UIImage> image);
    // The button inside a box made by boxWithTitle(), or null.
    static LXToolButton* buttonInBox(const UIView& box);

    // Also lightens the box while highlighted.
    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;

    const std::shared_ptr<UIImageView>& icon() const { return m_icon; }
    const std::shared_ptr<UILabel>& label() const { return m_label; }

private:
    // The icon 17 points above the middle, the caption 22 points below it.
    void layoutVertical();

    std::shared_ptr<UIImageView> m_icon;
    std::shared_ptr<UILabel> m_label;
};
