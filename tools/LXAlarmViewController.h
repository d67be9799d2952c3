#pragma once
// The location-alarm list. So far an empty screen under its own name; the
// list, its cells and the editor follow with the screen itself. Main thread only.

#include "platform/uikit/UIViewController.h"

class LXAlarmViewController : public UIViewController {
public:
    std::string className() const override { return "LXAlarmViewController"; }
};
