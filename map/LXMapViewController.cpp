#include "map/LXMapViewController.h"

#include <algorithm>
#include <cmath>

#include "app/LXAppDelegate.h"
#include "app/LXProjectSettings.h"
#include "core/location/LXLocationManager.h"
#include "core/managers/LXAlarmManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMarker.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIPopoverPresentationController_LX_PopoverAdditions.h"
#include "core/ui/UIToolbar_additions.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/ui/UIViewController_additions.h"
#include "core/ui/UIView_additions.h"
#include "core/web/LXJavascriptBridge.h"
#include "map/LXDirectionsOverlay.h"
#include "map/LXMapView.h"
#include "map/LXStreetViewViewController.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapGeometry.h"
#include "platform/net/NSURLCache.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIView.h"
#include "screens/LXDirectionsViewController.h"
#include "screens/LXModalSearchNavigationController.h"
#include "screens/LXPlaceDetailsViewController.h"
#include "screens/LXRadarSearchViewController.h"
#include "screens/LXSearchAutocompleteViewController.h"
#include "screens/LXSearchTextField.h"
#include "tools/LXAlarmViewController.h"
#include "tools/LXMoreToolsViewController.h"
#include "tools/LXRouteTrackerStatisticsViewController.h"
#include "tools/LXRouteTrackerViewController.h"

namespace {

bool g_appeared = false;  // once per process

constexpr const char* kTrackingModeDidChangeNotification = "LXNLocationTrackingModeDidChangeNotification";
constexpr const char* kSearchStringKey = "SearchString";
constexpr CGSize kAlarmsSheetSize{320, 480};
constexpr CGSize kRadarSheetSize{320, 500};
constexpr CGSize kRouteTrackerSheetSize{320, 480};
constexpr CGSize kMoreToolsSheetSize{320, 480};
// The street-level range at zoom 0, halved at every zoom level.
constexpr double kStreetViewRangeAtZoomZero = 2293760;

std::shared_ptr<LXBarButtonItem> imageItem(const std::string& image, CGSize size) {
    return LXBarButtonItem::buttonWithImage(UIImage::imageNamed(image), size);
}

// Wires an item's button (touch up inside) to `action`.
void setItemAction(const std::shared_ptr<LXBarButtonItem>& item, std::function<void()> action) {
    if (auto button = item->customButton()) {
        button->addTarget(
            item.get(), [action = std::move(action)](UIControl&, const UIEvent*) { action(); },
            UIControlEventTouchUpInside);
    }
}

bool isLocalisedErrorFor(const std::string& error, const char* code) {
    // The bridge hands over the localised text of a known code, and an unknown code as it stands.
    return error == code || error == LXJavascriptBridge::localizedStringForErrorCode(code);
}

}  // namespace

void LXMapViewController::resetFirstAppearance() {
    g_appeared = false;
}

LXMapViewController::LXMapViewController() {
    m_isMidDismissal = false;
    m_lastGeocodedCurrentLocationTimestamp.reset();
    m_lastGeocodedCurrentLocationCoordinate = {0, 0};
    registerForNotifications();
}

LXMapViewController::~LXMapViewController() {
    for (auto token : m_observers) {
        NSNotificationCenter::defaultCenter().removeObserver(token);
    }
}

void LXMapViewController::registerForNotifications() {
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    m_observers.push_back(
        center.addObserverForName(kTrackingModeDidChangeNotification, nullptr,
                                  [this](const NSNotification&) { updateCurrentLocationButtonUI(); }));
    m_observers.push_back(
        center.addObserverForName(LXMapView::kTrafficLayerVisibilityDidChangeNotification, nullptr,
                                  [this](const NSNotification&) { updateTrafficButtonUI(); }));
}

std::shared_ptr<LXMapViewController> LXMapViewController::sharedSelf() {
    return std::static_pointer_cast<LXMapViewController>(shared_from_this());
}

bool LXMapViewController::isPad() const {
    // The phone layout serves an idiom that cannot be read.
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
}

void LXMapViewController::didReceiveMemoryWarning() {
    UIViewController::didReceiveMemoryWarning();
    if (auto cache = NSURLCache::sharedURLCache()) {
        cache->removeAllCachedResponses();
    }
}

// --- Building the view ---

void LXMapViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    const CGRect bounds = view()->bounds();
    m_toolbar = std::make_shared<UIToolbar>(
        CGRect{0, bounds.size.height - kToolbarHeight, bounds.size.width, kToolbarHeight});
    configureColourSchemeWithTranslucency(*m_toolbar, LXProjectSettings::shouldUseTranslucentElements());
    view()->addSubview(m_toolbar);

    m_mapView = LXMapView::mapWithFrame(bounds, MapCameraPosition::cameraWithTarget({0, 0}, 3));
    m_mapView->setDelegate(std::weak_ptr<LXMapViewDelegate>(sharedSelf()));
    view()->addSubview(m_mapView);
    view()->bringSubviewToFront(m_toolbar.get());

    addButtonsToNavigationBar();
    createSearchViewController();
    createDetailView();

    m_directionsOverlay = LXDirectionsOverlay::overlayWithDelegate(*this);
}

