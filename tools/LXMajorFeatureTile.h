#pragma once
// A tile for a large new feature: a heading, a paragraph and a picture as
// wide as the text. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tools/LXFeatureTile.h"

class LXMajorFeatureTile : public LXFeatureTile {
public:
    // The image view, the paragraph and the heading, added in that order.
    LXMajorFeatureTile(std::shared_ptr<UIImageView> imageView, const std::string& helpText,
                       const std::string& title);

    std::string className() const override { return "LXMajorFeatureTile"; }

    static std::shared_ptr<LXMajorFeatureTile> featureWithImageView(std::shared_ptr<UIImageView> imageView,
                                                                    const std::string& helpText,
                                                                    const std::string& title);

    // Heading, paragraph and picture stacked 12.5 points apart inside a
    // 5-point margin; the picture fills the width with its proportions kept
    // (no height without an image or for one of no width).
    double layoutForWidth(double width) override;

    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<UILabel>& helpLabel() const { return m_helpLabel; }
    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }

private:
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UILabel> m_helpLabel;
    std::shared_ptr<UILabel> m_titleLabel;
};
