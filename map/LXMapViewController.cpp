#include "map/LXMapViewController.h"

#include "app/LXAppDelegate.h"
#include "core/location/LXLocationManager.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/UIViewController_additions.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"
#include "screens/LXDirectionsViewController.h"

namespace {
bool g_appeared = false;  // once per process
}

void LXMapViewController::resetFirstAppearance() {
    g_appeared = false;
}

void LXMapViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::colorWithRGBA(0.93, 0.92, 0.88));
    // Central London until the camera is remembered across launches.
    m_mapView = std::make_shared<MapView>(view()->bounds(),
                                          MapCameraPosition::cameraWithTarget({51.5074, -0.1278}, 13));
    m_mapView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(m_mapView);
}

void LXMapViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (g_appeared) {
        return;
    }
    g_appeared = true;
    if (auto* app = LXAppDelegate::shared()) {
        app->showHelpOrNewFeaturesIfFirstLaunch();
    }
    if (LXLocationManager::authorizationStatus() == CLAuthorizationStatus::AuthorizedAlways) {
        LXLocationManager::sharedManager().startMonitoringUserIfAuthorised();
    }
}

std::shared_ptr<LXDirectionsViewController> LXMapViewController::directionsTapped(const void*) {
    auto directions = std::make_shared<LXDirectionsViewController>();
    auto navigation = std::make_shared<LXModalNavigationController>(directions);
    ::presentViewController(*this, navigation, true, true, nullptr);
    return directions;
}
