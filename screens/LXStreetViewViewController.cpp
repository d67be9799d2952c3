/*
 * Shows a street-level panorama with a mini map, opening either at a panorama id or at the nearest
 * panorama within a radius of a coordinate. Zoom, full-screen and mini-map buttons sit over the
 * views. viewDidLayoutSubviews places the mini map as a corner square in a regular Pad layout, or
 * as a strip along the top or right side otherwise, shown or hidden as stored in user defaults.
 * The panorama view's events recentre the mini map and turn an orange heading marker on it, while
 * dragging that marker or long-pressing the map moves the panorama. A failed move goes back to the
 * last shown panorama; when there is nowhere to go back to, it closes the screen and then reports
 * unavailability to the delegate.
 */
#include "screens/LXStreetViewViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/companion/Ratewick.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/OrvikNoticeView.h"
#include "core/ui/UIImage_TintableImage.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/ui/UIViewController_additions.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIView.h"

namespace {

// The one message text for every unavailable case: the inline error and the delegate report.
constexpr const char* kUnavailableKey = "ERROR_NOTICE_TEXT_STREET_VIEW_UNAVAILABLE";

// Exact equality with no tolerance, so a coordinate off by any amount counts as a new place.
bool sameCoordinate(CLLocationCoordinate2D a, CLLocationCoordinate2D b) {
    return a.latitude == b.latitude && a.longitude == b.longitude;
}

}  // namespace

// Built from a panorama id: viewDidLoad moves straight to that id, and the coordinate search is
// never run.
LXStreetViewViewController::LXStreetViewViewController(
    std::string panoID, std::weak_ptr<LXStreetViewViewControllerDelegate> delegate)
    : m_delegate(std::move(delegate)), m_initialPanoID(std::move(panoID)) {
    setTitle(NSLocalizedString("GENERIC_STREET_VIEW"));
}

LXStreetViewViewController::LXStreetViewViewController(
    CLLocationCoordinate2D coordinate, double range,
    std::weak_ptr<LXStreetViewViewControllerDelegate> delegate)
    : m_delegate(std::move(delegate)), m_initialRange(range), m_initialCoordinate(coordinate) {
    // Where a failed later move returns to, until a panorama is shown: never an unset position.
    m_originPosition = coordinate;
    setTitle(NSLocalizedString("GENERIC_STREET_VIEW"));
}

LXStreetViewViewController::~LXStreetViewViewController() {
    // Cancels a leave still posted from viewDidAppear, whose lambda holds a raw this.
    RunLoop::main().cancelTarget(this);
    // Observer pointers (a screen not owned by a shared_ptr) must not outlive the screen.
    if (m_panoramaView && m_panoramaView->delegate().get() == static_cast<PanoramaViewDelegate*>(this)) {
        m_panoramaView->setDelegateObserver(nullptr);
    }
    if (m_miniMap && m_miniMap->delegate().get() == static_cast<MapViewDelegate*>(this)) {
        m_miniMap->setDelegateObserver(nullptr);
    }
}

void LXStreetViewViewController::presentStreetView(UIViewController& presenter,
                                                   std::shared_ptr<LXStreetViewViewController> screen) {
    // The screen goes inside a modal navigation container with a translucent bar, presented full
    // screen.
    auto container = std::make_shared<LXModalNavigationController>(std::move(screen));
    configureColourSchemeWithTranslucency(container->navigationBar(), true);
    container->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    ::presentViewController(presenter, container, true, true, nullptr);
}

int LXStreetViewViewController::initialSearchRadius() const {
    // A range of 0 (or none that makes sense) searches kMinimumRange; a huge one the widest a radius can be.
    if (!(m_initialRange > kMinimumRange)) {
        return static_cast<int>(kMinimumRange);
    }
    return m_initialRange >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int>(m_initialRange);
}

// --- Loading ---

