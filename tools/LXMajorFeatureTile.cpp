/*
 * Lays out a feature tile as a centred heading, a centred paragraph and a picture scaled to the
 * text's width, stacked top to bottom. layoutForWidth places all three and returns the height the
 * tile needs.
 */
#include "tools/LXMajorFeatureTile.h"

#include <cmath>
#include <limits>

#include "core/ui/UIFont_additions.h"
#include "platform/uikit/TextMetrics.h"
#include "platform/uikit/UIImage.h"

namespace {

constexpr double kMargin = 5;
constexpr double kGap = 12.5;
constexpr double kMaxTitleHeight = 1000;

// Multi-line with no line limit, centred, dark grey on a clear background; the heading and the
// paragraph differ only in font.
std::shared_ptr<UILabel> centredLabel(const std::string& text, const UIFont& font) {
    auto label = std::make_shared<UILabel>();
    label->setText(text);
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setTextColor(UIColor::colorWithWhite(0.14));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

}  // namespace

// A null image view is swapped for an empty one, so layout can always read and frame m_imageView.
LXMajorFeatureTile::LXMajorFeatureTile(std::shared_ptr<UIImageView> imageView, const std::string& helpText,
                                       const std::string& title)
    : m_imageView(imageView ? std::move(imageView) : std::make_shared<UIImageView>()),
      m_helpLabel(centredLabel(helpText, appWideLightFontWithSize(16))),
      m_titleLabel(centredLabel(title, appWideHeavyFontWithSize(18))) {
    addSubview(m_imageView);
    addSubview(m_helpLabel);
    addSubview(m_titleLabel);
}

std::shared_ptr<LXMajorFeatureTile> LXMajorFeatureTile::featureWithImageView(
    std::shared_ptr<UIImageView> imageView, const std::string& helpText, const std::string& title) {
    return std::make_shared<LXMajorFeatureTile>(std::move(imageView), helpText, title);
}

double LXMajorFeatureTile::layoutForWidth(double width) {
    const double textWidth = width - 2 * kMargin;
    // Each part's y comes from the bottom of the part above it, so the order heading, paragraph,
    // picture must be kept.
    const double titleHeight = m_titleLabel->sizeThatFits({textWidth, kMaxTitleHeight}).height;
    m_titleLabel->setFrame({{kMargin, kMargin}, {textWidth, titleHeight}});

    const double helpHeight =
        TextMetrics::boundingRectWithSize(m_helpLabel->text(), m_helpLabel->font(),
                                          {textWidth, std::numeric_limits<double>::infinity()}, true)
            .size.height;
    m_helpLabel->setFrame({{kMargin, CGRectGetMaxY(m_titleLabel->frame()) + kGap}, {textWidth, helpHeight}});

    // A missing picture, or one without width, takes no room rather than dividing by zero.
    const std::shared_ptr<UIImage>& image = m_imageView->image();
    const CGSize size = image ? image->size() : CGSizeZero;
    // Example: width 300 gives a text width of 290, and a 200 by 100 image then gets 290 × 100 /
    // 200 = 145 points of height.
    const double pictureHeight = size.width > 0 ? textWidth * size.height / size.width : 0;
    m_imageView->setFrame(
        {{kMargin, CGRectGetMaxY(m_helpLabel->frame()) + kGap}, {textWidth, pictureHeight}});
    // The tile's height is the picture's bottom plus the 5-point margin, matching the margin at
    // the top.
    return CGRectGetMaxY(m_imageView->frame()) + kMargin;
}
