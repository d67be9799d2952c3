#include "screens/LXAlarmsTrackingView.h"

#include "core/managers/LXRouteTrackerManager.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIButton.h"
#include "screens/LXPlaceDetailsRowDelegate.h"

std::shared_ptr<LXAlarmsTrackingView> LXAlarmsTrackingView::initWithSuperView(
    UIView& superview, LXPlaceDetailsRowDelegate* delegate) {
    auto row = std::make_shared<LXAlarmsTrackingView>(delegate);
    superview.addSubview(row);
    row->addSubview(row->m_alarmButton);
    row->addSubview(row->m_trackingButton);
    row->addSubview(row->m_divider);
    return row;
}

LXAlarmsTrackingView::LXAlarmsTrackingView(LXPlaceDetailsRowDelegate* delegate)
    : LXPlaceDetailsRowView(kTag), m_delegate(delegate) {
    m_alarmButton = makeActionButton();
    m_trackingButton = makeActionButton();
    m_divider = makeDivider();
}

void LXAlarmsTrackingView::resizeInCurrentSuperView() {
    setFrame({CGPoint{0, 0}, CGSize{rowWidth(), kRowHeight}});
    LXPlaceDetailsRowDelegate* delegate = m_delegate;
    m_alarmButton->setTitle(NSLocalizedString("PLACE_DETAILS_HEADING_GEO_ALARMS"), UIControlStateNormal);
    setButtonAction(*m_alarmButton, [delegate] { delegate->alarmsTapped(); });
    if (m_isCurrentLocation) {
        layoutTwoButtons(*m_alarmButton, *m_trackingButton, *m_divider);
        const bool recording = LXRouteTrackerManager::sharedManager().isTracking();
        m_trackingButton->setTitle(NSLocalizedString(recording ? "ROUTE_RECORDER_STOP_RECORDING"
                                                               : "PLACE_DETAILS_HEADING_ROUTE_RECORDER"),
                                   UIControlStateNormal);
        setButtonAction(*m_trackingButton, [delegate] { delegate->trackingTapped(); });
    } else {
        layoutOneButton(*m_alarmButton, *m_divider);
        m_trackingButton->setFrame(CGRectZero);
    }
}

void LXAlarmsTrackingView::setDividerShown(bool shown) {
    placeDivider(*m_divider, frame().size.width / 2, shown);
}