void LXMapViewController::createDetailView() {
    m_detailViewController = std::make_shared<LXPlaceDetailsViewController>(this);
    m_detailViewController->view()->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));

    m_detailViewControllerWrapper = std::make_shared<LXModalNavigationController>(m_detailViewController);
    configureColourSchemeWithTranslucency(m_detailViewControllerWrapper->navigationBar(), true);

    if (isPad()) {
        UIViewLayer& layer = m_detailViewControllerWrapper->view()->layer();
        layer.shadowOffset = {0, 0};
        layer.shadowColor = UIColor::blackColor();
        layer.shadowRadius = 1;
        layer.shadowOpacity = 0.7;
        layer.masksToBounds = false;
        m_detailViewControllerWrapper->view()->setAlpha(0);
    }

    updateDetailViewPresentationStyleForTraitCollection(traitCollection());
    m_detailViewControllerWrapper->view()->setAutoresizingMask(UIViewAutoresizingNone);
    m_detailViewControllerWrapper->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    positionDetailViewIfChild();
}

// --- Appearing ---

void LXMapViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    m_mapView->startRenderingMap();
    if (UINavigationController* navigation = navigationController()) {
        configureColourSchemeWithTranslucency(navigation->navigationBar(),
                                              LXProjectSettings::shouldUseTranslucentElements());
    }
    LXAlarmManager::sharedManager().updateAlarms();
    m_mapView->setNeedsLayout();
    performCustomLayout();
}

void LXMapViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (!g_appeared) {
        g_appeared = true;
        if (auto* app = LXAppDelegate::shared()) {
            app->showHelpOrNewFeaturesIfFirstLaunch();
        }
    }
    LXLocationManager::sharedManager().startMonitoringUserIfAuthorised();
    m_mapView->setNeedsLayout();
}

void LXMapViewController::viewWillDisappear(bool animated) {
    m_isMidDismissal = true;
    UIViewController::viewWillDisappear(animated);
    m_mapView->stopRenderingMap();
}

void LXMapViewController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    m_isMidDismissal = false;
}

// --- Layout ---

void LXMapViewController::viewWillLayoutSubviews() {
    UIViewController::viewWillLayoutSubviews();
    performCustomLayout();
}

void LXMapViewController::performCustomLayout() {
    if (!isViewLoaded()) {
        return;
    }
    double stripBottom = 0;
    if (m_directionsOverlay) {
        m_directionsOverlay->updateFrame();
        const CGRect strip = m_directionsOverlay->frame();
        stripBottom = std::max(strip.origin.y + strip.size.height, 0.0);
    }
    updateNavigationBarVisibility();
    if (m_directionsItem) {
        if (auto button = m_directionsItem->customButton()) {
            button->sizeToFit();
        }
    }
    const double top = topLayoutGuide().length;

    double elementOffset = stripBottom + top;
    if (notificationShown(*this)) {
        const double banner = noticeHeight(*this);
        if (stripBottom > 0) {
            setOriginYCoordinate(*m_directionsOverlay, top + banner);
        }
        elementOffset += banner;
    } else if (stripBottom > 0) {
        setOriginYCoordinate(*m_directionsOverlay, top);
    }
    m_mapView->setElementOffset(elementOffset);

    const CGRect bounds = view()->bounds();
    const UITraitCollection traits = traitCollection();
    const bool mainEdition = LXProjectSettings::appModeIsEqual(0);
    UINavigationItem& item = navigationItem();
    m_mapView->setFrame(bounds);
    if (traits.verticalSizeClass == UIUserInterfaceSizeClass::Regular &&
        traits.horizontalSizeClass == UIUserInterfaceSizeClass::Compact) {
        m_mapView->setPaddingExcludingElements({stripBottom + top, 0, kToolbarHeight, 0});
        configureColourSchemeWithTranslucency(*m_toolbar, true);
        const CGRect map = m_mapView->frame();
        m_toolbar->setFrame(
            {0, map.origin.y + map.size.height - kToolbarHeight, bounds.size.width, kToolbarHeight});
        item.setRightBarButtonItems({m_searchItem});
        if (!mainEdition) {
            item.setLeftBarButtonItems({});
        }
        auto space = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace, nullptr);
        std::vector<std::shared_ptr<UIBarButtonItem>> items{space, m_locationItem, space};
        if (mainEdition) {
            items.insert(items.end(), {m_trafficItem, space, m_contactsItem, space});
        }
        items.insert(items.end(), {m_bookmarksItem, space, m_helpItem, space});
        m_toolbar->setItems(std::move(items));
    } else {
        m_mapView->setPaddingExcludingElements({stripBottom + top, 0, 0, 0});
        m_toolbar->setFrame({0, bounds.size.height, bounds.size.width, kToolbarHeight});
        m_toolbar->setItems({});
        if (mainEdition) {
            item.setRightBarButtonItems(
                {m_searchItem, m_helpItem, m_bookmarksItem, m_contactsItem, m_trafficItem, m_locationItem});
        } else {
            item.setRightBarButtonItems({m_searchItem, m_helpItem, m_bookmarksItem, m_locationItem});
            item.setLeftBarButtonItems({});
        }
    }
    resizeSearchFieldForCurrentState();
    updatePopoverPosition();
    positionDetailViewIfChild();
}

