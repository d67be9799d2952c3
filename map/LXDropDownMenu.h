#pragma once
// The map-type menu in the top right corner of the main map: a button with
// the current style's name and, while open, a panel with one row for each
// other style in the standard order. Choosing a row sets the style on the map.
// The style is not stored: every launch starts on the street map. Main thread
// only.

#include <memory>
#include <string>
#include <vector>

#include "map/LXMapViewElement.h"

class UIButton;

class LXDropDownMenu : public LXMapViewElement {
public:
    static constexpr double kMenuWidth = 90;
    static constexpr double kRowHeight = 32;

    LXDropDownMenu();

    std::string className() const override { return "LXDropDownMenu"; }

    // The localised style names; a name's position is the style it stands for.
    static std::vector<std::string> standardMapModeOrder();

    bool isExpanded() const;
    // The main button's action: opens a closed panel, closes an open one.
    void toggle();
    void expand();
    void shrink();
    void dropDownButtonTapped(const UIButton& button);
    // Row number k (1 for the first row of the panel, 0 for the button's own
    // name); k beyond the names does nothing.
    void optionSelectedAtIndex(size_t k);
    void updateTitles();

    // Only visible, interactive subviews catch touches, so a closed panel lets them through to the map.
    bool pointInside(const CGPoint& point, const UIEvent* event) const override;

    const std::shared_ptr<UIView>& dropDown() const { return m_dropDown; }
    const std::shared_ptr<UIButton>& mainButton() const { return m_mainButton; }
    const std::vector<std::string>& arrayOfTitles() const { return m_arrayOfTitles; }
    const std::vector<std::shared_ptr<UIButton>>& arrayOfDropDownButtons() const {
        return m_arrayOfDropDownButtons;
    }

protected:
    // Only the button row is blurred: the open panel shows the map through its own tint.
    void blurForIOS8() override;

private:
    std::shared_ptr<UIView> m_dropDown;
    std::shared_ptr<UIButton> m_mainButton;
    std::vector<std::string> m_arrayOfTitles;
    std::vector<std::shared_ptr<UIButton>> m_arrayOfDropDownButtons;
};
