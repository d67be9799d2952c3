#pragma once
// What a snapshot shows of an alert: the platform's look (a dimmed screen and
// a centred panel with the title, the message and the buttons, stacked when
// there are more than two) as views, so the painter draws them like any
// other. Main thread only.

#include <memory>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/AlertCenter.h"

class UIView;

// A view the size of the window holding the alert's look.
std::shared_ptr<UIView> makeAlertSnapshotView(const AlertInfo& alert, CGSize windowSize);