void LXMapViewController::updateNavigationBarVisibility() {
    if (isPad()) {
        return;
    }
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    bool stripShows = false;
    if (m_directionsOverlay) {
        const CGRect strip = m_directionsOverlay->frame();
        stripShows = strip.origin.y + strip.size.height > 0;
    }
    navigation->setNavigationBarHidden(stripShows && !m_isMidDismissal, false);
}

void LXMapViewController::resizeSearchFieldForCurrentState() {
    if (!m_searchField) {
        return;
    }
    // Measuring lays the bar out, which moves the field too: that must not animate either.
    UIView::performWithoutAnimation([&] {
        const double width = searchBarWidthForCurrentState();
        const double height = searchBarHeightForCurrentState();
        const CGRect frame = m_searchField->frame();
        m_searchField->setFrame({frame.origin, {width, height}});
    });
    // The bar places its items by their sizes: it places the field again.
    if (UINavigationController* navigation = navigationController()) {
        navigation->navigationBar().setNeedsLayout();
    }
}

double LXMapViewController::searchBarHeightForCurrentState() const {
    const bool landscape =
        UIInterfaceOrientationIsLandscape(UIApplication::sharedApplication().statusBarOrientation());
    if (!isPad() && landscape && UIScreen::mainScreen().scale() <= 2) {
        return 22;
    }
    return 30;
}

double LXMapViewController::searchBarWidthForCurrentState() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->navigationBar().setNeedsLayout();
        navigation->navigationBar().layoutIfNeeded();
    }
    const UINavigationItem& item = navigationItem();
    const auto& left = item.leftBarButtonItems();
    const auto& right = item.rightBarButtonItems();

    double itemsWidth = 0;
    int itemCount = 0;
    for (const auto* list : {&left, &right}) {
        for (const auto& barItem : *list) {
            if (!barItem || barItem == m_searchItem) {
                continue;
            }
            ++itemCount;
            if (auto custom = barItem->customView()) {
                itemsWidth += custom->frame().size.width;
            } else {
                LXLog("No custom view for nav bar layout. Result unknown");
            }
        }
    }
    // Margins of the bar at either end, as the bar placed the outermost items.
    auto clampedMargin = [](double value) { return std::clamp(value, 8.0, 24.0); };
    double rightMargin = 0;
    if (!right.empty() && right.front()) {
        double space = 0;
        if (auto custom = right.front()->customView(); custom && custom->superview()) {
            space = custom->superview()->bounds().size.width -
                    (custom->frame().origin.x + custom->frame().size.width);
        }
        rightMargin = clampedMargin(space);
    }
    double leftMargin = 0;
    if (!left.empty() && left.front()) {
        double x = 0;
        if (auto custom = left.front()->customView(); custom && custom->superview()) {
            x = custom->frame().origin.x;
        }
        leftMargin = clampedMargin(x);
    }
    return view()->bounds().size.width - rightMargin - leftMargin - 8.0 * itemCount - itemsWidth;
}

void LXMapViewController::updatePopoverPosition() {
    UIViewController* presented = presentedViewController();
    if (presented && presented->modalPresentationStyle() == UIModalPresentationStyle::Popover) {
        if (UIPopoverPresentationController* popover = presented->popoverPresentationController()) {
            repositionFromBarItem(*popover);
        }
    }
}

void LXMapViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    UIViewController::didRotateFromInterfaceOrientation(from);
    if (m_mapView) {
        m_mapView->forceUpdatePaddingIfNeeded();
    }
    updatePopoverPosition();
}

void LXMapViewController::willTransitionToTraitCollection(const UITraitCollection& collection) {
    UIViewController::willTransitionToTraitCollection(collection);
    if (isPad()) {
        updateDetailViewPresentationStyleForTraitCollection(collection);
    }
}

// --- Place-details panel ---