std::shared_ptr<UIButton> LXStreetViewViewController::makeButton(
    const std::string& image, int tag, void (LXStreetViewViewController::*action)()) {
    // Each button has a translucent white background, brighter when highlighted, and calls the
    // given member function on this when tapped; the tag identifies it.
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTag(tag);
    button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(1.0, 0.82)), UIControlStateNormal);
    button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(1.0, 0.95)), UIControlStateHighlighted);
    setButtonImage(*button, image);
    button->addTarget(
        this, [this, action](UIControl&, const UIEvent*) { (this->*action)(); }, UIControlEventTouchUpInside);
    return button;
}

void LXStreetViewViewController::setButtonImage(UIButton& button, const std::string& image) {
    button.setImage(UIImage::imageNamed(image), UIControlStateNormal);
}

void LXStreetViewViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    std::shared_ptr<UIView> root = view();
    root->setBackgroundColor(UIColor::blackColor());

    // The 10-point frames are placeholders; viewDidLayoutSubviews sets the real ones.
    m_miniMap = std::make_shared<MapView>(CGRectMake(0, 0, 10, 10));
    m_miniMap->setTag(kMiniMapTag);
    m_panoramaView = std::make_shared<PanoramaView>(CGRectMake(0, 0, 10, 10));
    m_panoramaView->setTag(kPanoramaTag);
    // A screen owned by a shared_ptr becomes a weak delegate; otherwise raw observers are set,
    // which the destructor clears.
    auto self = std::static_pointer_cast<LXStreetViewViewController>(weak_from_this().lock());
    if (self) {
        m_miniMap->setDelegate(std::weak_ptr<MapViewDelegate>(self));
        m_panoramaView->setDelegate(std::weak_ptr<PanoramaViewDelegate>(self));
    } else {
        m_miniMap->setDelegateObserver(this);
        m_panoramaView->setDelegateObserver(this);
    }

    if (m_initialPanoID) {
        m_panoramaView->moveToPanoramaID(*m_initialPanoID);
    } else {
        m_panoramaView->moveNearCoordinate(m_initialCoordinate, initialSearchRadius());
    }

    m_shrinkMiniMapButton = makeButton("shrink_mini_map", kShrinkMiniMapButtonTag,
                                       &LXStreetViewViewController::shrinkMiniMapButtonTapped);
    m_fullScreenButton = makeButton("go_full_screen", kFullScreenButtonTag,
                                    &LXStreetViewViewController::fullScreenButtonTapped);
    m_zoomInButton = makeButton("zoom_in", kZoomInButtonTag, &LXStreetViewViewController::zoomIn);
    m_zoomOutButton = makeButton("zoom_out", kZoomOutButtonTag, &LXStreetViewViewController::zoomOut);
    const double s = kButtonSide;
    m_shrinkMiniMapButton->setFrame(CGRectMake(root->bounds().size.width - s - kMargin, kMargin, s, s));
    m_shrinkMiniMapButton->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                                               UIViewAutoresizingFlexibleBottomMargin);
    m_fullScreenButton->setFrame(CGRectMake(kMargin, kMargin, s, s));
    m_zoomInButton->setFrame(CGRectMake(kMargin, 46, s, s));
    m_zoomOutButton->setFrame(CGRectMake(kMargin, 82, s, s));

    m_miniMap->layer().borderWidth = kMiniMapBorderWidth;
    m_miniMap->layer().borderColor = UIColor::whiteColor();

    root->addSubview(m_panoramaView);
    m_panoramaView->addSubview(m_fullScreenButton);
    m_panoramaView->addSubview(m_zoomInButton);
    m_panoramaView->addSubview(m_zoomOutButton);
    root->addSubview(m_miniMap);
    root->addSubview(m_shrinkMiniMapButton);

    // The mini map's last hidden state comes back from user defaults; setMiniMapHidden writes it
    // back at once.
    setMiniMapHidden(NSUserDefaults::standardUserDefaults().boolForKey(kMiniMapHiddenKey));

    auto close = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeClose);
    if (auto button = close->customButton()) {
        // The close button goes through dismiss, so closing by button counts as a significant
        // event for Ratewick.
        button->addTarget(
            close.get(), [this](UIControl&, const UIEvent*) { dismiss(); }, UIControlEventTouchUpInside);
    }
    navigationItem().setLeftBarButtonItem(close);
}

void LXStreetViewViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    view()->setNeedsLayout();
}

void LXStreetViewViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // Set by leave when a close came while the presentation was still under way.
    if (m_dismissWhenShown) {
        m_dismissWhenShown = false;
        // UIKit counts the presentation as running until this call returns.
        RunLoop::main().post([this] { leave(); }, this, "leave");
    }
}

// --- Layout ---

bool LXStreetViewViewController::isRegularLayout() const {
    return UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad &&
           traitCollection().horizontalSizeClass == UIUserInterfaceSizeClass::Regular;
}

void LXStreetViewViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    // Layout that comes before viewDidLoad has made the subviews does nothing.
    if (!m_miniMap) {
        return;
    }
    UIView& root = *view();
    const double a = topLayoutGuide().length;
    // t is the top below the bars and any notice shown: a 64-point guide with a 40-point notice
    // puts the buttons at 104 plus the margin.
    const double t = notificationShown(*this) ? a + noticeHeight(*this) : a;
    const double w = root.bounds().size.width;
    const double h = root.bounds().size.height;
    const double s = m_shrinkMiniMapButton->bounds().size.width;
    const double m = kMargin;

    m_shrinkMiniMapButton->setFrame(CGRectMake(w - s - m, t + m, s, s));
    m_fullScreenButton->setFrame(CGRectMake(m, t + m, s, s));
    // The zoom buttons stack below with a 10-point gap measured from t: with s 30 and t 64, zoom
    // in sits at 104 and zoom out at 134.
    m_zoomInButton->setFrame(CGRectMake(m, t + s + 10, s, s));
    m_zoomOutButton->setFrame(CGRectMake(m, t + 2 * s + 10, s, s));

    // Regular layout: a square at the top right, below the bars, which becomes a zero-size frame
    // at the right edge when hidden. The panorama fills the view, and the map sits above it.
    if (isRegularLayout()) {
        const double side = kRegularMiniMapSide;
        m_miniMap->setFrame(m_miniMapHidden ? CGRectMake(w, a, 0, 0) : CGRectMake(w - side, a, side, side));
        m_miniMap->setPadding({});
        m_panoramaView->setFrame(CGRectMake(0, 0, w, h));
        root.sendSubviewToBack(m_panoramaView.get());
        root.insertSubviewAbove(m_miniMap, m_panoramaView.get());
    } else {
        const double strip = kCompactMiniMapSize;
        if (w <= h) {
            if (!m_miniMapHidden) {
                // Compact portrait: the strip runs under the bars from the very top and is a plus
                // strip tall; the panorama takes the rest.
                m_miniMap->setFrame(CGRectMake(0, 0, w, a + strip));
                m_panoramaView->setFrame(CGRectMake(0, a + strip, w, h - a - strip));
                // The panorama starts below the strip: its buttons need not clear the bars.
                m_fullScreenButton->setFrame(CGRectMake(m, m, s, s));
                m_zoomInButton->setFrame(CGRectMake(m, s + 10, s, s));
                m_zoomOutButton->setFrame(CGRectMake(m, 2 * s + 10, s, s));
            } else {
                // When hidden, the strip moves just above the top edge.
                m_miniMap->setFrame(CGRectMake(0, -strip, w, strip));
                m_panoramaView->setFrame(CGRectMake(0, 0, w, h));
            }
        } else if (!m_miniMapHidden) {
            // Landscape: a full-height strip on the right, or past the right edge when hidden.
            m_miniMap->setFrame(CGRectMake(w - strip, 0, strip, h));
            m_panoramaView->setFrame(CGRectMake(0, 0, w - strip, h));
        } else {
            m_miniMap->setFrame(CGRectMake(w, 0, strip, h));
            m_panoramaView->setFrame(CGRectMake(0, 0, w, h));
        }
        // Padding a keeps the map's content out from under the bars in every compact case.
        m_miniMap->setPadding({a, 0, 0, 0});
        // Compact layouts put the map behind the panorama, the reverse of the regular order.
        root.sendSubviewToBack(m_miniMap.get());
        root.insertSubviewAbove(m_panoramaView, m_miniMap.get());
    }
    // The toggle button, and then any notice in this view, are brought above everything else.
    root.bringSubviewToFront(m_shrinkMiniMapButton.get());
    if (auto notice = currentNotice(*this); notice && notice->superview() == &root) {
        root.bringSubviewToFront(notice.get());
    }
}

