#pragma once
// The place-details strip with a location alarm at the place and, for the
// current location, the route recorder.
// Main thread only.

#include <memory>

#include "screens/LXPlaceDetailsRowView.h"

class LXPlaceDetailsRowDelegate;
class UIButton;

class LXAlarmsTrackingView : public LXPlaceDetailsRowView {
public:
    static constexpr int kTag = 13;
    static std::shared_ptr<LXAlarmsTrackingView> initWithSuperView(UIView& superview,
                                                                   LXPlaceDetailsRowDelegate* delegate);
    explicit LXAlarmsTrackingView(LXPlaceDetailsRowDelegate* delegate);

    std::string className() const override { return "LXAlarmsTrackingView"; }
    void setIsCurrentLocation(bool isCurrentLocation) { m_isCurrentLocation = isCurrentLocation; }
    void resizeInCurrentSuperView() override;
    void setDividerShown(bool shown);

    const std::shared_ptr<UIButton>& alarmButton() const { return m_alarmButton; }
    const std::shared_ptr<UIButton>& trackingButton() const { return m_trackingButton; }

private:
    LXPlaceDetailsRowDelegate* m_delegate;
    bool m_isCurrentLocation = false;
    std::shared_ptr<UIButton> m_alarmButton;
    std::shared_ptr<UIButton> m_trackingButton;
    std::shared_ptr<UIView> m_divider;
};
