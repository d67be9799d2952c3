// The directions screen: building the form, the modes and options, swapping,
// asking for directions, appearing, and making room for the keyboard and banners.

#include "screens/LXDirectionsViewController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapScreen.h"
#include "core/ui/LXAppServices.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/UIFont_additions.h"
#include "core/ui/UIImage_TintableImage.h"
#include "core/ui/UIScreen_additions.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/ui/UIViewController_additions.h"
#include "core/ui/UIView_additions.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "screens/LXDirectionsOptionsViewController.h"

namespace {

constexpr double kModeButtonCentreY = 20;
constexpr double kSeparatorGap = 10;
constexpr double kFieldHeight = 32;
constexpr double kFieldLeft = 10;
// Room the swap button takes right of the fields.
constexpr double kSwapWidth = 40;
constexpr double kSwapGap = 6;
constexpr CGSize kFieldLabelSize{45, 20};
// The line under the selected mode sits this far below the button's centre.
constexpr double kIndicatorOffset = 14;
constexpr double kFieldFontSize = 15;

UIColor separatorColour() {
    return UIColor::lightGrayColor();
}

std::shared_ptr<UIView> separatorView(const CGRect& frame) {
    auto line = std::make_shared<UIView>(frame);
    line->setBackgroundColor(separatorColour());
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleBottomMargin);
    return line;
}

}  // namespace

std::shared_ptr<LXDirectionsViewController> LXDirectionsViewController::withDestinations(
    const std::vector<std::string>& destinations,
    const std::shared_ptr<LXDirectionsViewControllerDelegate>& delegate) {
    auto screen = std::make_shared<LXDirectionsViewController>(destinations, delegate);
    screen->buildForm();
    return screen;
}

LXDirectionsViewController::LXDirectionsViewController(
    std::vector<std::string> destinations, std::weak_ptr<LXDirectionsViewControllerDelegate> delegate)
    : m_initialDestinations(std::move(destinations)), m_delegate(std::move(delegate)) {}

LXDirectionsViewController::~LXDirectionsViewController() {
    stopObserving();
    RunLoop::main().cancelTarget(this);
    if (m_directionsTableView) {
        m_directionsTableView->setDelegate(nullptr);
        m_directionsTableView->setDataSource(nullptr);
    }
    for (auto& field : m_textFields) {
        field->setDelegate(nullptr);
    }
}

std::shared_ptr<LXDirectionsViewController> LXDirectionsViewController::sharedSelf() {
    return std::static_pointer_cast<LXDirectionsViewController>(shared_from_this());
}

bool LXDirectionsViewController::isPhone() const {
    // The phone layout serves an idiom that cannot be read.
    return UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiom::Pad;
}

double LXDirectionsViewController::topGuide() const {
    return topLayoutGuide().length;
}

UIView& LXDirectionsViewController::wrapperView() const {
    if (m_scrollContainer) {
        return *m_scrollContainer;
    }
    return *const_cast<LXDirectionsViewController*>(this)->view();
}

void LXDirectionsViewController::later(double delay, void (LXDirectionsViewController::*fn)()) {
    std::weak_ptr<UIViewController> weak = weak_from_this();
    RunLoop::main().postAfter(
        delay,
        [weak, fn] {
            if (auto alive = weak.lock()) {
                (static_cast<LXDirectionsViewController&>(*alive).*fn)();
            }
        },
        this);
}

// --- Building the form ---

