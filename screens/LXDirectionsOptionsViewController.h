#pragma once
// The directions options, pushed by the directions screen's options button.
// The form is chosen once from the directions manager's mode when the screen
// is made: for transit, arriving at a time, departing at a time or leaving
// now, with a date picker; for any other mode, avoid highways and avoid
// tolls. Nothing is written while the user edits: closing writes the choice
// into the manager and tells the directions screen whether the options
// changed, so routes listed for the old options are dropped.
//
// The form is built the first time the screen is about to appear. A stored
// time shows as the picker's wheels land it (on their ten-minute steps, a
// passed one as the earliest they offer); closing without turning them does
// not count as a change, and stores the time shown. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIViewController.h"
#include "screens/LXDirectionsViewControllerDelegate.h"

class LXDirectionsViewController;
class SlidingSegmentedControl;
class UIDatePicker;
class UILabel;
class UISwitch;
class UIView;

class LXDirectionsOptionsViewController : public UIViewController {
public:
    static constexpr double kTransitWidth = 320;
    static constexpr double kTransitHeight = 286;
    static constexpr int kMinuteInterval = 10;
    static constexpr double kPopoverResizeDelay = 0.01;

    // Both held weakly; the form follows the manager's mode now.
    static std::shared_ptr<LXDirectionsOptionsViewController> withDelegate(
        const std::shared_ptr<LXDirectionsViewControllerDelegate>& delegate,
        const std::shared_ptr<LXDirectionsViewController>& directionsController);
    LXDirectionsOptionsViewController(std::weak_ptr<LXDirectionsViewControllerDelegate> delegate,
                                      std::weak_ptr<LXDirectionsViewController> directionsController);
    ~LXDirectionsOptionsViewController() override;

    std::string className() const override { return "LXDirectionsOptionsViewController"; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    // Transit: 320 x 286; driving: 320 x (two switch heights + 74).
    CGSize preferredContentSize() const override;

    // Writes the form into the directions manager, tells the directions screen and leaves.
    void close();
    // The date picker turned: choosing a time while "now" is selected means departing then.
    void timeChanged();

    // --- For tests and the host ---
    bool transitMode() const { return m_transitMode; }
    const std::shared_ptr<SlidingSegmentedControl>& segmentedControl() const { return m_segmentedControl; }
    const std::shared_ptr<UIDatePicker>& datePicker() const { return m_datePicker; }
    const std::shared_ptr<UISwitch>& avoidHighwaysSwitch() const { return m_avoidHighwaysSwitch; }
    const std::shared_ptr<UISwitch>& avoidTollsSwitch() const { return m_avoidTollsSwitch; }

private:
    void setUpForTransit();
    void setUpForDriving();
    void placeDrivingForm();
    bool closeTransit();
    bool closeDriving();
    bool isPhone() const;

    std::weak_ptr<LXDirectionsViewControllerDelegate> m_delegate;
    std::weak_ptr<LXDirectionsViewController> m_directionsController;
    bool m_transitMode = false;
    bool m_built = false;
    std::shared_ptr<SlidingSegmentedControl> m_segmentedControl;
    std::shared_ptr<UIDatePicker> m_datePicker;
    std::shared_ptr<UISwitch> m_avoidHighwaysSwitch;
    std::shared_ptr<UISwitch> m_avoidTollsSwitch;
    std::shared_ptr<UILabel> m_avoidHighwaysLabel;
    std::shared_ptr<UILabel> m_avoidTollsLabel;
    std::shared_ptr<UIView> m_separator;
};
