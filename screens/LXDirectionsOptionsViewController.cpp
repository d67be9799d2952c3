#include "screens/LXDirectionsOptionsViewController.h"

#include "core/managers/LXDirectionsManager.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/UIFont_additions.h"
#include "core/ui/UIScreen_additions.h"
#include "core/ui/UIView_additions.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/SlidingSegmentedControl.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISwitch.h"
#include "screens/LXDirectionsViewController.h"

namespace {

enum TransitChoice : size_t { kArrive = 0, kDepart = 1, kNow = 2 };

constexpr double kPhoneControlBand = 54;
constexpr double kPadControlBand = 44;
constexpr double kSwitchMargin = 10;
constexpr double kLabelWidth = 200;
constexpr double kLabelFontSize = 16;
constexpr double kControlFontSize = 15;
// Room around the two switches in the driving form's preferred height.
constexpr double kDrivingExtraHeight = 74;

}  // namespace

std::shared_ptr<LXDirectionsOptionsViewController> LXDirectionsOptionsViewController::withDelegate(
    const std::shared_ptr<LXDirectionsViewControllerDelegate>& delegate,
    const std::shared_ptr<LXDirectionsViewController>& directionsController) {
    return std::make_shared<LXDirectionsOptionsViewController>(delegate, directionsController);
}

LXDirectionsOptionsViewController::LXDirectionsOptionsViewController(
    std::weak_ptr<LXDirectionsViewControllerDelegate> delegate,
    std::weak_ptr<LXDirectionsViewController> directionsController)
    : m_delegate(std::move(delegate)),
      m_directionsController(std::move(directionsController)),
      m_transitMode(LXDirectionsManager::sharedManager().directionsTransportMode() == "TRANSIT") {}

LXDirectionsOptionsViewController::~LXDirectionsOptionsViewController() {
    RunLoop::main().cancelTarget(this);
}

bool LXDirectionsOptionsViewController::isPhone() const {
    // The phone layout serves an idiom that cannot be read.
    return UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiom::Pad;
}

void LXDirectionsOptionsViewController::loadView() {
    auto scroll = std::make_shared<UIScrollView>(UIScreen::mainScreen().applicationFrame());
    scroll->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scroll->setBackgroundColor(UIColor::colorWithWhite(1.0, 1.0));
    setView(scroll);
}

void LXDirectionsOptionsViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    setTitle(NSLocalizedString(m_transitMode ? "DIRECTIONS_TRANSIT_OPTIONS_PAGE_TITLE"
                                             : "DIRECTIONS_DRIVING_OPTIONS_PAGE_TITLE"));
    // Built once: appearing again (after a sheet over it, say) keeps what the user set.
    if (!m_built) {
        m_built = true;
        if (m_transitMode) {
            setUpForTransit();
        } else {
            setUpForDriving();
        }
    }
    navigationItem().setHidesBackButton(true);
    auto back = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeBack);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    if (auto button = back->customButton()) {
        button->addTarget(
            this,
            [weak](UIControl&, const UIEvent*) {
                if (auto alive = weak.lock()) {
                    static_cast<LXDirectionsOptionsViewController&>(*alive).close();
                }
            },
            UIControlEventTouchUpInside);
    }
    navigationItem().setLeftBarButtonItem(back);
}

void LXDirectionsOptionsViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    std::weak_ptr<LXDirectionsViewController> directions = m_directionsController;
    RunLoop::main().postAfter(
        kPopoverResizeDelay,
        [weak, directions] {
            auto screen = directions.lock();
            auto map = screen ? screen->delegate() : nullptr;
            if (weak.lock() && map) {
                map->updateDirectionsPopoverSizeAnimated(true);
            }
        },
        this);
}

CGSize LXDirectionsOptionsViewController::preferredContentSize() const {
    if (m_transitMode) {
        return {kTransitWidth, kTransitHeight};
    }
    // A switch keeps its own size, whatever frame it is made with.
    return {kTransitWidth, 2 * UISwitch::kSize.height + kDrivingExtraHeight};
}