void LXMapViewController::updateDetailViewPresentationStyleForTraitCollection(
    const UITraitCollection& collection) {
    if (!m_detailViewControllerWrapper) {
        return;
    }
    const bool regular = collection.horizontalSizeClass == UIUserInterfaceSizeClass::Regular && isPad();
    const bool shown = detailViewShown();
    const bool child = detailViewIsChild();
    auto& wrapper = m_detailViewControllerWrapper;
    if (regular && !child) {
        if (presentedViewController() == wrapper.get()) {
            wrapper->dismissViewControllerAnimated(false);
        }
        addChildViewController(wrapper);
        view()->addSubview(wrapper->view());
        wrapper->didMoveToParentViewController(this);
        wrapper->view()->setAlpha(shown ? 1 : 0);
        positionDetailViewIfChild();
        blurForIOS8(wrapper->navigationBar());
    } else if (!regular && child) {
        wrapper->willMoveToParentViewController(nullptr);
        wrapper->view()->removeFromSuperview();
        wrapper->removeFromParentViewController();
        wrapper->view()->setAlpha(1);
        wrapper->view()->setNeedsDisplay();
        wrapper->view()->setNeedsLayout();
        if (shown) {
            ::presentViewController(*this, wrapper, true, true, nullptr);
        }
        blurForIOS8NavigationBar(wrapper->navigationBar());
    }
}

void LXMapViewController::positionDetailViewIfChild() {
    if (!isPad() || !detailViewIsChild() || !m_mapView) {
        return;
    }
    const CGSize map = m_mapView->frame().size;
    const double x = std::max((map.width * 0.5 - kDetailPanelSize.width) * 0.5, kDetailPanelMinimumX);
    const double y = (map.height - kDetailPanelSize.height) * 0.5 + topLayoutGuide().length * 0.5;
    m_detailViewControllerWrapper->view()->setFrame({x, y, kDetailPanelSize.width, kDetailPanelSize.height});
}

bool LXMapViewController::detailViewIsChild() const {
    if (!m_detailViewControllerWrapper) {
        return false;
    }
    const auto& children = childViewControllers();
    return std::find(children.begin(), children.end(), m_detailViewControllerWrapper) != children.end();
}

bool LXMapViewController::detailViewShown() const {
    if (!m_detailViewControllerWrapper) {
        return false;
    }
    if (isPad() && detailViewIsChild()) {
        return m_detailViewControllerWrapper->view()->alpha() > 0;
    }
    return presentedViewController() == m_detailViewControllerWrapper.get();
}

void LXMapViewController::showDetailView() {
    auto wrapper = m_detailViewControllerWrapper;
    if (!wrapper) {
        return;
    }
    if (isPad() && detailViewIsChild()) {
        UIView::animateWithDuration(kDetailFadeDuration, [wrapper] { wrapper->view()->setAlpha(1); });
        LXLocationManager& location = LXLocationManager::sharedManager();
        if (location.isTrackingLocation()) {
            LXMapOverlayManager::sharedManager().updateCurrentLocation(
                LXMapOverlayManager::sharedManager().currentLocationMarkerPosition(), true);
        }
        return;
    }
    wrapper->view()->setAlpha(1);
    ::presentViewController(*this, wrapper, true, true, nullptr);
}

void LXMapViewController::hideDetailViewAnimated(bool animated) {
    auto wrapper = m_detailViewControllerWrapper;
    if (!wrapper) {
        return;
    }
    if (isPad() && detailViewIsChild()) {
        if (animated) {
            UIView::animateWithDuration(kDetailFadeDuration, [wrapper] {
                wrapper->view()->setAlpha(0);
                wrapper->popToRootViewControllerAnimated(true);
            });
        } else {
            wrapper->view()->setAlpha(0);
        }
    } else if (presentedViewController() == wrapper.get()) {
        wrapper->popToRootViewControllerAnimated(animated);
        wrapper->dismissViewControllerAnimated(animated);
    }
    if (LXLocationManager::sharedManager().isTrackingLocation()) {
        LXMapOverlayManager::sharedManager().updateCurrentLocation(
            LXMapOverlayManager::sharedManager().currentLocationMarkerPosition(), true);
    }
}

void LXMapViewController::reloadDetailViewIfVisible() {
    if (detailViewShown() && m_detailViewController) {
        m_detailViewController->view()->setNeedsLayout();
        m_detailViewController->view()->layoutIfNeeded();
    }
}

// --- Bar items and presented screens ---

