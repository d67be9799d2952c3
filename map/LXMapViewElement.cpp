/*
 * Shared plumbing for controls placed on the main map. setMap keeps the map weakly and inserts the
 * element into it, and each move onto a superview applies the edition's blur. The two builders
 * give subclasses a full-size flat-coloured button and a small icon. Subclasses call
 * addBackgroundButton before addIconView, so the icon, added later, draws above the button.
 */
#include "map/LXMapViewElement.h"

#include <utility>

#include "core/settings/LXProjectSettings.h"
#include "core/ui/UIImage_TintableImage.h"
#include "core/ui/UIView_additions.h"
#include "map/LXMapView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

namespace {
constexpr double kTranslucentAlpha = 0.85;
constexpr CGRect kIconFrame{{5, 5}, {22, 22}};
}  // namespace

void LXMapViewElement::setMap(const std::shared_ptr<LXMapView>& map) {
    m_map = map;
    // A null map only clears the stored one; the element is not taken off any map it already sits
    // on.
    if (map) {
        map->addSubview(shared_from_this());
    }
}

double LXMapViewElement::alphaForBackground() {
    return LXProjectSettings::shouldUseTranslucentElements() ? kTranslucentAlpha : 1.0;
}

void LXMapViewElement::willMoveToSuperview(UIView* newSuperview) {
    UIView::willMoveToSuperview(newSuperview);
    // Only a move onto a superview blurs; removal, with a null superview, does not.
    if (newSuperview != nullptr) {
        blurForIOS8();
    }
}

void LXMapViewElement::blurForIOS8() {
    ::blurForIOS8(*this);
}

std::shared_ptr<UIButton> LXMapViewElement::addBackgroundButton(double normalWhite, double highlightedWhite,
                                                                bool whiteTitle,
                                                                std::function<void()> action) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, kElementSize, kElementSize));
    // Alpha is read once here, so a later change of the setting leaves existing buttons as they
    // were built.
    const double alpha = alphaForBackground();
    button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(normalWhite, alpha)),
                               UIControlStateNormal);
    button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(highlightedWhite, alpha)),
                               UIControlStateHighlighted);
    if (whiteTitle) {
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    }
    button->addTarget(
        this, [action = std::move(action)](UIControl&, const UIEvent*) { action(); },
        UIControlEventTouchUpInside);
    addSubview(button);
    return button;
}

std::shared_ptr<UIImageView> LXMapViewElement::addIconView(std::shared_ptr<UIImage> image,
                                                           UIViewContentMode mode) {
    auto icon = std::make_shared<UIImageView>(std::move(image));
    icon->setFrame(kIconFrame);
    icon->setContentMode(mode);
    addSubview(icon);
    return icon;
}
