#include "app/LXAppDelegate.h"

#include "app/LXShakeWindow.h"
#include "core/companion/LXPhoneWatchCommunicationManager.h"
#include "core/location/LXLocationManager.h"
#include "core/managers/LXAlarmManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMapScreen.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/settings/LXProjectSettings.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/ui/UIViewController_additions.h"
#include "core/web/LXJavascriptBridge.h"
#include "map/LXMapViewController.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringCompare.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/json/JSONText.h"
#include "platform/log/Log.h"
#include "platform/mapkit/MKDirectionsRequest.h"
#include "platform/mapview/MapViewServices.h"
#include "platform/net/NSURLCache.h"
#include "platform/reachability/Reachability.h"
#include "platform/uikit/UIAlertAction.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "screens/LXDirectionsViewController.h"
#include "tools/LXHelpViewController.h"
#include "tools/LXWhatsNewViewController.h"

namespace {

constexpr const char* kHasShownNotificationExplanationKey = "HAS_SHOWN_NOTIFICATION_EXPLANATION_ALERT";
// Written by the help screen, read here.
constexpr const char* kShowHowToDetailsKey = LXHelpViewController::kShowHowToDetailsKey;
constexpr const char* kShakeDisabledKey = LXHelpViewController::kShakeDisabledKey;

constexpr uint64_t kURLCacheMemoryCapacity = 24ull * 1024 * 1024;
constexpr uint64_t kURLCacheDiskCapacity = 64ull * 1024 * 1024;
constexpr CGSize kHelpFormSheetSize{320, 540};

// The text a routing hand-over's end becomes in the directions manager.
std::string destinationText(const MKMapItem& item) {
    if (item.isCurrentLocation) {
        return NSLocalizedString("GENERIC_CURRENT_LOCATION");
    }
    if (!item.placemark.name.empty()) {
        return item.placemark.name;
    }
    return stringWithFormat("(%f,%f)", item.placemark.coordinate.latitude, item.placemark.coordinate.longitude);
}

}  // namespace

LXAppDelegate::~LXAppDelegate() {
    if (m_reachabilityObserver) {
        NSNotificationCenter::defaultCenter().removeObserver(m_reachabilityObserver);
    }
}

LXAppDelegate* LXAppDelegate::shared() {
    return dynamic_cast<LXAppDelegate*>(UIApplication::sharedApplication().delegate().get());
}

// --- Launch ---

bool LXAppDelegate::didFinishLaunchingWithOptions(const nlohmann::json& launchOptions) {
    LXAppServices::setShared(shared_from_this());
    setUpServices();
    configureCache();

    m_internetReachable = Reachability::reachabilityForInternetConnection();
    m_reachabilityObserver = NSNotificationCenter::defaultCenter().addObserverForName(
        kReachabilityChangedNotification, nullptr, [this](const NSNotification& n) { checkNetworkStatus(&n); });
    m_internetReachable->startNotifier();

    m_navigationController = std::make_shared<UINavigationController>();
    m_navigationController->setDelegate(std::weak_ptr<UINavigationControllerDelegate>(shared_from_this()));

    m_viewController = std::make_shared<LXMapViewController>();
    LXMapScreen::setShared(m_viewController);
    m_navigationController->pushViewController(m_viewController, false);

    m_window = std::make_shared<LXShakeWindow>(UIScreen::mainScreen().bounds());
    m_window->setRootViewController(m_navigationController);
    m_window->makeKeyAndVisible();

    checkNetworkStatus(nullptr);
    UIApplication::sharedApplication().setStatusBarStyle(UIStatusBarStyle::LightContent);

    if (launchOptions.is_object() && launchOptions.contains(UIApplicationLaunchOptionsLocationKey)) {
        LXLocationManager::sharedManager().launchedFromGeoFence();
    }
    return true;
}

void LXAppDelegate::setUpServices() {
    MapViewServices::provideAPIKey(LXProjectSettings::googleSDKKey());

    Ratewick::setAppId(LXProjectSettings::appID());
    Ratewick::setAppName(LXProjectSettings::appName());
    Ratewick::setDaysUntilPrompt(4.0);
    Ratewick::setUsesUntilPrompt(2);
    Ratewick::setSignificantEventsUntilPrompt(-1);
    Ratewick::setTimeBeforeReminding(7.0);
    Ratewick::setDebug(false);
    Ratewick::setSupportEmail(LXProjectSettings::supportEmail());
    Ratewick::setDelegate(std::weak_ptr<RatewickDelegate>(shared_from_this()));
    Ratewick::appLaunched(false);

    LXPhoneWatchCommunicationManager::sharedManager();

    AnalyticsClient::sharedClient().startSession(LXProjectSettings::analyticsKey());
}

void LXAppDelegate::configureCache() {
    NSURLCache::setSharedURLCache(
        std::make_shared<NSURLCache>(kURLCacheMemoryCapacity, kURLCacheDiskCapacity, "mapCache"));
}

