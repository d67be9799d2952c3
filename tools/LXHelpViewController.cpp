#include "tools/LXHelpViewController.h"

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIView.h"

void LXHelpViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle(NSLocalizedString("GENERIC_HELP"));
    view()->setBackgroundColor(UIColor::colorWithWhite(0.11));
}
