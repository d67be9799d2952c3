#pragma once
// The base of every control that sits on the main map (compass, street-level
// button, shortcuts, nearby-search button, map-type menu, info window). It
// knows its map weakly (the map owns it as a subview) and gives the
// background alpha and blur of the edition. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

class LXMapView;
class UIButton;
class UIImage;
class UIImageView;

class LXMapViewElement : public UIView {
public:
    // The side of the small square elements, in points.
    static constexpr double kElementSize = 32;

    explicit LXMapViewElement(const CGRect& frame = CGRectZero) : UIView(frame) {}

    std::string className() const override { return "LXMapViewElement"; }

    // The map this element sits on; null before setMap or once the map is gone.
    std::shared_ptr<LXMapView> map() const { return m_map.lock(); }
    // Stores the map and adds the element to it as a subview.
    void setMap(const std::shared_ptr<LXMapView>& map);

    // 0.85 when the edition wants translucent elements, else 1.
    static double alphaForBackground();

    void willMoveToSuperview(UIView* newSuperview) override;

protected:
    // A light blur behind the element's bounds when the edition blurs its
    // translucent elements (the map-type menu blurs only its top row instead).
    virtual void blurForIOS8();

    // The common build of the small square elements: a plain button filling
    // the element, its backgrounds flat white `normalWhite` / `highlightedWhite`
    // at alphaForBackground, `action` on touch-up-inside. `whiteTitle` sets the
    // (never shown) title colour as most elements do.
    std::shared_ptr<UIButton> addBackgroundButton(double normalWhite, double highlightedWhite,
                                                  bool whiteTitle, std::function<void()> action);
    // The 22 by 22 icon at (5, 5).
    std::shared_ptr<UIImageView> addIconView(std::shared_ptr<UIImage> image, UIViewContentMode mode);

private:
    std::weak_ptr<LXMapView> m_map;
};
