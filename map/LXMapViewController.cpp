#include "map/LXMapViewController.h"

#include <algorithm>
#include <limits>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXAlarmManager.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/settings/LXProjectSettings.h"
#include "core/store/LXCoreDataManager.h"
#include "core/ui/LXAppServices.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIPopoverPresentationController_LX_PopoverAdditions.h"
#include "core/ui/UIToolbar_additions.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/ui/UIView_additions.h"
#include "map/LXDirectionsOverlay.h"
#include "map/LXMapView.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/net/NSURLCache.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIToolbar.h"

namespace {

bool g_appeared = false;  // once per process

constexpr const char* kTrackingModeDidChangeNotification = "LXNLocationTrackingModeDidChangeNotification";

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
    // A recording whose fixes the store refuses (a full disk), and a damaged
    // store moved aside, are told once, when the app is next in front.
    m_observers.push_back(center.addObserverForName(
        LXRouteTrackerManager::kDidFailToStoreLocationsNotification, nullptr, [this](const NSNotification&) {
            m_routeNotStoredNoticePending = true;
            showPendingStoreNotices();
        }));
    m_observers.push_back(center.addObserverForName(LXCoreDataManager::kDidSetAsideDamagedStoreNotification,
                                                    nullptr, [this](const NSNotification&) {
                                                        m_damagedStoreNoticePending = true;
                                                        showPendingStoreNotices();
                                                        rearmAlarmsFromNewStore();
                                                    }));
    m_observers.push_back(
        center.addObserverForName(UIApplicationDidBecomeActiveNotification, nullptr,
                                  [this](const NSNotification&) { showPendingStoreNotices(); }));
}

void LXMapViewController::rearmAlarmsFromNewStore() {
    // A store found damaged after launch leaves the regions it armed and the
    // circles it drew: the alarms are armed again from the new store, once
    // the turn that moved the old one aside is over.
    RunLoop::main().post([] {
        LXAlarmManager::sharedManager().updateAlarms();
        NSNotificationCenter::defaultCenter().postNotificationName(
            LXAlarmManager::kAlarmsDidChangeNotification);
    });
}

void LXMapViewController::showPendingStoreNotices() {
    if (!isViewLoaded() ||
        UIApplication::sharedApplication().applicationState() != UIApplicationState::Active) {
        return;
    }
    const std::pair<bool*, const char*> notices[] = {
        {&m_damagedStoreNoticePending, "ERROR_NOTICE_TEXT_STORE_DAMAGED"},
        {&m_routeNotStoredNoticePending, "ERROR_NOTICE_TEXT_ROUTE_NOT_STORED"},
    };
    for (const auto& [pending, key] : notices) {
        if (*pending) {
            *pending = false;
            presentErrorWithTitle(*this, NSLocalizedString(key));
        }
    }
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
        CGRect{CGPoint{0, bounds.size.height - kToolbarHeight}, CGSize{bounds.size.width, kToolbarHeight}});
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
        if (std::shared_ptr<LXAppServices> app = LXAppServices::shared()) {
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
        m_toolbar->setFrame(CGRect{CGPoint{0, map.origin.y + map.size.height - kToolbarHeight},
                                   CGSize{bounds.size.width, kToolbarHeight}});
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
        m_toolbar->setFrame(
            CGRect{CGPoint{0, bounds.size.height}, CGSize{bounds.size.width, kToolbarHeight}});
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

// --- The main map, for the services ---

void LXMapViewController::animateMainMapToFitBounds(const CoordinateBounds& bounds) {
    if (m_mapView) {
        m_mapView->animateWithCameraUpdateToFitBounds(bounds);
    }
}

double LXMapViewController::zoomLevelRequiredForBounds(const CoordinateBounds& bounds) const {
    return m_mapView ? m_mapView->zoomLevelRequiredForBounds(bounds)
                     : std::numeric_limits<double>::infinity();
}

std::shared_ptr<LXDirectionsStrip> LXMapViewController::directionsStrip() const {
    return m_directionsOverlay;
}

void LXMapViewController::renderInfoWindow() {
    if (m_mapView) {
        m_mapView->renderInfoWindow();
    }
}
