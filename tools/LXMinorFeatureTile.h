#pragma once
// A tile with a small icon on the left beside a paragraph: one help topic or
// one small new feature. Also makes the icons the help and what's-new screens
// put in these tiles. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "tools/LXFeatureTile.h"

// What a help or feature row shows beside its text: one image, or an
// animation through several images, one pass every `animationDuration` seconds.
struct LXFeaturePicture {
    std::vector<std::string> imageNames;
    std::optional<double> animationDuration;  // set for an animation

    static LXFeaturePicture image(std::string name) { return {{std::move(name)}, std::nullopt}; }
    static LXFeaturePicture animation(std::vector<std::string> names, double seconds) {
        return {std::move(names), seconds};
    }
};

class LXMinorFeatureTile : public LXFeatureTile {
public:
    // The label, then the icon view (when there is one), added to the tile.
    LXMinorFeatureTile(std::shared_ptr<UIView> iconView, const std::string& helpText);

    std::string className() const override { return "LXMinorFeatureTile"; }

    // A new tile: the text in a justified paragraph, the icon view beside it.
    static std::shared_ptr<LXMinorFeatureTile> featureWithIconView(std::shared_ptr<UIView> iconView,
                                                                   const std::string& helpText);

    // The paragraph 40 points in, the icon centred 20 points in beside it,
    // both vertically centred on the taller of the two, 6 points from the top.
    double layoutForWidth(double width) override;

    const std::shared_ptr<UIView>& iconView() const { return m_iconView; }
    const std::shared_ptr<UILabel>& label() const { return m_label; }

    // The icon of a help or feature row: the picture's image (drawn as a
    // template in `tintColour` when `tint` is set), or its animation started at
    // once, scaled about its centre by `scale`. Null for an animation of fewer
    // than two images, which gets no row.
    static std::shared_ptr<UIImageView> iconViewForPicture(const LXFeaturePicture& picture, double scale,
                                                           bool tint, const UIColor& tintColour);

private:
    std::shared_ptr<UIView> m_iconView;
    std::shared_ptr<UILabel> m_label;
};