void LXMapViewController::addButtonsToNavigationBar() {
    UINavigationItem& item = navigationItem();
    item.setRightBarButtonItem(nullptr);
    item.setRightBarButtonItems({});
    item.setLeftBarButtonItem(nullptr);

    const bool mainEdition = LXProjectSettings::appModeIsEqual(0);
    if (mainEdition) {
        m_directionsItem = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeDirections);
        setItemAction(m_directionsItem, [this] { directionsTapped(nullptr); });
        item.setLeftBarButtonItem(m_directionsItem);
    }

    m_searchField = std::make_shared<LXSearchTextField>(CGRectZero);
    m_searchField->setBorderStyle(UITextBorderStyleRoundedRect);
    m_searchField->setText(
        NSUserDefaults::standardUserDefaults().stringForKey(kSearchStringKey).value_or(""));
    m_searchItem = std::make_shared<UIBarButtonItem>(std::shared_ptr<UIView>(m_searchField));

    m_locationItem = imageItem("current_location", {22, 22});
    setItemAction(m_locationItem, [] { LXLocationManager::sharedManager().currentLocationButtonTapped(); });
    m_trafficItem = imageItem("traffic", {22, 22});
    setItemAction(m_trafficItem, [this] { m_mapView->toggleTraffic(); });
    m_contactsItem = imageItem("contacts", {23, 23});
    m_bookmarksItem = imageItem("bookmarks", {22, 22});
    if (mainEdition) {
        m_helpItem = imageItem("more_dots", {22, 28});
        setItemAction(m_helpItem, [this] { moreTapped(); });
    } else {
        m_helpItem = imageItem("help_info", {22, 28});
        setItemAction(m_helpItem, [] {
            if (auto* app = LXAppDelegate::shared()) {
                app->showHelp();
            }
        });
    }
    if (mainEdition) {
        item.setRightBarButtonItems(
            {m_searchItem, m_helpItem, m_bookmarksItem, m_contactsItem, m_trafficItem, m_locationItem});
    } else {
        item.setRightBarButtonItems({m_searchItem, m_helpItem, m_bookmarksItem, m_locationItem});
    }
}

void LXMapViewController::createSearchViewController() {
    m_searchAutocompleteViewController =
        std::make_shared<LXSearchAutocompleteViewController>(this, m_searchField);
    m_searchAutocompleteNavigationController =
        std::make_shared<LXModalSearchNavigationController>(m_searchAutocompleteViewController);
    configureColourSchemeWithTranslucency(m_searchAutocompleteNavigationController->navigationBar(), false);
    m_searchAutocompleteNavigationController->setModalPresentationStyle(UIModalPresentationStyle::Popover);
    m_searchAutocompleteNavigationController->setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
}

std::shared_ptr<LXDirectionsViewController> LXMapViewController::directionsTapped(const void*) {
    auto directions = std::make_shared<LXDirectionsViewController>();
    auto navigation = std::make_shared<LXModalNavigationController>(directions);
    ::presentViewController(*this, navigation, true, true, nullptr);
    return directions;
}

void LXMapViewController::updateCurrentLocationButtonUI() {
    if (!m_locationItem) {
        return;
    }
    LXLocationManager& location = LXLocationManager::sharedManager();
    const bool heading = location.isTrackingLocation() && location.isTrackingHeading();
    m_locationItem->setBaseImage(
        UIImage::imageNamed(heading ? "current_location_oriented" : "current_location"), {22, 22});
    m_locationItem->setToggleActive(heading || location.isTrackingLocation());
}

void LXMapViewController::updateTrafficButtonUI() {
    if (m_trafficItem && m_mapView) {
        m_trafficItem->setToggleActive(m_mapView->isTrafficEnabled());
    }
}

// --- Map events: camera and taps ---

void LXMapViewController::mapViewWillMove(LXMapView&, bool gesture) {
    if (gesture) {
        LXLocationManager::sharedManager().setCurrentLocationTrackingMode(0);
    }
}

void LXMapViewController::mapViewDidChangeCameraPosition(LXMapView&, const MapCameraPosition&) {
    LXLocationManager& location = LXLocationManager::sharedManager();
    if (auto heading = location.appleLocationManager().heading()) {
        LXMapOverlayManager::sharedManager().updateCurrentHeading(
            heading->magneticHeading, location.isTrackingLocation() && location.isTrackingHeading());
    }
}

void LXMapViewController::mapViewDidTapAtCoordinate(LXMapView& mapView, CLLocationCoordinate2D coordinate) {
    mapView.processPolylineTouch(coordinate);
    mapView.renderInfoWindow();
    UIViewController* presented = presentedViewController();
    if (presented && presented->modalPresentationStyle() == UIModalPresentationStyle::Popover) {
        presented->dismissViewControllerAnimated(true);
    }
    hideDetailViewAnimated(true);
}

std::shared_ptr<UIView> LXMapViewController::mapViewMarkerInfoWindow(LXMapView&, LXMarker&) {
    return std::make_shared<UIView>(CGRectZero);
}

// --- Map events: pins ---

