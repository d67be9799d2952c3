/*
 * Builds one large button box per entry of kTools and wires each button to a member function of
 * this controller. The boxes are laid out again on every layout pass. The route recorder and alarm
 * entries push screens onto this screen's navigation controller. Help dismisses the sheet first
 * and asks the shared app services to show help once it is gone.
 */
#include "tools/LXMoreToolsViewController.h"

#include "core/ui/LXAppServices.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "tools/LXAlarmViewController.h"
#include "tools/LXRouteTrackerViewController.h"
#include "tools/LXToolButton.h"
#include "tools/LXToolNavigation.h"

namespace {

// One tool button: the localisation key for its caption, its image name and the controller method
// a tap calls.
struct Tool {
    const char* captionKey;
    const char* imageName;
    void (LXMoreToolsViewController::*action)();
};

// The order here is the order of the boxes in m_buttons and on screen.
constexpr Tool kTools[] = {
    {"MORE_SCREEN_HEADING_ROUTE_RECORDER", "route_tracker", &LXMoreToolsViewController::routeTrackerSelected},
    {"MORE_SCREEN_HEADING_GEO_ALARMS", "location_alarms", &LXMoreToolsViewController::alarmsSelected},
    {"MORE_SCREEN_HEADING_HELP", "help_info", &LXMoreToolsViewController::helpSelected},
};

}  // namespace

void LXMoreToolsViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setUpLayout();
}

void LXMoreToolsViewController::setUpLayout() {
    view()->setBackgroundColor(UIColor::whiteColor());
    for (const Tool& tool : kTools) {
        std::shared_ptr<UIView> box = LXToolButton::boxWithTitle(NSLocalizedString(tool.captionKey),
                                                                 UIImage::imageNamed(tool.imageName));
        // A box without a button is still shown and laid out, but tapping it does nothing.
        if (LXToolButton* button = LXToolButton::buttonInBox(*box)) {
            button->addTarget(
                this, [this, action = tool.action](UIControl&, const UIEvent*) { (this->*action)(); },
                UIControlEventTouchUpInside);
        }
        view()->addSubview(box);
        m_buttons.push_back(std::move(box));
    }
}

void LXMoreToolsViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    UINavigationItem& item = navigationItem();
    if (item.rightBarButtonItem()) {
        return;
    }
    setTitle(NSLocalizedString("MORE_SCREEN_PAGE_TITLE"));
    configureToolNavigationBar(*this);
    item.setLeftBarButtonItem(toolBarItem(LXBarButtonSystemTypeClose, [this] { closeTapped(); }));
}

void LXMoreToolsViewController::viewWillLayoutSubviews() {
    UIViewController::viewWillLayoutSubviews();
    positionLayout();
}

void LXMoreToolsViewController::positionLayout() {
    // With no boxes there is nothing to share the space between, and n would be zero in the
    // divisions below.
    if (m_buttons.empty()) {
        return;
    }
    const CGSize size = view()->bounds().size;
    const double n = static_cast<double>(m_buttons.size());
    const bool tablet = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const double index = static_cast<double>(i);
        if (tablet || size.width < size.height) {
            // Example: a 320 × 568 portrait view with three boxes gives side = (568 − 4 × 12) / 3
            // ≈ 173.3, so box 1 sits at y ≈ 173.3 + 24 = 197.3 and is 296 points wide.
            const double side = (size.height - kMargin * (n + 1)) / n;
            m_buttons[i]->setFrame(
                {{kMargin, index * side + kMargin * (index + 1)}, {size.width - 2 * kMargin, side}});
        } else {
            const double side = (size.width - kMargin * (n + 1)) / n;
            m_buttons[i]->setFrame(
                {{index * side + kMargin * (index + 1), kMargin}, {side, size.height - 2 * kMargin}});
        }
        // Each box lays out its own contents again for its new frame.
        m_buttons[i]->setNeedsLayout();
    }
}

void LXMoreToolsViewController::closeTapped() {
    dismissToolSheet(*this);
}

void LXMoreToolsViewController::routeTrackerSelected() {
    // Without a navigation controller the tap does nothing; the same holds for the alarms.
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::make_shared<LXRouteTrackerViewController>(), true);
    }
}

void LXMoreToolsViewController::alarmsSelected() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::make_shared<LXAlarmViewController>(), true);
    }
}

void LXMoreToolsViewController::helpSelected() {
    // Help is presented by the same controller, which can only take it once this screen has gone.
    dismissToolSheet(*this, [] {
        if (std::shared_ptr<LXAppServices> app = LXAppServices::shared()) {
            app->showHelp();
        }
    });
}
