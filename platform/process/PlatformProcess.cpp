/*
 * Ends the simulated app process, or drops the platform state read from the device profile, by
 * calling each singleton's own reset in a fixed order. The two functions share no state and are
 * called on their own.
 */
#include "platform/process/PlatformProcess.h"

#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/mapview/MapViewServices.h"
#include "platform/net/HeldLoads.h"
#include "platform/net/NSURLCache.h"
#include "platform/reachability/Reachability.h"
#include "platform/storekit/SKStoreProductViewController.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIView.h"
#include "platform/watch/WCSession.h"

void resetPlatformProcessState() {
    UIApplication::resetSharedApplication();
    AlertCenter::reset();
    Reachability::resetShared();
    AnalyticsClient::resetSharedClient();
    MapViewServices::reset();
    SKStoreProductViewController::resetStore();
    // The URL cache is dropped by installing no shared cache rather than through a reset call.
    NSURLCache::setSharedURLCache(nullptr);
    // Held URL loads are dropped along with the process, so none of them outlives it.
    HeldLoads::drop();
    WCSession::resetDefaultSession();
    UIResponder::resetFirstResponder();
    // The keyboard goes with the field that held it.
    UIKeyboard::resetShared();
    UIView::resetAnimationState();
    // Writes what is pending before forgetting it.
    NSUserDefaults::resetStandardUserDefaults();
    NSNotificationCenter::resetDefaultCenter();
}

// Only state read from the device profile is dropped here; process singletons need
// resetPlatformProcessState as well.
void resetPlatformDeviceState() {
    UIDevice::resetCurrentDevice();
    UIImage::resetImageCache();
    UIGestureEnvironment::reset();
    NSBundle::resetMainBundle();
}
