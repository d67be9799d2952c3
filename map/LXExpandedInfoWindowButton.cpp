#include "map/LXExpandedInfoWindowButton.h"

#include <utility>

#include "core/ui/UIFont_additions.h"
#include "core/ui/UIImage_TintableImage.h"

namespace {

// The rows are translucent in both editions, whatever the edition's element alpha.
constexpr double kBackgroundAlpha = 0.6;
constexpr double kNormalWhite = 0.19;
constexpr double kHighlightedWhite = 0.22;
constexpr double kTitleFontSize = 16;

}  // namespace

LXExpandedInfoWindowButton::LXExpandedInfoWindowButton(const void* target, UIControl::Action action,
                                                       const std::string& title)
    : UIButton(CGRectMake(0, 0, kWidth, kHeight)) {
    setBackgroundImage(imageWithColor(UIColor::colorWithWhite(kNormalWhite, kBackgroundAlpha)),
                       UIControlStateNormal);
    setBackgroundImage(imageWithColor(UIColor::colorWithWhite(kHighlightedWhite, kBackgroundAlpha)),
                       UIControlStateHighlighted);
    setTitle(title, UIControlStateNormal);
    setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    titleLabel()->setFont(appWideLightFontWithSize(kTitleFontSize));
    addTarget(target, std::move(action), UIControlEventTouchUpInside);
}
