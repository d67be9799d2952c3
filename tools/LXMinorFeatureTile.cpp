/*
 * Builds tiles that put an optional icon in a fixed left column beside a justified paragraph, and
 * builds those icons from LXFeaturePicture descriptions. layoutForWidth reads the icon's current
 * frame height, so the icon must already be sized, as iconViewForPicture does, before the tile is
 * laid out.
 */
#include "tools/LXMinorFeatureTile.h"

#include <algorithm>

#include "core/ui/UIFont_additions.h"
#include "core/ui/UIView_additions.h"
#include "platform/uikit/UIImage.h"

namespace {

// The icon column (5 + 30 + 5 points) and the margin right of the text.
constexpr double kTextInset = 40;
constexpr double kReservedWidth = 45;
constexpr double kTopMargin = 6;
constexpr double kMaxTextHeight = 1000;

// A missing image stays null; with tint, the image is turned into a template so the image view's
// tint colour draws it.
std::shared_ptr<UIImage> pictureImage(const std::string& name, bool tint) {
    std::shared_ptr<UIImage> image = UIImage::imageNamed(name);
    if (image && tint) {
        return image->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate);
    }
    return image;
}

}  // namespace

// The icon may be null; then only the label is added and layout treats the icon as 0 points tall.
LXMinorFeatureTile::LXMinorFeatureTile(std::shared_ptr<UIView> iconView, const std::string& helpText)
    : m_iconView(std::move(iconView)), m_label(std::make_shared<UILabel>()) {
    m_label->setText(helpText);
    m_label->setFont(appWideLightFontWithSize(16));
    m_label->setNumberOfLines(0);
    m_label->setTextColor(UIColor::colorWithWhite(0.14));
    m_label->setTextAlignment(NSTextAlignment::Justified);
    m_label->setBackgroundColor(UIColor::clearColor());
    addSubview(m_label);
    if (m_iconView) {
        addSubview(m_iconView);
    }
}

std::shared_ptr<LXMinorFeatureTile> LXMinorFeatureTile::featureWithIconView(std::shared_ptr<UIView> iconView,
                                                                            const std::string& helpText) {
    return std::make_shared<LXMinorFeatureTile>(std::move(iconView), helpText);
}

double LXMinorFeatureTile::layoutForWidth(double width) {
    const double iconHeight = m_iconView ? m_iconView->frame().size.height : 0;
    const double textWidth = width - kReservedWidth;
    const double textHeight = m_label->sizeThatFits({textWidth, kMaxTextHeight}).height;
    // Example: width 320 gives a text width of 275; a 30-point icon beside 20 points of text puts
    // the text at y = (30 − 20) / 2 + 6 = 11, the icon's centre at (20, 20), and returns 30 + 10 =
    // 40. Taller text starts at 6 and the icon is centred on it.
    const double y = iconHeight > textHeight ? (iconHeight - textHeight) / 2 + kTopMargin : kTopMargin;
    m_label->setFrame({{kTextInset, y}, {textWidth, textHeight}});
    if (m_iconView) {
        setCenterAndIntegralise(*m_iconView, {20, CGRectGetMidY(m_label->frame()) - 1});
    }
    return std::max(iconHeight, textHeight) + 10;
}

std::shared_ptr<UIImageView> LXMinorFeatureTile::iconViewForPicture(const LXFeaturePicture& picture,
                                                                    double scale, bool tint,
                                                                    const UIColor& tintColour) {
    std::shared_ptr<UIImageView> icon;
    if (picture.animationDuration) {
        // An animation needs at least two image names; fewer gives no view at all, so callers must
        // handle null.
        if (picture.imageNames.size() < 2) {
            return nullptr;
        }
        // Names with no image are skipped, so the animation may hold fewer frames than names; the
        // first name also sets the still image.
        std::vector<std::shared_ptr<UIImage>> frames;
        for (const std::string& name : picture.imageNames) {
            if (auto image = pictureImage(name, tint)) {
                frames.push_back(std::move(image));
            }
        }
        icon = std::make_shared<UIImageView>(pictureImage(picture.imageNames.front(), tint));
        icon->setAnimationImages(std::move(frames));
        icon->setAnimationDuration(*picture.animationDuration);
    } else {
        icon = std::make_shared<UIImageView>(
            picture.imageNames.empty() ? nullptr : pictureImage(picture.imageNames.front(), tint));
    }
    // The colour only shows on template images, that is, when `tint` was set.
    icon->setTintColor(tintColour);
    if (scale != 1) {
        scaleFrameWithFactor(*icon, static_cast<float>(scale));
    }
    if (picture.animationDuration) {
        icon->startAnimating();
    }
    return icon;
}
