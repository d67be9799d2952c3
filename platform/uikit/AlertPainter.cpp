#include "platform/uikit/AlertPainter.h"

#include <algorithm>

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

namespace {

constexpr double kPanelWidth = 270;
constexpr double kMargin = 16;
constexpr double kButtonHeight = 44;
const UIColor kButtonBlue = UIColor::colorWithRGBA(0, 0.48, 1);

std::shared_ptr<UILabel> centredLabel(const std::string& text, const UIFont& font, double top,
                                      const UIColor& colour) {
    auto label = std::make_shared<UILabel>();
    label->setText(text);
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(NSTextAlignment::Center);
    label->setNumberOfLines(0);
    CGSize size = label->sizeThatFits({kPanelWidth - 2 * kMargin, 10000});
    label->setFrame({{kMargin, top}, {kPanelWidth - 2 * kMargin, size.height}});
    return label;
}

std::shared_ptr<UIView> hairline(double x, double y, double width, double height) {
    auto line = std::make_shared<UIView>(CGRect{{x, y}, {width, height}});
    line->setBackgroundColor(UIColor::colorWithWhite(0.8));
    return line;
}

}  // namespace

std::shared_ptr<UIView> makeAlertSnapshotView(const AlertInfo& alert, CGSize windowSize) {
    auto dim = std::make_shared<UIView>(CGRect{{0, 0}, windowSize});
    dim->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    auto panel = std::make_shared<UIView>();
    panel->setBackgroundColor(UIColor::colorWithWhite(0.97));
    panel->layer().cornerRadius = 13;
    panel->setClipsToBounds(true);

    double y = 20;
    for (const auto& [text, font] : {std::pair{alert.title, UIFont::boldSystemFontOfSize(17)},
                                     std::pair{alert.message, UIFont::systemFontOfSize(13)}}) {
        if (text.empty()) {
            continue;
        }
        auto label = centredLabel(text, font, y, UIColor::blackColor());
        y = label->frame().origin.y + label->frame().size.height + 4;
        panel->addSubview(label);
    }
    y += 16;
    // Two buttons sit side by side; more are stacked, the cancel button (first) at the bottom.
    std::vector<std::string> buttons = alert.buttons;
    const bool sideBySide = buttons.size() == 2;
    if (!sideBySide && alert.kind == AlertInfo::Kind::AlertView && !buttons.empty()) {
        std::rotate(buttons.begin(), buttons.begin() + 1, buttons.end());
    }
    panel->addSubview(hairline(0, y, kPanelWidth, 0.5));
    for (size_t i = 0; i < buttons.size(); ++i) {
        CGRect frame =
            sideBySide
                ? CGRect{{kPanelWidth / 2 * static_cast<double>(i), y}, {kPanelWidth / 2, kButtonHeight}}
                : CGRect{{0, y + kButtonHeight * static_cast<double>(i)}, {kPanelWidth, kButtonHeight}};
        auto label = std::make_shared<UILabel>(frame);
        label->setText(buttons[i]);
        label->setFont(UIFont::systemFontOfSize(17));
        label->setTextColor(kButtonBlue);
        label->setTextAlignment(NSTextAlignment::Center);
        panel->addSubview(label);
        if (sideBySide && i == 1) {
            panel->addSubview(hairline(kPanelWidth / 2, y, 0.5, kButtonHeight));
        } else if (!sideBySide && i > 0) {
            panel->addSubview(hairline(0, frame.origin.y, kPanelWidth, 0.5));
        }
    }
    double height = y + (sideBySide ? kButtonHeight : kButtonHeight * static_cast<double>(buttons.size()));
    panel->setFrame(
        {{(windowSize.width - kPanelWidth) / 2, (windowSize.height - height) / 2}, {kPanelWidth, height}});
    dim->addSubview(panel);
    return dim;
}
