#pragma once
// The directions strip, 56 points high, across the top of the map while
// directions are loaded. Its middle is a horizontally scrolling row of
// buttons: one per route while no route is selected, or the selected route's
// button followed by one per step. Four square side views frame the row: at
// the left the list button (opens the directions screen) and the spoken-
// guidance button (hands the route to the Google Maps app, offering its
// store page when it is missing); at the right the clear button and the
// all-routes button (shown only while a route is selected).
//
// The map screen makes it once and keeps it; the directions manager shows,
// hides and reloads it and moves it to the selected step (LXDirectionsStrip).
// While the row scrolls the map under it stops drawing, and drawing resumes
// 0.01 s after the row comes to rest; the strip cancels only its own pending
// pause and resume, never other work aimed at the map. The row never scrolls
// before its start.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/managers/LXDirectionsStrip.h"
#include "map/LXDirectionsOverlayScrollView.h"
#include "platform/storekit/SKStoreProductViewController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIView.h"

class LXMapViewController;
class UIActivityIndicatorView;
class UIButton;
class UIImageView;

class LXDirectionsOverlay : public UIView,
                            public LXDirectionsStrip,
                            public UIScrollViewDelegate,
                            public UIAlertViewDelegate,
                            public SKStoreProductViewControllerDelegate {
public:
    static constexpr double kHeight = 56;
    static constexpr double kRegularSideWidth = 60;
    static constexpr double kCompactSideWidth = 42;
    // Step buttons are never narrower; on a compact screen never wider than kMaximumCompactButtonWidth.
    static constexpr double kMinimumButtonWidth = 130;
    static constexpr double kMaximumCompactButtonWidth = 230;
    static constexpr double kAnimationDuration = 0.2;
    static constexpr double kDrawingDelay = 0.01;
    static constexpr int kSchemeAlertTag = 1;
    static constexpr int kInstallAlertTag = 2;
    static constexpr const char* kHasUsedVoiceKey = "HasUsedVoice";
    static constexpr const char* kGoogleMapsScheme = "comgooglemaps://";
    // The Google Maps app's numeric store identifier.
    static constexpr const char* kGoogleMapsStoreItemIdentifier = "585027354";

    // Made once by the map screen (`delegate`, which owns it through its
    // view, held weakly): adds itself to the delegate's view, no step
    // selected, not visible.
    static std::shared_ptr<LXDirectionsOverlay> overlayWithDelegate(LXMapViewController& delegate);
    explicit LXDirectionsOverlay(std::weak_ptr<LXMapViewController> delegate);
    ~LXDirectionsOverlay() override;

    std::string className() const override { return "LXDirectionsOverlay"; }

    // --- What the directions manager and the map screen steer (LXDirectionsStrip) ---
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) override;
    // (0, 0, W, 56) while visible, (0, -56, W, 56) otherwise; W = the delegate's view width.
    void updateFrame();
    // Rebuilds the buttons from the directions manager.
    void reload() override;
    // The step to keep in view; -1: none.
    void setCurrentStep(int64_t index) override;
    int64_t currentStep() const { return m_currentStep; }

    // 60 on a tablet whose map screen is regular-width; 42 otherwise.
    double sideViewWidth() const;
    void setLeftAssistViewVisible(bool visible);
    void setRightAssistViewVisible(bool visible);
    // YES: the play image gives way to a spinner and the view takes no touches.
    void setLeftAssistViewLoading(bool loading);

    void layoutSubviews() override;

    // --- Taps ---
    void routeButtonTapped(UIButton& button);
    void stepButtonTapped(UIButton& button);
    void leftViewTapped();
    void leftAssistViewTapped();
    void rightViewTapped();
    void rightAssistViewTapped();

    // --- UIScrollViewDelegate: the map pauses while the row moves ---
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;
    void scrollViewDidEndScrollingAnimation(UIScrollView* scrollView) override;

    // --- The hand-off's alerts and store page ---
    void didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) override;
    void productViewControllerDidFinish(SKStoreProductViewController& controller) override;

    // The other app's URL for spoken guidance along `route` by `transportMode`
    // (from the first step's start to the last step's end); none without steps.
    static std::optional<std::string> voiceDirectionsURL(const nlohmann::json& route,
                                                         const std::string& transportMode);

    // --- For tests and the host ---
    const std::shared_ptr<LXDirectionsOverlayScrollView>& scroller() const { return m_scroller; }
    const std::vector<std::shared_ptr<UIButton>>& routeButtons() const { return m_routeButtons; }
    const std::vector<std::shared_ptr<UIButton>>& directionsButtons() const { return m_directionsButtons; }
    const std::vector<std::shared_ptr<UIView>>& dividers() const { return m_dividers; }
    const std::shared_ptr<UIView>& leftView() const { return m_leftView; }
    const std::shared_ptr<UIView>& leftAssistView() const { return m_leftAssistView; }
    const std::shared_ptr<UIView>& rightView() const { return m_rightView; }
    const std::shared_ptr<UIView>& rightAssistView() const { return m_rightAssistView; }
    bool isLeftAssistViewVisible() const { return m_leftAssistViewVisible; }
    bool isRightAssistViewVisible() const { return m_rightAssistViewVisible; }
    bool isLeftAssistViewLoading() const;
    int reloadCount() const { return m_reloadCount; }

private:
    void build();
    std::shared_ptr<UIView> makeSideView(const CGRect& frame, uint32_t autoresizing, double lineX,
                                         uint32_t lineAutoresizing, const std::string& image, CGSize imageSize,
                                         void (LXDirectionsOverlay::*tapped)());
    void updateScrollerFrame();
    bool isRegularWidth() const;
    void placeDividers(double buttonWidth);
    // The map pauses or resumes drawing `kDrawingDelay` from now; replaces the strip's pending one.
    void scheduleDrawing(bool draw);
    void cancelDrawing();
    void launchVoiceDirections();
    void showStorePage();
    void storePageLoaded(const std::shared_ptr<SKStoreProductViewController>& page, bool loaded,
                         const std::optional<SKStoreError>& error);
    template <class T>
    std::weak_ptr<T> weakAs();

    std::weak_ptr<LXMapViewController> m_delegate;
    std::shared_ptr<LXDirectionsOverlayScrollView> m_scroller;
    std::vector<std::shared_ptr<UIButton>> m_routeButtons;
    std::vector<std::shared_ptr<UIButton>> m_directionsButtons;
    std::vector<std::shared_ptr<UIView>> m_dividers;
    // The dividers are made at the first layout after a rebuild, then only placed.
    bool m_dividersMade = false;
    std::shared_ptr<UIView> m_leftView;
    std::shared_ptr<UIImageView> m_leftImageView;
    std::shared_ptr<UIView> m_leftAssistView;
    std::shared_ptr<UIImageView> m_leftAssistImageView;
    std::shared_ptr<UIActivityIndicatorView> m_leftAssistLoadingView;
    std::shared_ptr<UIView> m_rightView;
    std::shared_ptr<UIImageView> m_rightImageView;
    std::shared_ptr<UIView> m_rightAssistView;
    std::shared_ptr<UIImageView> m_rightAssistImageView;
    bool m_leftAssistViewVisible = true;
    bool m_rightAssistViewVisible = true;
    int64_t m_currentStep = -1;
    bool m_visible = false;
    int m_reloadCount = 0;
};