void LXDirectionsViewController::buildForm() {
    UIView& root = *view();
    const double width = root.bounds().size.width;
    std::string from = m_initialDestinations.size() > 0 ? m_initialDestinations[0] : "";
    std::string to = m_initialDestinations.size() > 1 ? m_initialDestinations[1] : "";
    m_textFields.clear();
    root.setClipsToBounds(true);

    NSNotificationCenter& centre = NSNotificationCenter::defaultCenter();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    auto onSelf = [weak](void (LXDirectionsViewController::*fn)()) {
        return [weak, fn](const NSNotification&) {
            if (auto alive = weak.lock()) {
                (static_cast<LXDirectionsViewController&>(*alive).*fn)();
            }
        };
    };
    m_observers.push_back(centre.addObserver(this, kReloadDirectionsStepsNotification, nullptr,
                                             onSelf(&LXDirectionsViewController::reloadDirectionsSteps)));
    m_observers.push_back(centre.addObserver(this, kReloadDirectionsAutocompleteNotification, nullptr,
                                             onSelf(&LXDirectionsViewController::reloadAutocomplete)));
    m_bookmarkMatches.clear();
    m_contactMatches.clear();

    if (isPhone()) {
        m_observers.push_back(centre.addObserver(
            this, UIKeyboardDidShowNotification, nullptr, [weak](const NSNotification& notification) {
                if (auto alive = weak.lock()) {
                    static_cast<LXDirectionsViewController&>(*alive).keyboardShown(notification);
                }
            }));
        m_observers.push_back(centre.addObserver(this, UIKeyboardDidHideNotification, nullptr,
                                                 onSelf(&LXDirectionsViewController::keyboardHidden)));
        m_scrollContainer = std::make_shared<UIScrollView>(root.bounds());
        root.addSubview(m_scrollContainer);
        m_scrollContainer->setContentInset({topGuide(), 0, 0, 0});
        m_scrollContainer->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                               UIViewAutoresizingFlexibleHeight);
    }
    UIView& wrapper = wrapperView();
    wrapper.setBackgroundColor(UIColor::colorWithWhite(1.0, 1.0));

    LXDirectionsManager& manager = LXDirectionsManager::sharedManager();
    m_directionsStepsMode = manager.directionsSteps() && !manager.directionsSteps()->empty();
    if (m_directionsStepsMode) {
        later(kStepsAtCreationDelay, &LXDirectionsViewController::reloadDirectionsSteps);
    }

    struct ModeButton {
        std::shared_ptr<UIButton>* button;
        int tag;
        const char* image;
        CGSize size;
        UIEdgeInsets insets;
        double slot;
    };
    const ModeButton buttons[] = {
        {&m_drivingButton, kDrivingTag, "driving", {30, 30}, {0, 0, 0, 0}, 0.5},
        {&m_cyclingButton, kCyclingTag, "cycling", {36, 30}, {0, 0, 0, 0}, 1.5},
        {&m_walkingButton, kWalkingTag, "walking", {32, 20}, {0, 8, 0, 8}, 2.5},
        {&m_transitButton, kTransitTag, "public_transit", {30, 20}, {0, 8, 0, 8}, 3.5},
        {&m_settingsButton, kOptionsTag, "settings_gear", {30, 20}, {0, 3, 0, 3}, 4.5},
    };
    for (const auto& mode : buttons) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame({CGPointZero, mode.size});
        button->setTag(mode.tag);
        setImageNamed(mode.image, *button);
        button->imageView()->setContentMode(UIViewContentMode::ScaleAspectFit);
        button->setImageEdgeInsets(mode.insets);
        button->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                                    UIViewAutoresizingFlexibleRightMargin);
        setCenterAndIntegralise(*button, {width * mode.slot / 5, kModeButtonCentreY});
        wrapper.addSubview(button);
        *mode.button = std::move(button);
    }

    const std::string& mode = manager.directionsTransportMode();
    UIButton* selected = m_drivingButton.get();
    if (mode == "BICYCLING") {
        selected = m_cyclingButton.get();
    } else if (mode == "WALKING") {
        selected = m_walkingButton.get();
    } else if (mode == "TRANSIT") {
        selected = m_transitButton.get();
    }
    if (mode == "BICYCLING" || mode == "WALKING") {
        m_settingsButton->setEnabled(false);
    }
    std::weak_ptr<UIView> weakSelected = selected->weak_from_this();
    RunLoop::main().postAfter(
        kIndicatorDelay,
        [weak, weakSelected] {
            auto alive = weak.lock();
            auto button = weakSelected.lock();
            if (alive && button) {
                static_cast<LXDirectionsViewController&>(*alive).setUpSelectedIndicatorWithCurrent(
                    static_cast<UIButton&>(*button));
            }
        },
        this);

    const double pixel = pixelWidthInPoints(UIScreen::mainScreen());
    m_firstSeparator =
        separatorView({{0, CGRectGetMaxY(m_settingsButton->frame()) + kSeparatorGap}, {width, pixel}});
    wrapper.addSubview(m_firstSeparator);

    const char* labels[] = {"DIRECTIONS_ENTRY_FROM", "DIRECTIONS_ENTRY_TO"};
    const std::string texts[] = {from, to};
    double top = CGRectGetMaxY(m_firstSeparator->frame()) + kSeparatorGap;
    for (int i = 0; i < 2; ++i) {
        auto label = std::make_shared<UILabel>(CGRect{CGPointZero, kFieldLabelSize});
        label->setText(stringWithFormat(" %@:", NSLocalizedString(labels[i])));
        label->setTextColor(UIColor::darkGrayColor());
        label->setFont(appWideDefaultFontWithSize(kFieldFontSize));

        auto field = std::make_shared<UITextField>(
            CGRect{{kFieldLeft, top}, {width - kFieldLeft - kSwapWidth - kSwapGap, kFieldHeight}});
        field->setTag(i == 0 ? kFromFieldTag : kToFieldTag);
        field->setBorderStyle(UITextBorderStyleRoundedRect);
        field->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        field->setText(texts[i]);
        field->setFont(appWideDefaultFontWithSize(kFieldFontSize));
        field->setTextColor(UIColor::darkGrayColor());
        field->setDelegate(this);
        field->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
        field->setLeftView(label);
        field->setLeftViewMode(UITextFieldViewModeAlways);
        field->setClearButtonMode(UITextFieldViewModeAlways);
        field->setReturnKeyType(i == 0 ? UIReturnKeyNext : UIReturnKeyRoute);
        wrapper.addSubview(field);
        top = CGRectGetMaxY(field->frame()) + kSeparatorGap;
        m_textFields.push_back(std::move(field));
    }

    m_swapButton = UIButton::buttonWithType(UIButtonType::Custom);
    m_swapButton->setFrame(
        {{width - kSwapWidth - 3, CGRectGetMaxY(m_textFields[0]->frame()) + 5 - 25}, {kSwapWidth, 50}});
    m_swapButton->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    m_swapButton->setTag(kSwapTag);
    m_swapButton->setImage(UIImage::imageNamed("swap_destinations"), UIControlStateNormal);
    m_swapButton->addTarget(
        this,
        [weak](UIControl&, const UIEvent*) {
            if (auto alive = weak.lock()) {
                static_cast<LXDirectionsViewController&>(*alive).swapToAndFrom();
            }
        },
        UIControlEventTouchUpInside);
    wrapper.addSubview(m_swapButton);

    m_secondSeparator =
        separatorView({{0, CGRectGetMaxY(m_textFields[1]->frame()) + kSeparatorGap}, {width, pixel}});
    wrapper.addSubview(m_secondSeparator);

    m_directionsTableView =
        std::make_shared<UITableView>(CGRect{{0, CGRectGetMaxY(m_secondSeparator->frame())}, {width, 0}});
    placeListBelowForm();
    if (isPhone()) {
        m_directionsTableView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        m_directionsTableView->setBounces(false);
    } else {
        m_directionsTableView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                                   UIViewAutoresizingFlexibleHeight);
    }
    m_directionsTableView->setScrollsToTop(false);
    m_directionsTableView->setDelegate(this);
    m_directionsTableView->setDataSource(this);
    m_directionsTableView->setSeparatorInset(UIEdgeInsetsZero);
    wrapper.addSubview(m_directionsTableView);
    wrapper.bringSubviewToFront(m_secondSeparator.get());
}