void LXMapViewController::mapViewDidLongPressAtCoordinate(LXMapView& mapView,
                                                          CLLocationCoordinate2D coordinate) {
    removeDroppedMarker();
    auto pin = LXMarker::markerWithPosition(coordinate, LXMarkerTypeDroppedPin);
    pin->setStreetViewStatus(LXStreetViewStatusUnknown);
    pin->setMap(&mapView);
    m_droppedMarker = pin;
    mapView.setSelectedMarker(pin);
    if (detailViewShown()) {
        m_detailViewController->loadDetailsForMarker(pin);
    }

    // Answers go to the pin they were asked for: a later long press has replaced it when they differ.
    std::weak_ptr<LXMarker> asked = pin;
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    LXJavascriptBridge& bridge = LXJavascriptBridge::sharedBridge();
    bridge.geocodeCoordinate(coordinate, [this, asked, weakSelf](std::optional<nlohmann::json> result,
                                                                 std::optional<std::string> error) {
        if (!weakSelf.lock()) {
            return;
        }
        if (!result || !result->is_string()) {
            LXLog("Geocode Error: {}", error.value_or("(null)"));
            return;
        }
        auto pin = asked.lock();
        if (!pin || pin != m_droppedMarker) {
            return;
        }
        pin->setAddress(result->get<std::string>());
        m_mapView->renderInfoWindow();
        reloadDetailViewIfVisible();
    });
    checkStreetViewForMarker(pin);
}

void LXMapViewController::takeOffMap(const std::shared_ptr<LXMarker>& marker) {
    if (!marker) {
        return;
    }
    if (m_mapView && m_mapView->selectedMarker() == marker) {
        m_mapView->setSelectedMarker(nullptr);
    }
    marker->setMap(nullptr);
}

void LXMapViewController::removeDroppedMarker() {
    takeOffMap(m_droppedMarker);
    m_droppedMarker.reset();
}

void LXMapViewController::removeBookmarkMarker() {
    takeOffMap(m_bookmarkMarker);
}

// --- Street-level checks ---

void LXMapViewController::applyStreetViewStatus(LXMarker& marker, const std::optional<std::string>& error) {
    marker.setStreetViewStatus(error ? LXStreetViewStatusUnavailable : LXStreetViewStatusAvailable);
    m_mapView->renderInfoWindow();
    reloadDetailViewIfVisible();
}

void LXMapViewController::checkStreetViewForMarker(const std::shared_ptr<LXMarker>& marker) {
    std::weak_ptr<LXMarker> asked = marker;
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    const bool isPin = marker == m_droppedMarker;
    LXJavascriptBridge::sharedBridge().checkStreetViewAvaliablilityAtCoordinate(
        marker->position(), 0,
        [this, asked, weakSelf, isPin](std::optional<nlohmann::json>, std::optional<std::string> error) {
            auto marker = asked.lock();
            if (!weakSelf.lock() || !marker || (isPin && marker != m_droppedMarker)) {
                return;
            }
            applyStreetViewStatus(*marker, error);
        });
}

void LXMapViewController::mapViewDidTapStreetViewForMarker(LXMapView&, LXMarker& marker) {
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    LXJavascriptBridge::sharedBridge().checkStreetViewAvaliablilityAtCoordinate(
        marker.position(), 0,
        [this, weakSelf](std::optional<nlohmann::json> result, std::optional<std::string> error) {
            if (weakSelf.lock()) {
                openStreetViewFromAnswer(result, error, NoPanorama::ZeroResultsOrUnknownError);
            }
        });
}

int32_t LXMapViewController::streetViewRangeForZoom(float zoom) {
    const float scale = std::pow(2.0f, zoom);
    const double range = kStreetViewRangeAtZoomZero / static_cast<double>(scale);
    // A zoom far below the map's limits would not fit: the widest range stands in.
    if (!(range < 2147483647.0)) {
        return range > 0 ? INT32_MAX : 0;
    }
    return static_cast<int32_t>(range);
}

void LXMapViewController::mapViewDidDropStreetViewManAtCoordinate(LXMapView& mapView,
                                                                  CLLocationCoordinate2D coordinate) {
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    LXJavascriptBridge::sharedBridge().checkStreetViewAvaliablilityAtCoordinate(
        coordinate, streetViewRangeForZoom(mapView.camera().zoom),
        [this, weakSelf](std::optional<nlohmann::json> result, std::optional<std::string> error) {
            if (weakSelf.lock()) {
                openStreetViewFromAnswer(result, error, NoPanorama::ZeroResultsOnly);
            }
        });
    AnalyticsClient::sharedClient().logEvent(kStreetViewManDraggedEvent);
}

