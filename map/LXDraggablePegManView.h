#pragma once
// The street-level figure the user drags out of its button onto the map. It
// floats 40 points above the finger, leans the way it moves, and shows a cross
// under the finger (a sibling view, so it is not turned with the figure). It
// reports the drag to the view that holds it, which must adopt
// LXDraggablePegManViewDelegate. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIImageView.h"

class LXDraggablePegManViewDelegate;

class LXDraggablePegManView : public UIImageView {
public:
    static constexpr double kFloatHeight = 40;
    static constexpr double kCrossBelowCentre = 30;
    static constexpr double kLeanDegrees = 26;
    static constexpr double kCrossSize = 26;

    explicit LXDraggablePegManView(std::shared_ptr<UIImage> image);

    std::string className() const override { return "LXDraggablePegManView"; }

    bool isShowingCross() const { return m_showingCross; }
    // Fades the cross in or out in 0.1 s.
    void setShowingCross(bool showing);
    const std::shared_ptr<UIImageView>& crossView() const { return m_crossView; }

    // Both keep the cross under the figure. setCenter hides UIView's: call it on this type.
    void setFrame(const CGRect& frame) override;
    void setCenter(const CGPoint& center);

    void didMoveToSuperview() override;
    void touchesBegan(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesMoved(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesCancelled(const std::vector<std::shared_ptr<UITouch>>& touches,
                          const UIEvent& event) override;

private:
    LXDraggablePegManViewDelegate* holder() const;
    void placeCross();

    bool m_showingCross = false;
    std::shared_ptr<UIImageView> m_crossView;
};