// --- The forms ---

void LXDirectionsOptionsViewController::setUpForTransit() {
    UIView& root = *view();
    const double width = root.bounds().size.width;
    const double band = isPhone() ? kPhoneControlBand : kPadControlBand;
    LXDirectionsManager& manager = LXDirectionsManager::sharedManager();

    m_segmentedControl = std::make_shared<SlidingSegmentedControl>(
        std::vector<std::string>{NSLocalizedString("DIRECTIONS_TRANSIT_OPTIONS_ARRIVE"),
                                 NSLocalizedString("DIRECITONS_TRANSIT_OPTIONS_DEPART"),
                                 NSLocalizedString("DIRECTIONS_TRANSIT_OPTIONS_NOW")});
    m_segmentedControl->setFont(appWideMediumFontWithSize(kControlFontSize));
    m_segmentedControl->setTextShadowColor(UIColor::clearColor());
    m_segmentedControl->thumb().setTextShadowColor(UIColor::clearColor());
    m_segmentedControl->sizeToFit();
    m_segmentedControl->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                                            UIViewAutoresizingFlexibleRightMargin);
    setCenterAndIntegralise(*m_segmentedControl, {width / 2, band / 2});
    std::weak_ptr<UIViewController> weak = weak_from_this();
    m_segmentedControl->setChangeHandler([weak](size_t index) {
        auto alive = weak.lock();
        if (!alive || index != kNow) {
            return;
        }
        auto& screen = static_cast<LXDirectionsOptionsViewController&>(*alive);
        screen.m_datePicker->setDate(RunLoop::main().now());
    });
    root.addSubview(m_segmentedControl);

    const double now = RunLoop::main().now();
    m_datePicker = std::make_shared<UIDatePicker>(CGRect{{0, band}, {width, UIDatePicker::kHeight}});
    m_datePicker->setMinuteInterval(kMinuteInterval);
    m_datePicker->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    m_datePicker->setMinimumDate(now);
    m_datePicker->setDate(now);
    m_datePicker->addTarget(
        this,
        [weak](UIControl&, const UIEvent*) {
            if (auto alive = weak.lock()) {
                static_cast<LXDirectionsOptionsViewController&>(*alive).timeChanged();
            }
        },
        UIControlEventValueChanged);
    root.addSubview(m_datePicker);

    size_t index = kNow;
    if (!manager.transitTimeIsNow()) {
        index = manager.transitTimeIsArrive() ? kArrive : kDepart;
        if (auto date = manager.transitTimeDate()) {
            m_datePicker->setDate(*date);
        }
    }
    m_segmentedControl->moveThumbToIndex(index, false);
}

void LXDirectionsOptionsViewController::setUpForDriving() {
    UIView& root = *view();
    LXDirectionsManager& manager = LXDirectionsManager::sharedManager();
    auto makeSwitch = [&](bool on) {
        auto toggle = std::make_shared<UISwitch>(CGRectZero);
        toggle->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        toggle->setOnTintColor(UIColor::colorWithWhite(0.3, 1.0));
        toggle->setOn(on);
        root.addSubview(toggle);
        return toggle;
    };
    auto makeLabel = [&](const char* key) {
        auto label = std::make_shared<UILabel>(CGRectZero);
        label->setText(NSLocalizedString(key));
        label->setFont(appWideDefaultFontWithSize(kLabelFontSize));
        root.addSubview(label);
        return label;
    };
    m_avoidHighwaysSwitch = makeSwitch(manager.avoidHighways());
    m_avoidTollsSwitch = makeSwitch(manager.avoidTolls());
    m_avoidHighwaysLabel = makeLabel("DIRECTIONS_DRIVING_OPTIONS_AVOID_HIGHWAYS");
    m_avoidTollsLabel = makeLabel("DIRECTIONS_DRIVING_OPTIONS_AVOID_TOLLS");
    if (isPhone()) {
        m_separator = std::make_shared<UIView>(CGRectZero);
        m_separator->setBackgroundColor(UIColor::lightGrayColor());
        m_separator->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                         UIViewAutoresizingFlexibleBottomMargin);
        root.addSubview(m_separator);
    }
    placeDrivingForm();
}

