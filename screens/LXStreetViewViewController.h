#pragma once
// The street-level screen: a panorama full screen with a small map (the mini
// map) marking where the panorama stands and which way it looks. It opens on
// a panorama identifier the hosted page found (the map screen) or near a
// coordinate within a range (place details: see presentStreetView). The user
// looks around and walks with the panorama's gestures, zooms with two
// buttons, switches to a full-screen mode without bars, hides or shows the
// mini map (remembered under "miniMapHidden"), and jumps elsewhere by dragging
// the marker on the mini map or pressing on it.
//
// Failures: a first move that finds no panorama, a failed move near a
// coordinate and a failed move to an identifier close the screen and hand
// the delegate the localised "ERROR_NOTICE_TEXT_STREET_VIEW_UNAVAILABLE"; a
// later move that finds nothing shows that text as a notice and goes back
// near the last panorama shown. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "core/managers/LXMarker.h"
#include "platform/mapview/MapView.h"
#include "platform/mapview/MapViewDelegate.h"
#include "platform/mapview/PanoramaView.h"
#include "platform/mapview/PanoramaViewDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"
#include "screens/LXStreetViewViewControllerDelegate.h"

class LXStreetViewViewController : public UIViewController,
                                   public PanoramaViewDelegate,
                                   public MapViewDelegate {
public:
    static constexpr const char* kMiniMapHiddenKey = "miniMapHidden";
    static constexpr double kButtonSide = 36;
    static constexpr double kMargin = 5;
    // The compact layouts' strip (portrait) or column (landscape) of mini map.
    static constexpr double kCompactMiniMapSize = 140;
    static constexpr double kRegularMiniMapSide = 300;
    static constexpr double kMiniMapBorderWidth = 2;
    static constexpr double kMiniMapAnimationDuration = 0.2;
    static constexpr float kMiniMapZoom = 16;
    static constexpr float kZoomFactor = 1.5f;
    static constexpr double kZoomAnimationDuration = 0.4;
    // A search near the opening coordinate reaches at least this far, in metres.
    static constexpr double kMinimumRange = 100;
    // Tags, so the controls can be found again (and tapped by the host).
    static constexpr int kFullScreenButtonTag = 41;
    static constexpr int kZoomInButtonTag = 42;
    static constexpr int kZoomOutButtonTag = 43;
    static constexpr int kShrinkMiniMapButtonTag = 44;
    static constexpr int kMiniMapTag = 45;
    static constexpr int kPanoramaTag = 46;

    // Opens on a panorama the hosted page has found.
    LXStreetViewViewController(std::string panoID,
                               std::weak_ptr<LXStreetViewViewControllerDelegate> delegate);
    // Opens on the panorama nearest `coordinate` within `range` metres (at least kMinimumRange).
    LXStreetViewViewController(CLLocationCoordinate2D coordinate, double range,
                               std::weak_ptr<LXStreetViewViewControllerDelegate> delegate);
    ~LXStreetViewViewController() override;

    // Shows `screen` as every opener does: the root of a modal navigation
    // controller with the translucent bar scheme, full screen, presented
    // animated over `presenter` (whatever it presents is dismissed first).
    static void presentStreetView(UIViewController& presenter,
                                  std::shared_ptr<LXStreetViewViewController> screen);

    std::string className() const override { return "LXStreetViewViewController"; }

    bool isMiniMapHidden() const { return m_miniMapHidden; }
    // Stores the choice (and writes it to user defaults at once) and moves the mini map in or out.
    void setMiniMapHidden(bool hidden);
    std::shared_ptr<LXStreetViewViewControllerDelegate> delegate() const { return m_delegate.lock(); }

    // --- Actions ---
    // Counts a significant event and asks the presenter to dismiss this screen.
    void dismiss();
    void fullScreenButtonTapped();
    void enterFullScreenStreetView();
    void exitFullScreenStreetView();
    void zoomIn();
    void zoomOut();
    void shrinkMiniMapButtonTapped();

    // --- UIKit ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::LightContent; }
    bool prefersStatusBarHidden() const override;

    // --- The panorama's events ---
    void didMoveToPanorama(PanoramaView& view, const Panorama& panorama) override;
    void didMoveToPanoramaNearCoordinate(PanoramaView& view, const Panorama* panorama,
                                         CLLocationCoordinate2D coordinate) override;
    void errorOnMoveNearCoordinate(PanoramaView& view, const std::string& error,
                                   CLLocationCoordinate2D coordinate) override;
    void errorOnMoveToPanoramaID(PanoramaView& view, const std::string& error,
                                 const std::string& panoramaID) override;
    void didMoveCamera(PanoramaView& view, const PanoramaCamera& camera) override;

    // --- The mini map's events ---
    void didEndDraggingMarker(MapView& map, MapMarker& marker) override;
    void didLongPressAtCoordinate(MapView& map, CLLocationCoordinate2D coordinate) override;

    // --- For tests and the host ---
    const std::optional<std::string>& initialPanoID() const { return m_initialPanoID; }
    double initialRange() const { return m_initialRange; }
    CLLocationCoordinate2D initialCoordinate() const { return m_initialCoordinate; }
    // The position of the panorama shown last (the opening coordinate before any).
    const std::optional<CLLocationCoordinate2D>& originPosition() const { return m_originPosition; }
    // The radius of the first search near the opening coordinate, in whole metres.
    int initialSearchRadius() const;
    const std::shared_ptr<PanoramaView>& panoramaView() const { return m_panoramaView; }
    const std::shared_ptr<MapView>& miniMap() const { return m_miniMap; }
    const std::shared_ptr<LXMarker>& panoramaMarker() const { return m_panoramaMarker; }
    const std::shared_ptr<UIButton>& fullScreenButton() const { return m_fullScreenButton; }
    const std::shared_ptr<UIButton>& zoomInButton() const { return m_zoomInButton; }
    const std::shared_ptr<UIButton>& zoomOutButton() const { return m_zoomOutButton; }
    const std::shared_ptr<UIButton>& shrinkMiniMapButton() const { return m_shrinkMiniMapButton; }
    bool isFullScreen() const;

private:
    std::shared_ptr<UIButton> makeButton(const std::string& image, int tag,
                                         void (LXStreetViewViewController::*action)());
    void setButtonImage(UIButton& button, const std::string& image);
    // Asks the presenter to dismiss the screen (once it has come in, if it is still coming).
    void leave();
    // Leaves: the screen goes and the delegate hears why.
    void closeWithUnavailableMessage();
    void tellDelegateUnavailable();
    // Regular: an iPad in the regular width class.
    bool isRegularLayout() const;

    bool m_miniMapHidden = false;
    std::weak_ptr<LXStreetViewViewControllerDelegate> m_delegate;
    std::optional<std::string> m_initialPanoID;
    double m_initialRange = 0;
    std::shared_ptr<PanoramaView> m_panoramaView;
    std::shared_ptr<MapView> m_miniMap;
    std::shared_ptr<LXMarker> m_panoramaMarker;
    std::shared_ptr<UIButton> m_fullScreenButton;
    std::shared_ptr<UIButton> m_zoomInButton;
    std::shared_ptr<UIButton> m_zoomOutButton;
    std::shared_ptr<UIButton> m_shrinkMiniMapButton;
    CLLocationCoordinate2D m_initialCoordinate{0, 0};
    std::optional<CLLocationCoordinate2D> m_originPosition;
    // A panorama has been shown since the screen opened.
    bool m_shownPanorama = false;
    // The screen is on its way out (a second failure must not close it twice).
    bool m_closing = false;
    // A dismissal asked for while the screen was still being presented, run once it has appeared.
    bool m_dismissWhenShown = false;
    bool m_tellDelegateWhenDismissed = false;
};
