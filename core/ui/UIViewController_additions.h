#pragma once
// Presenting and sizing modal screens: every presentation of the app goes
// through presentViewController() below, and form sheets and popovers are
// sized with setSizeForModalPresentation(). Main thread only.

#include <functional>
#include <memory>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/UIViewController.h"

// Presents `controller` on `presenter`. With `dismissCurrent` set while the
// presenter already presents another controller, that one is dismissed first
// (animated only when `animated` is set and it is not a popover) and the new
// one is presented, with `animated` and `completion`, once the dismissal has
// completed. Otherwise presents at once. Inside a controller's own member
// functions call it as ::presentViewController (the member of that name
// hides it).
void presentViewController(UIViewController& presenter, std::shared_ptr<UIViewController> controller,
                           bool animated, bool dismissCurrent, std::function<void()> completion);

// Has `presenter` dismiss what it presents now (animated as asked, no
// completion). The platform refuses a dismissal while a controller of that
// presentation is still coming in or going: then the dismissal waits for
// the end of that transition and happens if the same controller is still
// presented there. For closing a screen in reply to an answer, which may
// come at any moment.
void dismissPresentedViewControllerWhenSettled(UIViewController& presenter, bool animated);
// Whether `controller` is on screen and stays there: its view is in a
// window and neither it nor a container of it is being dismissed.
bool isOnScreenAndStaying(const UIViewController& controller);

// Remembers `size` with the controller (single precision, as the form-sheet
// fix reads it back) and makes it the preferred content size.
void setSizeForModalPresentation(UIViewController& controller, CGSize size);
// The size remembered by setSizeForModalPresentation(); zero when never set.
CGSize modalSize(const UIViewController& controller);

// Before 9.0, a form sheet on a tablet did not always keep its controller's
// size: this sets the bounds of the sheet (the superview of the controller's
// view) to modalSize(). Does nothing on 9.0 and later, on phones, for other
// presentation styles and for controllers without a modal size.
void applyFormSheetSizeFix(UIViewController& controller);
// Makes applyFormSheetSizeFix() run after every controller's
// viewWillLayoutSubviews. Done once when the program starts; calling it
// again is harmless.
void installFormSheetSizeFix();
