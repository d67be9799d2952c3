#include "screens/LXDirectionsViewController.h"

#include "core/managers/LXDirectionsManager.h"
#include "platform/foundation/NSBundle.h"
#include "platform/log/Log.h"

void LXDirectionsViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle(NSLocalizedString("GENERIC_DIRECTIONS"));
}

void LXDirectionsViewController::getDirections() {
    ++m_requests;
    const auto& destinations = LXDirectionsManager::sharedManager().destinations();
    LXLog("directions from \"{}\" to \"{}\" by {} (requests not built yet)",
          destinations.size() > 0 ? destinations[0] : "", destinations.size() > 1 ? destinations[1] : "",
          LXDirectionsManager::sharedManager().directionsTransportMode());
}
