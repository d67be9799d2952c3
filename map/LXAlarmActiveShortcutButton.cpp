/*
 * Builds the map's alarm shortcut: a background button whose tap goes to the map view, with the
 * alarm icon tinted white on top. A tap does nothing once the element has no map.
 */
#include "map/LXAlarmActiveShortcutButton.h"

#include "core/ui/UIImage_TintableImage.h"
#include "map/LXMapView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"

LXAlarmActiveShortcutButton::LXAlarmActiveShortcutButton()
    : LXMapViewElement(CGRectMake(0, 0, kElementSize, kElementSize)) {
    // The button is kept so callers can reach it through mainButton().
    m_mainButton = addBackgroundButton(0.14, 0.21, false, [this] { alarmShortcutTapped(); });
    addIconView(tintedImageWithStartColor(UIImage::imageNamed("location_alarms"),
                                          UIColor::colorWithWhite(1, 1), std::nullopt),
                UIViewContentMode::ScaleAspectFit);
}

void LXAlarmActiveShortcutButton::alarmShortcutTapped() {
    if (auto map = this->map()) {
        map->didTapAlarmsButton();
    }
}
