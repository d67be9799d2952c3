#pragma once
// The street-level button on the main map. It holds the draggable figure:
// dragging it out switches the coverage layer on, and dropping it on the map
// reports the coordinate under the figure's tip to the map. A tap explains
// this in an alert. Main thread only.

#include <memory>
#include <string>

#include "map/LXDraggablePegManViewDelegate.h"
#include "map/LXMapViewElement.h"

class LXDraggablePegManView;
class UIButton;

class LXStreetViewButton : public LXMapViewElement, public LXDraggablePegManViewDelegate {
public:
    // The figure at rest, and while it is dragged (before it is moved to the finger).
    static constexpr CGRect kRestingFigureFrame{{2.5, 2.5}, {27, 27}};
    static constexpr CGRect kDraggedFigureFrame{{5, 5}, {37, 37}};
    // The figure's tip sits this far above the finger's drop point.
    static constexpr double kDropTipOffset = 8;

    LXStreetViewButton();

    std::string className() const override { return "LXStreetViewButton"; }

    // Shows the street-level help alert.
    void tapped();

    // LXDraggablePegManViewDelegate: `point` of beginTouches in this button's
    // coordinates, that of endTouches in the map's.
    void beginTouches(CGPoint point) override;
    void abortTouches() override;
    void endTouches(CGPoint point) override;

    const std::shared_ptr<UIButton>& mainButton() const { return m_mainButton; }
    const std::shared_ptr<LXDraggablePegManView>& pegManView() const { return m_pegManView; }

private:
    std::shared_ptr<UIButton> m_mainButton;
    std::shared_ptr<LXDraggablePegManView> m_pegManView;
};
