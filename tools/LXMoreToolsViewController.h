#pragma once
// The more-tools screen: three large buttons for the route recorder, the
// location alarms and help. It is the root of its own navigation controller,
// shown as a form sheet; the recorder and alarm lists are pushed inside that
// navigation controller, while help closes this screen and opens in its
// place. Main thread only.

#include <memory>
#include <vector>

#include "platform/uikit/UIViewController.h"

class LXMoreToolsViewController : public UIViewController {
public:
    LXMoreToolsViewController() = default;

    std::string className() const override { return "LXMoreToolsViewController"; }

    // Builds the tool buttons.
    void viewDidLoad() override;
    // The title, the bar's look and the close item.
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    void closeTapped();
    void routeTrackerSelected();
    void alarmsSelected();
    void helpSelected();

    // For tests and the host
    // The tool buttons' boxes, in order: route recorder, alarms, help.
    const std::vector<std::shared_ptr<UIView>>& buttons() const { return m_buttons; }
    static constexpr double kMargin = 12;

private:
    void setUpLayout();
    // Stacked on a tablet and in portrait, side by side in a phone's landscape.
    void positionLayout();

    std::vector<std::shared_ptr<UIView>> m_buttons;
};