void LXMapViewController::openStreetViewFromAnswer(const std::optional<nlohmann::json>& result,
                                                   const std::optional<std::string>& error, NoPanorama rule) {
    if (result && result->is_string() && !error) {
        auto streetView = std::make_shared<LXStreetViewViewController>(
            result->get<std::string>(), std::weak_ptr<LXStreetViewViewControllerDelegate>(sharedSelf()));
        auto container = std::make_shared<LXModalNavigationController>(streetView);
        configureColourSchemeWithTranslucency(container->navigationBar(), true);
        container->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
        ::presentViewController(*this, container, true, true, nullptr);
        return;
    }
    const std::string text = error.value_or("");
    bool noPanorama = isLocalisedErrorFor(text, "ZERO_RESULTS");
    if (rule == NoPanorama::ZeroResultsOrUnknownError) {
        noPanorama = noPanorama || isLocalisedErrorFor(text, "UNKNOWN_ERROR");
    }
    if (noPanorama) {
        presentErrorWithTitle(*this, NSLocalizedString("ERROR_NOTICE_TEXT_STREET_VIEW_UNAVAILABLE"));
        return;
    }
    LXLog("mapView:didTapStreetViewForMarker: Error : {}", text);
    presentErrorWithTitle(*this, text);
}

void LXMapViewController::streetViewLoadDidFailWithErrorMessage(const std::string& message) {
    presentErrorWithTitle(*this, message);
}

// --- Marker taps ---

bool LXMapViewController::mapViewDidTapMarker(LXMapView& mapView, LXMarker& marker) {
    auto shared = std::dynamic_pointer_cast<LXMarker>(marker.shared_from_this());
    switch (marker.markerType()) {
        case LXMarkerTypeSearchResult:
            if (marker.streetViewStatus() == LXStreetViewStatusUnknown && shared) {
                checkStreetViewForMarker(shared);
            }
            break;
        case LXMarkerTypeDirectionsStep:
        case LXMarkerTypeRouteEnd: {
            LXDirectionsManager& directions = LXDirectionsManager::sharedManager();
            if (directions.currentRouteIndex() == -1) {
                directions.setCurrentRouteIndex(0);
                m_directionsOverlay->reload();
            }
            m_directionsOverlay->setCurrentStep(marker.index());
            break;
        }
        case LXMarkerTypeCurrentLocation:
            currentLocationMarkerTapped();
            break;
        default:
            break;
    }
    mapView.renderInfoWindow();
    if (detailViewShown() && shared) {
        m_detailViewController->loadDetailsForMarker(shared);
    }
    mapView.setSelectedMarker(shared);
    return true;
}

void LXMapViewController::mapViewDidTapExpandForMarker(LXMapView&, LXMarker& marker) {
    LXLocationManager::sharedManager().setCurrentLocationTrackingMode(0);
    auto shared = std::dynamic_pointer_cast<LXMarker>(marker.shared_from_this());
    m_detailViewController->loadDetailsForMarker(shared);
    showDetailView();
    if (isPad() && detailViewIsChild() && shared) {
        LXMapOverlayManager::sharedManager().centerOnMarker(shared);
    }
}

// --- The current-location marker ---

std::shared_ptr<LXMarker> LXMapViewController::currentLocationMarker() const {
    return LXMapOverlayManager::sharedManager().currentLocationMarker();
}

bool LXMapViewController::coordinateIsEqual(CLLocationCoordinate2D a, CLLocationCoordinate2D b) {
    return a.latitude == b.latitude && a.longitude == b.longitude;
}

void LXMapViewController::currentLocationMarkerTapped() {
    LXLocationManager::sharedManager().setCurrentLocationTrackingMode(1);
    m_lastGeocodedCurrentLocationTimestamp.reset();
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    RunLoop::main().postAfter(kCurrentLocationRefreshDelay, [this, weakSelf] {
        if (weakSelf.lock()) {
            updateDetailsForCurrentLocationMarker();
        }
    });

    auto marker = currentLocationMarker();
    if (!marker || !m_mapView) {
        return;
    }
    CLLocationCoordinate2D target = marker->position();
    if (detailViewShown() && isPad()) {
        target =
            LXMapOverlayManager::shiftedLeftByQuarterWidth(*m_mapView, target, view()->bounds().size.width);
    }
    m_mapView->animateToLocation(target);
    m_mapView->renderInfoWindow();
}

bool LXMapViewController::currentLocationGeocodeIsRequired() const {
    auto marker = currentLocationMarker();
    const CLLocationCoordinate2D position = marker ? marker->position() : CLLocationCoordinate2D{0, 0};
    if (coordinateIsEqual(position, {0, 0})) {
        return true;
    }
    if (!m_lastGeocodedCurrentLocationTimestamp) {
        return true;
    }
    const bool selected = marker && m_mapView && m_mapView->selectedMarker() == marker;
    const double interval = selected ? kSelectedGeocodeInterval : kGeocodeInterval;
    const double elapsed = RunLoop::main().now() - *m_lastGeocodedCurrentLocationTimestamp;
    if (!(elapsed > interval)) {
        return false;
    }
    if (MapGeometryDistance(position, m_lastGeocodedCurrentLocationCoordinate) > kGeocodeDistance) {
        return true;
    }
    return elapsed > kStandStillFactor * interval;
}