void LXAppDelegate::checkNetworkStatus(const NSNotification*) {
    if (m_internetReachable && m_internetReachable->currentReachabilityStatus() != NotReachable) {
        LXJavascriptBridge::sharedBridge().forceLoad();
    } else if (m_viewController) {
        presentErrorWithTitle(*m_viewController, NSLocalizedString("ERROR_NOTICE_TEXT_NO_NETWORK_CONNECTION"));
    }
}

// --- Life cycle ---

void LXAppDelegate::applicationWillResignActive() { updateLocationServicesForBackground(); }

void LXAppDelegate::applicationDidBecomeActive() {
    LXLocationManager& location = LXLocationManager::sharedManager();
    location.startMonitoringUserIfAuthorised();
    location.setNeedsBackgroundLocationUpdates(false);
    location.scheduleDesiredAccuracyUpdate(1.0);
}

void LXAppDelegate::applicationWillEnterForeground() {
    Ratewick::appEnteredForeground(false);
    LXJavascriptBridge& bridge = LXJavascriptBridge::sharedBridge();
    bridge.forceLoad();
    bridge.updateUnitUsage();
    bridge.updateCurrentRegion();
    checkNetworkStatus(nullptr);
    LXLocationManager::sharedManager().startMonitoringUserIfAuthorised();
    LXMapOverlayManager::sharedManager().updateTrackedRoute(LXRouteTrackerManager::sharedManager().currentRoute());
}

void LXAppDelegate::updateLocationServicesForBackground() {
    LXLocationManager& location = LXLocationManager::sharedManager();
    if (LXLocationManager::authorizationStatus() == CLAuthorizationStatus::AuthorizedAlways) {
        if (location.needsFineBackgroundMonitoring()) {
            location.setNeedsBackgroundLocationUpdates(true);
        } else {
            if (LXAlarmManager::sharedManager().hasActiveAlarms()) {
                LXLog("Needs gross background");
                location.setNeedsBackgroundLocationUpdates(true);
            } else {
                location.setNeedsBackgroundLocationUpdates(false);
            }
            location.stopMonitoringUserMainThreadGuaranteed(true);
        }
    }
    location.scheduleDesiredAccuracyUpdate(1.0);
}

// --- Routing hand-over and watch requests ---

bool LXAppDelegate::applicationOpenURL(const std::string& url, const std::string&, const nlohmann::json&) {
    auto request = MKDirectionsRequest::fromURL(url);
    if (!request) {
        LXLog("Launching from URL");
        return false;
    }
    LXDirectionsManager& directions = LXDirectionsManager::sharedManager();
    directions.clearDestinations();
    directions.setDestination(destinationText(request->source()), 0);
    directions.setDestination(destinationText(request->destination()), 1);
    popMainNavigationControllerToRootAndDismissModals();
    directions.setDirectionsTransportMode("TRANSIT");
    directions.setDirectionsSteps(std::nullopt);
    directions.setTransitTimeDate(std::nullopt);
    directions.setTransitTimeIsArrive(true);
    directions.setTransitTimeIsNow(true);
    if (m_viewController) {
        if (auto screen = m_viewController->directionsTapped(nullptr)) {
            screen->getDirections();
        }
    }
    return true;
}

void LXAppDelegate::handleWatchKitExtensionRequest(const nlohmann::json& userInfo,
                                                   std::function<void(nlohmann::json)> reply) {
    LXLog("HANDLE WATCH EXTENSION REQUEST: {}", jsonText(userInfo));
    auto answer = [reply = std::move(reply)](const nlohmann::json& answer) {
        if (reply) {
            reply(answer);
        }
    };
    LXPhoneWatchCommunicationManager* link = LXPhoneWatchCommunicationManager::sharedManager();
    if (!link) {
        // No watch link on this device: the watch still hears that the request went nowhere.
        answer({{LXPhoneWatchCommunicationManager::kSuccessKey, false},
                {LXPhoneWatchCommunicationManager::kLocalisedErrorStringKey,
                 NSLocalizedString("ERROR_NOTICE_TEXT_UNKNOWN_ERROR")}});
        return;
    }
    link->handleMessage(userInfo, std::move(answer));
}

// --- Navigation ---

void LXAppDelegate::willShowViewController(UINavigationController& navigationController, UIViewController&, bool) {
    navigationController.setNavigationBarHidden(false, false);
}

UIViewController* LXAppDelegate::determineTopViewController() const {
    UIViewController* top = m_navigationController.get();
    if (!top) {
        return nullptr;
    }
    while (top->presentedViewController()) {
        top = top->presentedViewController();
    }
    if (auto* navigation = dynamic_cast<UINavigationController*>(top); navigation && navigation->topViewController()) {
        return navigation->topViewController();
    }
    return top;
}

void LXAppDelegate::popMainNavigationControllerToRootAndDismissModals() {
    if (!m_navigationController) {
        return;
    }
    m_navigationController->popToRootViewControllerAnimated(false);
    if (UIViewController* top = m_navigationController->topViewController(); top && top->presentedViewController()) {
        top->dismissViewControllerAnimated(false);
    }
    if (m_navigationController->presentedViewController()) {
        m_navigationController->dismissViewControllerAnimated(false);
    }
}

// --- Notification permission ---

