// The map screen: the place-details panel, a child panel beside the map on a regular-width iPad and a sheet
// elsewhere.

#include <algorithm>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIViewController_additions.h"
#include "core/ui/UIView_additions.h"
#include "map/LXMapViewController.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIView.h"
#include "screens/LXBookmarkNameViewController.h"
#include "screens/LXPlaceDetailsHotelBookingView.h"
#include "screens/LXPlaceDetailsShareView.h"
#include "screens/LXPlaceDetailsViewController.h"
#include "screens/LXPlaceSharing.h"

// Builds the details controller inside its navigation wrapper, wires up its share, hotel and
// bookmark hooks, and then picks child panel or sheet for the current traits. The other panel
// methods return early while the wrapper is null, so this must run first.
void LXMapViewController::createDetailView() {
    m_detailViewController = std::make_shared<LXPlaceDetailsViewController>(this);
    m_detailViewController->view()->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));

    m_detailViewControllerWrapper = std::make_shared<LXModalNavigationController>(m_detailViewController);
    configureColourSchemeWithTranslucency(m_detailViewControllerWrapper->navigationBar(), true);
    // The sharing row shares the place on show with the map's zoom at the tap;
    // the row holds its sharing weakly, so the factory keeps it.
    auto sharing = std::make_shared<LXPlaceSharing>(
        [this] {
            const std::shared_ptr<LXMarker>& marker = m_detailViewController->marker();
            LXShareablePlace place;
            if (marker) {
                place = LXShareablePlace::fromMarker(*marker, m_mapView ? m_mapView->camera().zoom : 0);
            }
            return place;
        },
        [this]() -> UIViewController* { return m_detailViewController.get(); });
    // The factory lambda holds its own shared_ptr to sharing, which keeps the sharing object alive
    // for as long as the factory exists.
    m_detailViewController->setShareRowFactory(
        [sharing](UIView& container) -> std::shared_ptr<LXPlaceDetailsRowView> {
            return LXPlaceDetailsShareView::initWithSuperView(container, sharing);
        });
    m_detailViewController->setHotelRowFactory(
        [](UIView& container) -> std::shared_ptr<LXPlaceDetailsHotelRow> {
            return LXPlaceDetailsHotelBookingView::initWithSuperView(container);
        });
    // Add Bookmark in the details pushes the naming screen beside them (it goes back when done).
    m_detailViewController->setBookmarkNamer([this](const std::string& name, const std::string& latLng) {
        if (UINavigationController* navigation = m_detailViewController->navigationController()) {
            navigation->pushViewController(std::make_shared<LXBookmarkNameViewController>(name, latLng, this),
                                           true);
        }
    });

    // On iPad the wrapper gets a shadow and starts at alpha 0. For a child panel, alpha is how
    // detailViewShown tells visible from hidden, so the panel starts out hidden.
    if (isPad()) {
        UIViewLayer& layer = m_detailViewControllerWrapper->view()->layer();
        layer.shadowOffset = {0, 0};
        layer.shadowColor = UIColor::blackColor();
        layer.shadowRadius = 1;
        layer.shadowOpacity = 0.7;
        layer.masksToBounds = false;
        m_detailViewControllerWrapper->view()->setAlpha(0);
    }

    // The child-or-sheet decision comes before the sheet settings. positionDetailViewIfChild only
    // acts if the wrapper became a child.
    updateDetailViewPresentationStyleForTraitCollection(traitCollection());
    m_detailViewControllerWrapper->view()->setAutoresizingMask(UIViewAutoresizingNone);
    m_detailViewControllerWrapper->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    positionDetailViewIfChild();
}

// --- Place-details panel ---

