#include "core/process/LXCoreProcess.h"

#include "core/companion/LXPhoneWatchCommunicationManager.h"
#include "core/companion/Ratewick.h"
#include "core/location/LXLocationManager.h"
#include "core/managers/LXAlarmManager.h"
#include "core/managers/LXBookmarkManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/managers/LXSearchManager.h"
#include "core/store/LXCoreDataManager.h"
#include "core/web/LXJavascriptBridge.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/process/PlatformProcess.h"
#include "platform/uikit/UIApplication.h"

void LXResetCoreProcessState() {
    NSUserDefaults::standardUserDefaults().synchronize();
    // As when the process quits, the delegate and its screens go before the services they use.
    UIApplication::resetSharedApplication();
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
    resetPlatformProcessState();
}