void LXDirectionsViewController::setImageNamed(const std::string& name, UIButton& button) {
    auto image = UIImage::imageNamed(name);
    button.setImage(image, UIControlStateNormal);
    button.setImage(tintedImageWithStartColor(image, UIColor::colorWithWhite(0.5, 1.0), std::nullopt),
                    UIControlStateHighlighted);
    button.setShowsTouchWhenHighlighted(true);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    button.addTarget(
        this,
        [weak](UIControl& control, const UIEvent*) {
            if (auto alive = weak.lock()) {
                static_cast<LXDirectionsViewController&>(*alive).transportModeTapped(
                    static_cast<UIButton&>(control));
            }
        },
        UIControlEventTouchUpInside);
}

// --- The mode line and the options line ---

CGRect LXDirectionsViewController::indicatorFrameUnder(const UIButton& button) const {
    const double inset = std::trunc(button.imageEdgeInsets().left);
    const CGRect frame = button.frame();
    return {{frame.origin.x + inset, CGRectGetMidY(frame) + kIndicatorOffset},
            {frame.size.width - 2 * inset, 1}};
}

void LXDirectionsViewController::setUpSelectedIndicatorWithCurrent(UIButton& button) {
    if (m_selectedTransportView) {
        m_selectedTransportView->removeFromSuperview();
    }
    m_selectedTransportView = std::make_shared<UIView>(indicatorFrameUnder(button));
    m_selectedTransportView->setBackgroundColor(UIColor::lightGrayColor());
    m_selectedTransportView->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                                                 UIViewAutoresizingFlexibleRightMargin);
    wrapperView().addSubview(m_selectedTransportView);
    updateSettingsBar();
}

