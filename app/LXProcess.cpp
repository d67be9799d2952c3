#include "app/LXProcess.h"

#include "core/companion/LXPhoneWatchCommunicationManager.h"
#include "core/companion/Ratewick.h"
#include "core/location/LXLocationManager.h"
#include "core/managers/LXAlarmManager.h"
#include "core/managers/LXBookmarkManager.h"
#include "core/managers/LXContactsManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/managers/LXSearchManager.h"
#include "core/store/LXCoreDataManager.h"
#include "core/web/LXHotelAPI.h"
#include "core/web/LXJavascriptBridge.h"
#include "map/LXMapViewController.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/mapview/MapViewServices.h"
#include "platform/net/NSURLCache.h"
#include "platform/reachability/Reachability.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIView.h"

void LXResetProcessState() {
    // What a running app would have written reaches the disk first.
    NSUserDefaults::standardUserDefaults().synchronize();
    UIApplication::resetSharedApplication();
    AlertCenter::reset();
    LXJavascriptBridge::resetSharedBridge();
    LXLocationManager::resetSharedManager();
    LXDirectionsManager::resetSharedManager();
    LXAlarmManager::resetSharedManager();
    LXBookmarkManager::resetSharedManager();
    LXRouteTrackerManager::resetSharedManager();
    LXSearchManager::resetSharedManager();
    LXMapOverlayManager::resetSharedManager();
    LXCoreDataManager::resetSharedManager();
    LXPhoneWatchCommunicationManager::resetSharedManager();
    Ratewick::reset();
    LXContactsManager::resetSharedManager();
    LXHotelAPI::resetSharedAPI();
    LXMapViewController::resetFirstAppearance();
    Reachability::resetShared();
    AnalyticsClient::resetSharedClient();
    MapViewServices::reset();
    NSURLCache::setSharedURLCache(nullptr);
    UIResponder::resetFirstResponder();
    UIView::resetAnimationState();
    NSUserDefaults::resetStandardUserDefaults();
    NSNotificationCenter::resetDefaultCenter();
}
