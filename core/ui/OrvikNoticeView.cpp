#include "core/ui/OrvikNoticeView.h"

#include <optional>

#include "core/ui/UIFont_additions.h"
#include "core/ui/UIView_additions.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr double kInitialHeight = 44;
constexpr double kLabelInset = 50;  // room for the icon on the left and a margin on the right
constexpr double kLabelShift = 20;  // the label's centre lies this far right of the banner's
constexpr double kIconSide = 32;
constexpr double kIconCentreX = 24;
constexpr double kTitleFontSize = 14;
constexpr double kMinimumTitleScale = 0.8;

struct NoticeLook {
    UIColor fill;
    const char* icon;
};

std::optional<NoticeLook> lookForType(const std::string& type) {
    if (type == OrvikNoticeView::kTypeError) {
        return NoticeLook{UIColor::colorWithRGBA(134 / 255.0, 9 / 255.0, 7 / 255.0), "notice_error_icon"};
    }
    if (type == OrvikNoticeView::kTypeSuccess) {
        return NoticeLook{UIColor::colorWithRGBA(18 / 255.0, 96 / 255.0, 154 / 255.0), "notice_success_icon"};
    }
    return std::nullopt;
}

}  // namespace

OrvikNoticeView::OrvikNoticeView(const std::string& title, const std::string& type)
    : UIView(CGRect{{0, 0}, {UIScreen::mainScreen().bounds().size.width, kInitialHeight}}),
      m_title(title),
      m_type(type) {
    setAppearance();
}

void OrvikNoticeView::setAppearance() {
    for (const auto& part :
         {m_background, std::shared_ptr<UIView>(m_titleLabel), std::shared_ptr<UIView>(m_icon)}) {
        if (part) {
            part->removeFromSuperview();
        }
    }
    m_fill.reset();

    const CGRect box = bounds();
    const double width = box.size.width;
    const double height = box.size.height;
    const std::optional<NoticeLook> look = lookForType(m_type);

    m_background = std::make_shared<UIView>(box);
    m_background->setTag(kBackgroundTag);
    m_background->setAlpha(1.0);
    m_background->setClipsToBounds(true);
    m_background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    if (look) {
        // A fixed strip rather than a stretching fill: the clipping background trims it to the banner.
        m_fill = std::make_shared<UIView>(CGRect{{0, 0}, {kFillWidth, height}});
        m_fill->setBackgroundColor(look->fill);
        m_fill->setUserInteractionEnabled(false);
        m_background->insertSubview(m_fill, 0);
    }
    addSubview(m_background);

    m_titleLabel = std::make_shared<UILabel>(CGRect{{0, 0}, {width - kLabelInset, height}});
    m_titleLabel->setCenter({width / 2 + kLabelShift, height / 2});
    m_titleLabel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_titleLabel->setTextAlignment(NSTextAlignment::Left);
    m_titleLabel->setTextColor(UIColor::colorWithRGBA(230 / 255.0, 230 / 255.0, 230 / 255.0));
    m_titleLabel->setFont(appWideLightFontWithSize(kTitleFontSize));
    m_titleLabel->setAdjustsFontSizeToFitWidth(true);
    m_titleLabel->setMinimumScaleFactor(kMinimumTitleScale);
    m_titleLabel->setNumberOfLines(2);
    m_titleLabel->setShadowOffset({1, 1});
    m_titleLabel->setShadowColor(UIColor::colorWithRGBA(50 / 255.0, 50 / 255.0, 100 / 255.0, 0.5));
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
    m_titleLabel->setText(m_title);
    integraliseFrame(*m_titleLabel);
    addSubview(m_titleLabel);

    blurForIOS8(*this);

    m_icon = std::make_shared<UIImageView>();
    m_icon->setFrame({{0, 0}, {kIconSide, kIconSide}});
    m_icon->setCenter({kIconCentreX, height / 2});
    m_icon->setContentMode(UIViewContentMode::ScaleAspectFit);
    m_icon->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleHeight |
                                UIViewAutoresizingFlexibleBottomMargin);
    integraliseFrame(*m_icon);
    if (look) {
        m_icon->setImage(UIImage::imageNamed(look->icon));
    }
    addSubview(m_icon);
}
