#pragma once
// The shortcut to the location alarms, shown on the main map while an alarm
// is active. Main thread only.

#include <memory>
#include <string>

#include "map/LXMapViewElement.h"

class UIButton;

class LXAlarmActiveShortcutButton : public LXMapViewElement {
public:
    LXAlarmActiveShortcutButton();

    std::string className() const override { return "LXAlarmActiveShortcutButton"; }

    // Tells the map (which tells the map screen to open the alarm list).
    void alarmShortcutTapped();

    const std::shared_ptr<UIButton>& mainButton() const { return m_mainButton; }

private:
    std::shared_ptr<UIButton> m_mainButton;
};