void LXDirectionsOptionsViewController::placeDrivingForm() {
    if (!m_avoidHighwaysSwitch) {
        return;
    }
    // Measured from the top layout guide, which is known only once the view is in its place.
    const double width = view()->bounds().size.width;
    const double guide = topLayoutGuide().length;
    const CGSize size = m_avoidHighwaysSwitch->frame().size;
    m_avoidHighwaysSwitch->setFrame(
        {{width - size.width - kSwitchMargin, guide + kSwitchMargin}, {size.width, size.height}});
    const double secondTop = CGRectGetMaxY(m_avoidHighwaysSwitch->frame()) + kSwitchMargin + guide;
    m_avoidTollsSwitch->setFrame(
        {{width - size.width - kSwitchMargin, secondTop}, {size.width, size.height}});
    m_avoidHighwaysLabel->setFrame({{kSwitchMargin, guide + kSwitchMargin}, {kLabelWidth, size.height}});
    m_avoidTollsLabel->setFrame({{kSwitchMargin, secondTop}, {kLabelWidth, size.height}});
    if (m_separator) {
        m_separator->setFrame({{0, CGRectGetMaxY(m_avoidTollsSwitch->frame()) + kSwitchMargin},
                               {width, pixelWidthInPoints(UIScreen::mainScreen())}});
    }
}

void LXDirectionsOptionsViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    placeDrivingForm();
}

void LXDirectionsOptionsViewController::timeChanged() {
    if (m_segmentedControl && m_segmentedControl->selectedIndex() == kNow) {
        m_segmentedControl->moveThumbToIndex(kDepart, true);
    }
}

// --- Closing ---

bool LXDirectionsOptionsViewController::closeTransit() {
    LXDirectionsManager& manager = LXDirectionsManager::sharedManager();
    const bool wasNow = manager.transitTimeIsNow();
    const bool wasArrive = manager.transitTimeIsArrive();
    const std::optional<double> stored = manager.transitTimeDate();
    const double picked = m_datePicker->date();
    // A stored time shows as the wheels land it (a passed one as the earliest
    // they offer): wheels left there are the same choice.
    const bool dateDiffers = !stored || m_datePicker->pickableDate(*stored) != picked;

    switch (m_segmentedControl->selectedIndex()) {
        case kNow: {
            const bool changed = manager.transitTimeDate().has_value() || !(wasNow && wasArrive);
            manager.setTransitTimeDate(std::nullopt);
            manager.setTransitTimeIsNow(true);
            manager.setTransitTimeIsArrive(true);
            return changed;
        }
        case kDepart: {
            const bool changed = wasNow || wasArrive || dateDiffers;
            manager.setTransitTimeDate(picked);
            manager.setTransitTimeIsNow(false);
            manager.setTransitTimeIsArrive(false);
            return changed;
        }
        default: {
            const bool changed = wasNow || !wasArrive || dateDiffers;
            manager.setTransitTimeDate(picked);
            manager.setTransitTimeIsNow(false);
            manager.setTransitTimeIsArrive(true);
            return changed;
        }
    }
}

bool LXDirectionsOptionsViewController::closeDriving() {
    LXDirectionsManager& manager = LXDirectionsManager::sharedManager();
    const bool highways = m_avoidHighwaysSwitch->isOn();
    const bool tolls = m_avoidTollsSwitch->isOn();
    const bool changed = highways != manager.avoidHighways() || tolls != manager.avoidTolls();
    manager.setAvoidTolls(tolls);
    manager.setAvoidHighways(highways);
    return changed;
}

void LXDirectionsOptionsViewController::close() {
    if (!m_built) {
        return;  // nothing was shown, so nothing was chosen
    }
    auto keep = shared_from_this();
    const bool changed = m_transitMode ? closeTransit() : closeDriving();
    if (auto directions = m_directionsController.lock()) {
        directions->reloadAfterChangingOptions(changed);
    }
    if (UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}