void LXDirectionsViewController::updateSettingsBar() {
    if (!m_selectedTransportView) {
        return;  // the first mode line is still to come; it updates this line then
    }
    if (!m_selectedOptionsView) {
        m_selectedOptionsView = std::make_shared<UIView>(indicatorFrameUnder(*m_settingsButton));
        m_selectedOptionsView->setBackgroundColor(UIColor::lightGrayColor());
        m_selectedOptionsView->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                                                   UIViewAutoresizingFlexibleRightMargin);
        m_selectedOptionsView->setAlpha(0);
        wrapperView().addSubview(m_selectedOptionsView);
    }
    setCenterAndIntegralise(*m_selectedOptionsView,
                            {m_settingsButton->center().x, m_selectedTransportView->center().y});
    const double alpha = settingsAreCustom() ? 1.0 : 0.0;
    std::weak_ptr<UIView> line = m_selectedOptionsView;
    UIView::animateWithDuration(
        kIndicatorAnimationDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
        [line, alpha] {
            if (auto view = line.lock()) {
                view->setAlpha(alpha);
            }
        },
        nullptr);
}

bool LXDirectionsViewController::settingsAreCustom() {
    LXDirectionsManager& manager = LXDirectionsManager::sharedManager();
    const std::string& mode = manager.directionsTransportMode();
    if (mode == "BICYCLING" || mode == "WALKING") {
        return false;
    }
    if (mode == "TRANSIT") {
        return !manager.transitTimeIsNow();
    }
    return manager.avoidHighways() || manager.avoidTolls();
}