// --- Actions ---

void LXStreetViewViewController::dismiss() {
    Ratewick::userDidSignificantEvent(true);
    leave();
}

void LXStreetViewViewController::leave() {
    // Presentation checks use the navigation container when there is one, since that is what was
    // presented.
    UIViewController* outer =
        navigationController() ? static_cast<UIViewController*>(navigationController()) : this;
    if (outer->isBeingPresented()) {
        // UIKit refuses to dismiss what is still coming in: leave once it is in.
        m_dismissWhenShown = true;
        return;
    }
    UIViewController* presenter = presentingViewController();
    // When not presented at all, there is nothing to dismiss, so the delegate is told at once.
    if (presenter == nullptr) {
        tellDelegateUnavailable();
        return;
    }
    auto keep = weak_from_this().lock();
    // keep, when the screen is shared-owned, holds it until the completion runs.
    presenter->dismissViewControllerAnimated(true, [this, keep] { tellDelegateUnavailable(); });
}

void LXStreetViewViewController::closeWithUnavailableMessage() {
    // Only the first failure closes; m_closing also stops didMoveToPanoramaNearCoordinate from
    // acting once closing has begun.
    if (m_closing) {
        return;
    }
    m_closing = true;
    // Arms the delegate report, so only this path reports unavailability and a plain close does
    // not.
    m_tellDelegateWhenDismissed = true;
    dismiss();
}

void LXStreetViewViewController::tellDelegateUnavailable() {
    if (!m_tellDelegateWhenDismissed) {
        return;
    }
    // Disarmed before reporting, so one close reports once.
    m_tellDelegateWhenDismissed = false;
    if (auto d = delegate()) {
        d->streetViewLoadDidFailWithErrorMessage(NSLocalizedString(kUnavailableKey));
    }
}

bool LXStreetViewViewController::isFullScreen() const {
    UINavigationController* navigation = navigationController();
    // Full screen means the navigation bar is hidden; without a navigation controller, the screen
    // is never full screen.
    return navigation != nullptr && navigation->isNavigationBarHidden();
}

bool LXStreetViewViewController::prefersStatusBarHidden() const {
    return isFullScreen();
}

void LXStreetViewViewController::fullScreenButtonTapped() {
    // The button then shows the opposite action.
    if (isFullScreen()) {
        exitFullScreenStreetView();
        setButtonImage(*m_fullScreenButton, "go_full_screen");
    } else {
        enterFullScreenStreetView();
        setButtonImage(*m_fullScreenButton, "end_full_screen");
    }
}

void LXStreetViewViewController::enterFullScreenStreetView() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, true);
    }
    // The status bar follows isFullScreen through prefersStatusBarHidden.
    setNeedsStatusBarAppearanceUpdate();
    view()->setNeedsLayout();
}

void LXStreetViewViewController::exitFullScreenStreetView() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, true);
    }
    setNeedsStatusBarAppearanceUpdate();
    view()->setNeedsLayout();
    Ratewick::userDidSignificantEvent(true);
}

void LXStreetViewViewController::zoomIn() {
    // Zoom in multiplies by kZoomFactor and zoom out divides by it, so one of each returns to the
    // same zoom, up to float rounding.
    const float zoom = m_panoramaView->camera().zoom * kZoomFactor;
    m_panoramaView->updateCamera(PanoramaCameraUpdate::setZoom(zoom), kZoomAnimationDuration);
}

void LXStreetViewViewController::zoomOut() {
    const float zoom = m_panoramaView->camera().zoom / kZoomFactor;
    m_panoramaView->updateCamera(PanoramaCameraUpdate::setZoom(zoom), kZoomAnimationDuration);
}

void LXStreetViewViewController::shrinkMiniMapButtonTapped() {
    setMiniMapHidden(!m_miniMapHidden);
}

