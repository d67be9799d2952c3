#include "core/ui/UIView_additions.h"

#include <memory>

#include "core/settings/LXProjectSettings.h"
#include "core/ui/LXRectRoundedToPixels.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/NSStringCompare.h"
#include "platform/uikit/UIVisualEffectView.h"

namespace {

constexpr double kBlurAlpha = 0.7;
// How far a stretched blur reaches above the view (the status bar's height).
constexpr double kStretchAbove = 40;

void applyPlaceDetailsShadow(UIView& view) {
    UIViewLayer& layer = view.layer();
    layer.shadowOffset = CGSizeZero;
    layer.shadowColor = UIColor::colorWithWhite(0.6, 1.0);
    layer.shadowOpacity = 1.0;
    layer.shadowRadius = 1.0;
}

}  // namespace

void setOriginLX(UIView& view, CGPoint origin) {
    CGRect frame = view.frame();
    frame.origin = origin;
    view.setFrame(frame);
}

void setOriginYCoordinate(UIView& view, double y) {
    CGRect frame = view.frame();
    frame.origin.y = y;
    view.setFrame(frame);
}

void scaleFrameWithFactor(UIView& view, double factor) {
    CGRect frame = view.frame();
    double width = frame.size.width * factor;
    double height = frame.size.height * factor;
    view.setFrame(CGRectMake(frame.origin.x - (width - frame.size.width) / 2,
                             frame.origin.y - (height - frame.size.height) / 2, width, height));
}

void setCenterAndIntegralise(UIView& view, CGPoint center) {
    CGSize size = view.frame().size;
    view.setFrame(LXRectRoundedToPixels(
        CGRectMake(center.x - size.width / 2, center.y - size.height / 2, size.width, size.height)));
}

void integraliseFrame(UIView& view) {
    view.setFrame(LXRectRoundedToPixels(view.frame()));
}

void applyShadowForPlaceDetails(UIView& view) {
    applyPlaceDetailsShadow(view);
}

void applyShadowForPlaceDetailsButton(UIView& view) {
    applyPlaceDetailsShadow(view);
}

void blurForIOS8WithFrame(UIView& view, const CGRect& frame, bool autoresize) {
    if (!LXProjectSettings::shouldBlurTranslucentElements() ||
        compareNumeric(DeviceProfile::current().systemVersion, "8.0") ==
            NSComparisonResult::OrderedAscending) {
        return;
    }
    std::shared_ptr<UIView> blur;
    for (const auto& subview : view.subviews()) {
        if (subview->tag() == kBlurViewTag) {
            blur = subview;
            break;
        }
    }
    if (!blur) {
        blur = std::make_shared<UIVisualEffectView>(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::Light));
        blur->setAlpha(kBlurAlpha);
        blur->setTag(kBlurViewTag);
        blur->setUserInteractionEnabled(false);
        view.addSubview(blur);
    }
    blur->setFrame(frame);
    if (autoresize) {
        blur->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    }
    view.sendSubviewToBack(blur.get());
}

void blurForIOS8Stretched(UIView& view, bool stretched) {
    CGSize size = view.bounds().size;
    CGRect frame = stretched ? CGRectMake(0, -kStretchAbove, size.width, size.height + kStretchAbove)
                             : CGRectMake(0, 0, size.width, size.height);
    blurForIOS8WithFrame(view, frame, true);
}

void blurForIOS8(UIView& view) {
    blurForIOS8Stretched(view, false);
}

void blurForIOS8NavigationBar(UIView& view) {
    blurForIOS8Stretched(view, true);
}