void LXDirectionsViewController::transportModeTapped(UIButton& button) {
    setLoadingRoute(false);
    LXDirectionsManager& manager = LXDirectionsManager::sharedManager();
    const std::string previousMode = manager.directionsTransportMode();

    if (&button != m_settingsButton.get() && m_selectedTransportView) {
        const CGRect target = indicatorFrameUnder(button);
        std::weak_ptr<UIView> line = m_selectedTransportView;
        UIView::animateWithDuration(
            kIndicatorAnimationDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
            [line, target] {
                if (auto view = line.lock()) {
                    view->setFrame(target);
                }
            },
            nullptr);
    }

    auto resetTransitTime = [&manager] {
        manager.setTransitTimeIsNow(true);
        manager.setTransitTimeIsArrive(true);
        manager.setTransitTimeDate(std::nullopt);
    };
    if (&button == m_transitButton.get()) {
        manager.setDirectionsTransportMode("TRANSIT");
        m_settingsButton->setEnabled(true);
    } else if (&button == m_cyclingButton.get()) {
        manager.setDirectionsTransportMode("BICYCLING");
        m_settingsButton->setEnabled(false);
        resetTransitTime();
    } else if (&button == m_walkingButton.get()) {
        manager.setDirectionsTransportMode("WALKING");
        m_settingsButton->setEnabled(false);
        resetTransitTime();
    } else if (&button == m_settingsButton.get()) {
        if (UINavigationController* navigation = navigationController()) {
            navigation->pushViewController(
                LXDirectionsOptionsViewController::withDelegate(m_delegate.lock(), sharedSelf()), true);
        }
    } else {
        manager.setDirectionsTransportMode("DRIVING");
        m_settingsButton->setEnabled(true);
        resetTransitTime();
    }

    if (m_directionsStepsMode && manager.directionsTransportMode() != previousMode) {
        manager.clearCurrentDirections();
        m_directionsTableView->reloadData();
        clearAutocomplete();
        m_directionsStepsMode = false;
    }
    updateSettingsBar();
}

void LXDirectionsViewController::reloadAfterChangingOptions(bool changed) {
    if (m_directionsStepsMode && changed) {
        LXDirectionsManager::sharedManager().clearCurrentDirections();
        m_directionsTableView->reloadData();
        clearAutocomplete();
        m_directionsStepsMode = false;
    }
    updateSettingsBar();
    setLoadingRoute(false);
}

// --- Swapping ---

void LXDirectionsViewController::swapToAndFrom() {
    setLoadingRoute(false);
    for (auto& field : m_textFields) {
        if (field->isFirstResponder()) {
            field->resignFirstResponder();
        }
    }
    LXDirectionsManager::sharedManager().reverseDestinations();
    updateTextFields();
    std::weak_ptr<UIView> button = m_swapButton;
    UIView::animateWithDuration(
        kIndicatorAnimationDuration,
        [button] {
            if (auto view = button.lock()) {
                view->setTransform(CGAffineTransformMakeRotation(std::numbers::pi));
            }
        },
        [button](bool) {
            if (auto view = button.lock()) {
                view->setTransform(CGAffineTransformIdentity);
            }
        });
    if (m_directionsStepsMode) {
        getDirections();
    }
}

void LXDirectionsViewController::updateTextFields() {
    const auto& destinations = LXDirectionsManager::sharedManager().destinations();
    if (destinations.size() < 2) {
        LXLog("ERROR!!!");
    }
    for (size_t i = 0; i < m_textFields.size() && i < destinations.size(); ++i) {
        m_textFields[i]->setText(destinations[i]);
    }
}

// --- Asking for directions ---

void LXDirectionsViewController::setLoadingRoute(bool loading) {
    m_loadingRoute = loading;
    navigationItem().setRightBarButtonItem(loading ? m_loadingItem : m_routeItem);
}

void LXDirectionsViewController::getDirections() {
    if (!m_loadingItem) {
        // Asked before the screen first appeared (a routing hand-over): the items come now.
        makeBarItems();
    }
    m_awaitingDirections = true;
    setLoadingRoute(true);
    // The answer comes once, on the main thread; the screen stays until then,
    // as the routes it asked for are shown even when it was closed meanwhile.
    auto self = sharedSelf();
    LXDirectionsManager::sharedManager().requestDirectionsWithCallback(
        [self](std::optional<nlohmann::json> result, std::optional<std::string> error) {
            self->directionsAnswered(std::move(result), error);
        });
    for (auto& field : m_textFields) {
        field->resignFirstResponder();
    }
    AnalyticsClient::sharedClient().logEvent(kFetchedEvent);
}