void LXMapViewController::updateDetailsForCurrentLocationMarker() {
    auto marker = currentLocationMarker();
    if (!marker || !m_mapView || !currentLocationGeocodeIsRequired() ||
        m_mapView->selectedMarker() != marker) {
        return;
    }
    const CLLocationCoordinate2D position = marker->position();
    m_lastGeocodedCurrentLocationCoordinate = position;
    m_lastGeocodedCurrentLocationTimestamp = RunLoop::main().now();
    // A newer refresh owns the marker's address and status: older answers are dropped.
    const uint64_t generation = ++m_currentLocationGeneration;
    std::weak_ptr<UIViewController> weakSelf = weak_from_this();
    std::weak_ptr<LXMarker> asked = marker;

    LXJavascriptBridge& bridge = LXJavascriptBridge::sharedBridge();
    bridge.geocodeCoordinate(position,
                             [this, weakSelf, asked, generation](std::optional<nlohmann::json> result,
                                                                 std::optional<std::string> error) {
                                 if (!weakSelf.lock() || generation != m_currentLocationGeneration) {
                                     return;
                                 }
                                 auto marker = asked.lock();
                                 if (!result || !result->is_string()) {
                                     LXLog("Geocode Error: {}", error.value_or("(null)"));
                                     m_lastGeocodedCurrentLocationCoordinate = {0, 0};
                                     return;
                                 }
                                 if (!marker) {
                                     return;
                                 }
                                 marker->setAddress(result->get<std::string>());
                                 m_mapView->renderInfoWindow();
                                 reloadDetailViewIfVisible();
                             });

    marker->setStreetViewStatus(LXStreetViewStatusUnknown);
    bridge.checkStreetViewAvaliablilityAtCoordinate(
        position, 0,
        [this, weakSelf, asked, generation](std::optional<nlohmann::json>, std::optional<std::string> error) {
            auto marker = asked.lock();
            if (!weakSelf.lock() || !marker || generation != m_currentLocationGeneration) {
                return;
            }
            applyStreetViewStatus(*marker, error);
        });
}

// --- Map buttons ---

void LXMapViewController::presentFormSheet(std::shared_ptr<UIViewController> screen, CGSize size) {
    auto container = std::make_shared<UINavigationController>(std::move(screen));
    container->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    setSizeForModalPresentation(*container, size);
    ::presentViewController(*this, container, true, true, nullptr);
}

void LXMapViewController::moreTapped() {
    auto container = std::make_shared<UINavigationController>(std::make_shared<LXMoreToolsViewController>());
    container->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    configureColourSchemeWithTranslucency(container->navigationBar(), false);
    setSizeForModalPresentation(*container, kMoreToolsSheetSize);
    ::presentViewController(*this, container, true, true, nullptr);
}

void LXMapViewController::mapViewDidTapAlarmsButton(LXMapView&) {
    presentFormSheet(std::make_shared<LXAlarmViewController>(), kAlarmsSheetSize);
}

void LXMapViewController::mapViewDidTapRadarButton(LXMapView& mapView) {
    hideDetailViewAnimated(true);
    presentFormSheet(
        std::make_shared<LXRadarSearchViewController>(this, mapView.projection().visibleRegion()),
        kRadarSheetSize);
}

void LXMapViewController::mapViewDidTapRouteTrackingButton(LXMapView&) {
    if (LXRouteTrackerManager::sharedManager().isTracking()) {
        presentFormSheet(std::make_shared<LXRouteTrackerViewController>(), kRouteTrackerSheetSize);
        return;
    }
    // The route drawn on the map, found again by its start time.
    const double timestamp = LXMapOverlayManager::sharedManager().trackedRouteTimestampIdentifier();
    NSManagedObjectContext* context = LXCoreDataManager::sharedManager().managedObjectContext();
    if (!context) {
        LXLog("Error : {}", "no store");
        return;
    }
    NSFetchRequest request;
    request.predicate = NSPredicate::predicateWithFormat("timestamp == %@", {StoreValue(timestamp)});
    StoreError error;
    auto routes = context->fetch<LXRouteTrackerRoute>(request, &error);
    if (!routes) {
        LXLog("Error : {}", error.message);
        return;
    }
    if (routes->empty()) {
        return;
    }
    presentFormSheet(std::make_shared<LXRouteTrackerStatisticsViewController>(routes->front()),
                     kRouteTrackerSheetSize);
}