void LXMapViewController::updateDetailViewPresentationStyleForTraitCollection(
    const UITraitCollection& collection) {
    if (!m_detailViewControllerWrapper) {
        return;
    }
    const bool regular = collection.horizontalSizeClass == UIUserInterfaceSizeClass::Regular && isPad();
    // Both flags are read before any move, because moving changes what detailViewShown measures.
    const bool shown = detailViewShown();
    const bool child = detailViewIsChild();
    auto& wrapper = m_detailViewControllerWrapper;
    if (regular && !child) {
        // The sheet is dismissed without animation so the wrapper can be added as a child at once.
        if (presentedViewController() == wrapper.get()) {
            wrapper->dismissViewControllerAnimated(false);
        }
        addChildViewController(wrapper);
        view()->addSubview(wrapper->view());
        wrapper->didMoveToParentViewController(this);
        // The panel's visibility carries over as alpha: 1 if it was shown, 0 if not.
        wrapper->view()->setAlpha(shown ? 1 : 0);
        positionDetailViewIfChild();
        blurForIOS8(wrapper->navigationBar());
    } else if (!regular && child) {
        // Containment is undone in the usual order: willMove, remove the view, then
        // removeFromParent. Alpha goes back to 1 because a sheet's visibility comes from being
        // presented, not from alpha.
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

// Centres the panel in the left half of the map, but never left of kDetailPanelMinimumX.
// Vertically it is centred and moved down by half the top guide. For example, a 1024-wide map and
// a 320-wide panel give x = max(96, minimum).
void LXMapViewController::positionDetailViewIfChild() {
    if (!isPad() || !detailViewIsChild() || !m_mapView) {
        return;
    }
    const CGSize map = m_mapView->frame().size;
    const double x = std::max((map.width * 0.5 - kDetailPanelSize.width) * 0.5, kDetailPanelMinimumX);
    const double y = (map.height - kDetailPanelSize.height) * 0.5 + topLayoutGuide().length * 0.5;
    m_detailViewControllerWrapper->view()->setFrame(
        {{x, y}, {kDetailPanelSize.width, kDetailPanelSize.height}});
}

bool LXMapViewController::detailViewIsChild() const {
    if (!m_detailViewControllerWrapper) {
        return false;
    }
    const auto& children = childViewControllers();
    // Child membership is checked by pointer identity in childViewControllers.
    return std::find(children.begin(), children.end(), m_detailViewControllerWrapper) != children.end();
}

// A child panel counts as shown when its alpha is above 0, so a panel that is fading counts as
// shown. A sheet counts as shown only while it is the presented controller.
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
        // The lambda captures wrapper by value, so the wrapper stays alive during the fade.
        UIView::animateWithDuration(kDetailFadeDuration, [wrapper] { wrapper->view()->setAlpha(1); });
        LXLocationManager& location = LXLocationManager::sharedManager();
        if (location.isTrackingLocation()) {
            // While location tracking is on, the current-location marker is re-sent at its own
            // position with true.
            LXMapOverlayManager::sharedManager().updateCurrentLocation(
                LXMapOverlayManager::sharedManager().currentLocationMarkerPosition(), true);
        }
        return;
    }
    // On the sheet path alpha is forced to 1, since a wrapper that was a child may still be at 0.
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
                // Popping to the root inside the fade means the next opening starts at the
                // details, not at a pushed screen such as bookmark naming.
                wrapper->popToRootViewControllerAnimated(true);
            });
        } else {
            wrapper->view()->setAlpha(0);
        }
    } else if (presentedViewController() == wrapper.get()) {
        wrapper->popToRootViewControllerAnimated(animated);
        wrapper->dismissViewControllerAnimated(animated);
    }
    // The current-location refresh runs on every call, even when nothing was hidden.
    if (LXLocationManager::sharedManager().isTrackingLocation()) {
        LXMapOverlayManager::sharedManager().updateCurrentLocation(
            LXMapOverlayManager::sharedManager().currentLocationMarkerPosition(), true);
    }
}

void LXMapViewController::reloadDetailViewIfVisible() {
    // Re-layout only happens while the panel is visible. An address that arrives for a hidden
    // panel shows up at its next layout.
    if (detailViewShown() && m_detailViewController) {
        m_detailViewController->view()->setNeedsLayout();
        m_detailViewController->view()->layoutIfNeeded();
    }
}