void LXDirectionsViewController::directionsAnswered(std::optional<nlohmann::json> result,
                                                    const std::optional<std::string>& error) {
    m_awaitingDirections = false;
    setLoadingRoute(false);
    LXDirectionsManager& manager = LXDirectionsManager::sharedManager();
    if (error) {
        presentErrorWithTitle(*this, *error);
        manager.clearCurrentDirections();
        reloadAutocomplete();
        return;
    }
    LXLocationManager::sharedManager().setCurrentLocationTrackingMode(0);
    manager.clearCurrentDirections();
    if (result) {
        // Handed over, not copied: a long answer is large.
        manager.loadDirectionsResult(std::move(*result));
    }
    std::shared_ptr<LXMapScreen> map = LXMapScreen::shared();
    if (map && map->detailViewShown()) {
        map->hideDetailViewAnimated(true);
    }
    closeForRoutes();
    NSNotificationCenter::defaultCenter().postNotificationName(kReloadDirectionsStepsNotification, this);
}

void LXDirectionsViewController::closeForRoutes() {
    // The map screen presents on behalf of the main stack it is the root of.
    std::shared_ptr<LXAppServices> app = LXAppServices::shared();
    UINavigationController* mainStack = app ? app->navigationController().get() : nullptr;
    UINavigationController* navigation = navigationController();
    // Only while this screen is what the map screen presents: a screen
    // closed before the answer came leaves whatever is shown now alone.
    if (!mainStack || !navigation || mainStack->presentedViewController() != navigation) {
        return;
    }
    // An answer quicker than the screen's own arrival closes it once it has arrived.
    dismissPresentedViewControllerWhenSettled(*mainStack, true);
}

// --- Appearing and closing ---

void LXDirectionsViewController::makeBarItems() {
    std::weak_ptr<UIViewController> weak = weak_from_this();
    auto onSelf = [weak](void (LXDirectionsViewController::*fn)()) {
        return [weak, fn](UIControl&, const UIEvent*) {
            if (auto alive = weak.lock()) {
                (static_cast<LXDirectionsViewController&>(*alive).*fn)();
            }
        };
    };
    m_routeItem = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeRoute);
    if (auto button = m_routeItem->customButton()) {
        button->addTarget(this, onSelf(&LXDirectionsViewController::getDirections),
                          UIControlEventTouchUpInside);
    }
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
    spinner->startAnimating();
    m_loadingItem = std::make_shared<UIBarButtonItem>(std::shared_ptr<UIView>(spinner));
    navigationItem().setHidesBackButton(true);
    auto closeItem = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeClose);
    if (auto button = closeItem->customButton()) {
        button->addTarget(this, onSelf(&LXDirectionsViewController::close), UIControlEventTouchUpInside);
    }
    navigationItem().setLeftBarButtonItem(closeItem);
}

void LXDirectionsViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    setTitle(NSLocalizedString("GENERIC_DIRECTIONS"));
    makeBarItems();
    // A request handed over before the screen appeared is still on its way: keep its spinner.
    setLoadingRoute(m_awaitingDirections);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    RunLoop::main().postAfter(
        kAppearanceLayoutDelay,
        [weak] {
            if (auto alive = weak.lock()) {
                static_cast<LXDirectionsViewController&>(*alive).layoutForErrorWithDelta(0);
            }
        },
        this);
}

void LXDirectionsViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (isPhone()) {
        return;
    }
    std::weak_ptr<LXDirectionsViewControllerDelegate> delegate = m_delegate;
    std::weak_ptr<UIViewController> weak = weak_from_this();
    RunLoop::main().postAfter(
        kAppearanceLayoutDelay,
        [weak, delegate] {
            auto map = delegate.lock();
            if (weak.lock() && map) {
                map->updateDirectionsPopoverSizeAnimated(true);
            }
        },
        this);
}

void LXDirectionsViewController::close() {
    UINavigationController* navigation = navigationController();
    UIViewController* presenter = navigation ? navigation->presentingViewController() : nullptr;
    if (presenter) {
        presenter->dismissViewControllerAnimated(true);
    }
    stopObserving();
}

void LXDirectionsViewController::stopObserving() {
    NSNotificationCenter& centre = NSNotificationCenter::defaultCenter();
    for (auto token : m_observers) {
        centre.removeObserver(token);
    }
    m_observers.clear();
}

void LXDirectionsViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    UIViewController::didRotateFromInterfaceOrientation(from);
    m_directionsTableView->reloadData();
    correctTableViewHeight();
}

// --- Room for the list, the keyboard and banners ---

void LXDirectionsViewController::viewWillLayoutSubviews() {
    UIViewController::viewWillLayoutSubviews();
    placeListBelowForm();
}

// On an iPad the list starts at the second separator's bottom and takes the
// rest of the view (nothing while the view is shorter than the form). Placed
// at every layout: the view's autoresizing alone would carry it above the
// separator once a popover has made the view shorter than the form.
void LXDirectionsViewController::placeListBelowForm() {
    if (m_scrollContainer || !m_directionsTableView || !m_secondSeparator) {
        return;
    }
    const CGSize size = view()->bounds().size;
    const CGRect separator = m_secondSeparator->frame();
    const double height = std::max(0.0, std::trunc(size.height - separator.origin.y));
    m_directionsTableView->setFrame({{0, CGRectGetMaxY(separator)}, {size.width, height}});
}

CGSize LXDirectionsViewController::preferredContentSize() const {
    if (!m_directionsTableView) {
        return {kPreferredWidth, 0};
    }
    return {kPreferredWidth, m_directionsTableView->frame().origin.y + kAutocompleteRowHeight +
                                 m_directionsTableView->contentSize().height};
}

void LXDirectionsViewController::correctTableViewHeight() {
    if (m_scrollContainer) {
        CGRect frame = m_directionsTableView->frame();
        frame.size.height = m_directionsTableView->contentSize().height;
        m_directionsTableView->setFrame(frame);
        m_scrollContainer->setContentSize({view()->bounds().size.width, CGRectGetMaxY(frame)});
    }
    if (auto map = m_delegate.lock()) {
        map->updateDirectionsPopoverSizeAnimated(true);
    }
}

void LXDirectionsViewController::layoutForErrorWithDelta(double delta) {
    if (!m_scrollContainer) {
        UIView& wrapper = wrapperView();
        for (const auto& subview : wrapper.subviews()) {
            if (subview->className() == "OrvikNoticeView") {
                continue;
            }
            const CGPoint centre = subview->center();
            setCenterAndIntegralise(*subview, {centre.x, centre.y + delta});
        }
    } else {
        const double top = topGuide() + (notificationShown(*this) ? noticeHeight(*this) : 0);
        UIEdgeInsets insets = m_scrollContainer->contentInset();
        insets = {top, 0, insets.bottom, 0};
        m_scrollContainer->setContentInset(insets);
        m_scrollContainer->setScrollIndicatorInsets(insets);
    }
    correctTableViewHeight();
}

void LXDirectionsViewController::keyboardShown(const NSNotification& notification) {
    if (!m_scrollContainer) {
        return;
    }
    double keyboard = 0;
    const auto& info = notification.userInfo;
    if (info.is_object()) {
        auto frame = info.find("UIKeyboardFrameBeginUserInfoKey");
        if (frame != info.end() && frame->is_array() && frame->size() == 4 && (*frame)[2].is_number() &&
            (*frame)[3].is_number()) {
            keyboard = std::min((*frame)[2].get<double>(), (*frame)[3].get<double>());
        }
    }
    const double top = topGuide() + (notificationShown(*this) ? noticeHeight(*this) : 0);
    m_scrollContainer->setContentInset({top, 0, keyboard, 0});
    m_scrollContainer->setScrollIndicatorInsets({top, 0, keyboard, 0});
}

void LXDirectionsViewController::keyboardHidden() {
    if (!m_scrollContainer) {
        return;
    }
    const double top = topGuide() + (notificationShown(*this) ? noticeHeight(*this) : 0);
    m_scrollContainer->setContentInset({top, 0, 0, 0});
    m_scrollContainer->setScrollIndicatorInsets({top, 0, 0, 0});
}