void LXAppDelegate::requestNotificationPermissionsOrError() {
    if (compareNumeric(DeviceProfile::current().systemVersion, "8.0") == NSComparisonResult::OrderedAscending) {
        return;
    }
    if (NSUserDefaults::standardUserDefaults().boolForKey(kHasShownNotificationExplanationKey)) {
        registerUserNotificationSettings();
        return;
    }
    auto alert = std::make_shared<UIAlertView>("", NSLocalizedString("EXPLANATION_NOTICE_NOTIFICATIONS"),
                                               std::weak_ptr<UIAlertViewDelegate>(shared_from_this()),
                                               NSLocalizedString("GENERIC_OK"));
    alert->setTag(kNotificationExplanationAlertTag);
    alert->show();
}

void LXAppDelegate::registerUserNotificationSettings() {
    UIApplication::sharedApplication().registerUserNotificationSettings(
        UIUserNotificationSettings::settingsForTypes(UIUserNotificationTypeAlert | UIUserNotificationTypeSound));
}

void LXAppDelegate::alertViewClickedButtonAtIndex(UIAlertView& alertView, int) {
    if (alertView.tag() == kNotificationExplanationAlertTag) {
        registerUserNotificationSettings();
    }
}

void LXAppDelegate::didRegisterUserNotificationSettings(const UIUserNotificationSettings& settings) {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(true, kHasShownNotificationExplanationKey);
    defaults.synchronize();
    if (settings.types != UIUserNotificationTypeNone) {
        return;
    }
    auto alert = UIAlertController::alertControllerWithTitle("", NSLocalizedString("ERROR_NOTICE_TEXT_NOTIFICATIONS_DISABLED"),
                                                             UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle(NSLocalizedString("GENERIC_OK"), UIAlertActionStyle::Cancel));
    alert->addAction(UIAlertAction::actionWithTitle(NSLocalizedString("GENERIC_SETTINGS"),
                                                    UIAlertActionStyle::Default, [](UIAlertAction&) {
                                                        UIApplication::sharedApplication().openURL(
                                                            UIApplicationOpenSettingsURLString);
                                                    }));
    if (UIViewController* top = determineTopViewController()) {
        presentViewController(*top, alert, true, true, nullptr);
    }
}

// --- Help and what's new ---

void LXAppDelegate::showHelpOrNewFeaturesIfFirstLaunch() {
    if (!NSUserDefaults::standardUserDefaults().boolForKey(kShowHowToDetailsKey)) {
        AnalyticsClient::sharedClient().logEvent("Info Screen Shown");
        showHelpOnFirstRun(true);
        return;
    }
    if (LXWhatsNewViewController::newFeaturesAvaliable() && m_navigationController) {
        auto whatsNew = std::make_shared<LXWhatsNewViewController>(m_navigationController);
        auto wrapper = std::make_shared<UINavigationController>(whatsNew);
        wrapper->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
        setSizeForModalPresentation(*wrapper, kHelpFormSheetSize);
        presentViewController(*m_navigationController, wrapper, true, true, nullptr);
    }
}

void LXAppDelegate::showHelp() { showHelpOnFirstRun(false); }

void LXAppDelegate::showHelpOnFirstRun(bool firstLaunch) {
    if (LXProjectSettings::appModeIsEqual(1)) {
        auto alert = std::make_shared<UIAlertView>(NSLocalizedString("GENERIC_HELP"),
                                                   NSLocalizedString("STREET_VIEW_HELP_ALERT_FIRST_RUN_MESSAGE"),
                                                   std::weak_ptr<UIAlertViewDelegate>(), NSLocalizedString("GENERIC_DONE"));
        alert->show();
        NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
        defaults.setBool(true, kShowHowToDetailsKey);
        defaults.synchronize();
        return;
    }
    if (!m_navigationController || m_navigationController->presentedViewController()) {
        return;
    }
    auto help = std::make_shared<LXHelpViewController>(m_navigationController);
    help->setFirstLaunch(firstLaunch);
    auto wrapper = std::make_shared<UINavigationController>(help);
    wrapper->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    setSizeForModalPresentation(*wrapper, kHelpFormSheetSize);
    presentViewController(*m_navigationController, wrapper, true, true, nullptr);
}

void LXAppDelegate::deviceShaken() {
    if (!NSUserDefaults::standardUserDefaults().boolForKey(kShakeDisabledKey)) {
        showHelp();
    }
}

// --- Rating prompt events ---

void LXAppDelegate::ratewickDidDisplayAlert(Ratewick&) { AnalyticsClient::sharedClient().logEvent("Review Alert - Shown"); }

void LXAppDelegate::ratewickDidOptToRate(Ratewick&) { AnalyticsClient::sharedClient().logEvent("Review Alert - Review Tapped"); }

void LXAppDelegate::ratewickDidOptToRemindLater(Ratewick&) {
    AnalyticsClient::sharedClient().logEvent("Review Alert - Remind Later");
}

void LXAppDelegate::ratewickDidDeclineToRate(Ratewick&) { AnalyticsClient::sharedClient().logEvent("Review Alert - Never Remind"); }
