// The map screen: the bookmark list from the bookmarks item, and a chosen
// bookmark shown on the map as the grey bookmark marker.

#include <string>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXBookmarkManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMarker.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIPopoverPresentationController_LX_PopoverAdditions.h"
#include "core/ui/UIViewController_additions.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "map/LXMapView.h"
#include "map/LXMapViewController.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "screens/LXMapLocationViewController.h"

void LXMapViewController::bookmarksTapped() {
    auto list = std::make_shared<LXMapLocationViewController>(
        0, std::weak_ptr<LXMapLocationViewControllerDelegate>(sharedSelf()));
    auto container = std::make_shared<LXModalNavigationController>(list);
    configureColourSchemeWithTranslucency(container->navigationBar(), false);
    container->setModalPresentationStyle(UIModalPresentationStyle::Popover);
    ::presentViewController(*this, container, true, true, nullptr);
    m_bookmarksContainer = container;
    if (UIPopoverPresentationController* popover = container->popoverPresentationController()) {
        configureColourSchemeWithTranslucency(*popover, false);
        UINavigationBar* bar = navigationController() ? &navigationController()->navigationBar() : nullptr;
        presentPopoverFromCustomBarButtonItem(*popover, m_bookmarksItem, bar,
                                              static_cast<UIView*>(m_mapView.get()),
                                              UIPopoverArrowDirectionUp, true);
    }
}

UIPopoverPresentationController* LXMapViewController::bookmarksPopoverController() const {
    auto container = m_bookmarksContainer.lock();
    return container ? container->popoverPresentationController() : nullptr;
}

void LXMapViewController::dismissPopoverWithController(UIPopoverPresentationController* popover) {
    if (!popover || !popoverIsVisble(*popover)) {
        return;
    }
    if (UIViewController* presenter = popover->presentedViewController()->presentingViewController()) {
        presenter->dismissViewControllerAnimated(true);
    }
}

void LXMapViewController::showBookmarkWithTitle(const std::string& title) {
    dismissPopoverWithController(bookmarksPopoverController());
    const LXBookmarkManager::Bookmarks& bookmarks = LXBookmarkManager::sharedManager().bookmarks();
    auto found = bookmarks.find(title);
    // Deleted meanwhile (by the info window, place details or another list).
    if (found == bookmarks.end()) {
        LXLog("no bookmark titled {}; nothing shown", title);
        return;
    }
    if (found->second.find(',') == std::string::npos) {
        LXLog("bookmark {} has no place ({}); nothing shown", title, found->second);
        return;
    }
    dropBookMarkPinAtCoordinate(coordinateValue(found->second), title);
}

void LXMapViewController::dropBookMarkPinAtCoordinate(CLLocationCoordinate2D coordinate,
                                                      const std::string& title) {
    LXLocationManager::sharedManager().setCurrentLocationTrackingMode(0);
    removeBookmarkMarker();
    auto marker = LXMarker::markerWithPosition(coordinate, LXMarkerTypeBookmark);
    marker->setTitle(title);
    marker->setStreetViewStatus(LXStreetViewStatusUnknown);
    marker->setMap(m_mapView.get());
    m_bookmarkMarker = marker;
    LXMapOverlayManager::sharedManager().centerOnMarker(marker);
    checkStreetViewForMarker(marker);
    if (m_mapView) {
        m_mapView->renderInfoWindow();
    }
}
