#include "tools/LXHelpViewController.h"

#include "core/ui/LXBarButtonItem.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIView.h"

void LXHelpViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle(NSLocalizedString("GENERIC_HELP"));
    view()->setBackgroundColor(UIColor::colorWithWhite(0.11));
    auto close = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeClose);
    if (auto button = close->customButton()) {
        button->addTarget(
            this, [this](UIControl&, const UIEvent*) { closeHelp(); }, UIControlEventTouchUpInside);
    }
    navigationItem().setLeftBarButtonItem(close);
}

void LXHelpViewController::closeHelp() {
    // Help has been seen: it does not open by itself again.
    NSUserDefaults::standardUserDefaults().setBool(true, "Show How To Details");
    dismissViewControllerAnimated(true);
}