void LXStreetViewViewController::setMiniMapHidden(bool hidden) {
    // The state is saved even before the view loads; once the view is loaded, the new layout is
    // animated.
    m_miniMapHidden = hidden;
    if (m_shrinkMiniMapButton) {
        setButtonImage(*m_shrinkMiniMapButton, hidden ? "show_mini_map" : "shrink_mini_map");
    }
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(hidden, kMiniMapHiddenKey);
    defaults.synchronize();
    if (!isViewLoaded()) {
        return;
    }
    UIView::animateWithDuration(kMiniMapAnimationDuration, [this] {
        view()->setNeedsLayout();
        view()->layoutIfNeeded();
    });
}

// --- The panorama's events ---

void LXStreetViewViewController::didMoveToPanorama(PanoramaView&, const Panorama& panorama) {
    // Each panorama shown recentres the mini map, moves the marker and becomes the origin that a
    // failed move returns to.
    m_shownPanorama = true;
    m_miniMap->setCamera(MapCameraPosition::cameraWithTarget(panorama.coordinate, kMiniMapZoom, 0, 0));
    if (m_panoramaMarker) {
        m_panoramaMarker->setPosition(panorama.coordinate);
    }
    m_originPosition = panorama.coordinate;
}

void LXStreetViewViewController::didMoveToPanoramaNearCoordinate(PanoramaView&, const Panorama* panorama,
                                                                 CLLocationCoordinate2D coordinate) {
    // A found panorama is handled in didMoveToPanorama; nothing is done once closing has begun.
    if (panorama != nullptr || m_closing) {
        return;
    }
    // Nothing shown yet, or nothing even where the last panorama stood: going
    // back would only search again in vain, so the screen closes instead.
    if (!m_shownPanorama || !m_originPosition || sameCoordinate(coordinate, *m_originPosition)) {
        closeWithUnavailableMessage();
        return;
    }
    // Otherwise the error is shown and the view goes back near the last panorama position.
    presentErrorWithTitle(*this, NSLocalizedString(kUnavailableKey));
    m_panoramaView->moveNearCoordinate(*m_originPosition);
}

void LXStreetViewViewController::errorOnMoveNearCoordinate(PanoramaView&, const std::string& error,
                                                           CLLocationCoordinate2D coordinate) {
    LXLog("Panorama Error near {},{}: {}", coordinate.latitude, coordinate.longitude, error);
    closeWithUnavailableMessage();
}

void LXStreetViewViewController::errorOnMoveToPanoramaID(PanoramaView&, const std::string& error,
                                                         const std::string& panoramaID) {
    LXLog("Panorama Error: {} ({})", error, panoramaID);
    closeWithUnavailableMessage();
}

void LXStreetViewViewController::didMoveCamera(PanoramaView& view, const PanoramaCamera& camera) {
    // The marker is made on the first camera move that has a panorama and added to the mini map;
    // after that it turns to each camera heading.
    if (!m_panoramaMarker) {
        if (!view.panorama()) {
            return;  // the marker stands where a panorama is
        }
        m_panoramaMarker = LXMarker::markerWithPosition(view.panorama()->coordinate, LXMarkerTypePanorama);
        m_panoramaMarker->setFlat(true);
        m_panoramaMarker->setDraggable(true);
        m_panoramaMarker->setIcon(tintedImageWithStartColor(UIImage::imageNamed("current_location_arrow"),
                                                            UIColor::orangeColor(), std::nullopt));
        m_panoramaMarker->setGroundAnchor({0.5, 0.5});
        m_panoramaMarker->setMap(m_miniMap.get());
    }
    m_panoramaMarker->setRotation(camera.heading);
}

// --- The mini map's events ---

void LXStreetViewViewController::didEndDraggingMarker(MapView&, MapMarker& marker) {
    // Only the panorama marker moves the view: dropping it searches near the point where it was
    // dropped.
    if (&marker == m_panoramaMarker.get()) {
        m_panoramaView->moveNearCoordinate(marker.position());
    }
}

void LXStreetViewViewController::didLongPressAtCoordinate(MapView&, CLLocationCoordinate2D coordinate) {
    // A long press looks for a panorama near the pressed point.
    m_panoramaView->moveNearCoordinate(coordinate);
}
