/*
 * Runs the directions strip that slides down over the map screen: a scroll row of route buttons,
 * or of the chosen route and its step buttons, between four tappable side panels. reload()
 * rebuilds the buttons from the shared directions manager, and layoutSubviews() sizes and places
 * them and the dividers, then scrolls the current step into view. The strip holds its screen only
 * weakly and uses it for sizes, the map and presenting; taps go to the manager or to the screen.
 * Scrolling pauses map rendering through delayed run-loop work, and the left assist panel either
 * opens the other maps app for spoken guidance or prompts to install it.
 */
#include "map/LXDirectionsOverlay.h"

#include <algorithm>
#include <cmath>

#include "core/companion/Ratewick.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXDirectionsRecord.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/ui/UIScreen_additions.h"
#include "core/ui/UIViewController_additions.h"
#include "core/ui/UIView_additions.h"
#include "map/LXMapView.h"
#include "map/LXMapViewController.h"
#include "map/UIButton_directions.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/json/JSONText.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

// Tag for the delayed rendering change, so cancelDrawing() removes only that pending work and not
// other work posted for this overlay.
constexpr const char* kDrawingTag = "mapDrawing";
// Filled in order by voiceDirectionsURL(): start, end, travel mode, return URL and source name,
// each URL-encoded.
constexpr const char* kVoiceURLFormat =
    "comgooglemaps-x-callback://?saddr=%@&daddr=%@&directionsmode=%@&x-success=%@&x-source=%@";
constexpr const char* kReturnURL = "WayfelZava://";
constexpr const char* kSourceName = "Wayfel+";
constexpr const char* kSchemePromptEvent = "Google Maps Scheme Prompt Shown";
constexpr const char* kInstallPromptEvent = "Google Maps Install Prompt Shown";
constexpr const char* kStoreShownEvent = "Google Maps Shown On Store";
constexpr const char* kVoiceOpenedEvent = "Voice Directions Opened";
// The status-bar band above the strip on a phone.
constexpr double kStatusBand = 40;

UIColor sideColour() {
    return UIColor::colorWithWhite(0.11, 0.85);
}

UIColor lineColour() {
    return UIColor::colorWithWhite(1.0, 0.2);
}

// Turns the manager's upper-case transport mode into the lower-case word the URL expects; anything
// unrecognised, empty included, falls back to driving.
std::string directionsMode(const std::string& mode) {
    if (mode == "BICYCLING") {
        return "bicycling";
    }
    if (mode == "WALKING") {
        return "walking";
    }
    if (mode == "TRANSIT") {
        return "transit";
    }
    return "driving";
}

}  // namespace

// Uses the aliasing constructor: the pointer shares the overlay's ownership but points at its T
// base, so the weak result expires exactly when the overlay does.
template <class T>
std::weak_ptr<T> LXDirectionsOverlay::weakAs() {
    return std::shared_ptr<T>(shared_from_this(), this);
}

// The screen must be owned by a shared_ptr, since shared_from_this() needs one; build() runs after
// construction because it calls shared_from_this() on the overlay, which a constructor cannot.
std::shared_ptr<LXDirectionsOverlay> LXDirectionsOverlay::overlayWithDelegate(LXMapViewController& delegate) {
    auto overlay = std::make_shared<LXDirectionsOverlay>(
        std::static_pointer_cast<LXMapViewController>(delegate.shared_from_this()));
    overlay->build();
    return overlay;
}

LXDirectionsOverlay::LXDirectionsOverlay(std::weak_ptr<LXMapViewController> delegate)
    : m_delegate(std::move(delegate)) {}

LXDirectionsOverlay::~LXDirectionsOverlay() {
    // Pending drawing changes posted with this object as target are cancelled so none runs after
    // destruction.
    RunLoop::main().cancelTarget(this);
    // The scroller's delegate is this overlay, so it is cleared in case the scroller outlives it.
    if (m_scroller) {
        m_scroller->setDelegate(nullptr);
    }
}

// --- Building ---

std::shared_ptr<UIView> LXDirectionsOverlay::makeSideView(const CGRect& frame, uint32_t autoresizing, double lineX,
                                                          uint32_t lineAutoresizing, const std::string& image,
                                                          CGSize imageSize, void (LXDirectionsOverlay::*tapped)()) {
    // Builds one side panel: a backing view, a one-pixel separator at lineX (s, the right edge,
    // for the left panels; -1, just off the left edge, for the right ones) and a centred icon. The
    // icon must be added last, because build() takes it back from subviews().back().
    const double pixel = pixelWidthInPoints(UIScreen::mainScreen());
    auto side = std::make_shared<UIView>(frame);
    side->setAutoresizingMask(autoresizing);
    side->setBackgroundColor(sideColour());
    auto line = std::make_shared<UIView>(CGRect{{lineX, 0}, {pixel, frame.size.height}});
    line->setBackgroundColor(lineColour());
    line->setAutoresizingMask(lineAutoresizing);
    side->addSubview(line);
    auto imageView = std::make_shared<UIImageView>(UIImage::imageNamed(image));
    imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
    imageView->setFrame({CGPointZero, imageSize});
    imageView->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                   UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    // Placed one point right of the panel's middle.
    setCenterAndIntegralise(*imageView, {frame.size.width / 2 + 1, frame.size.height / 2});
    side->addSubview(imageView);
    // The recognizer holds the overlay weakly, so a tap after the overlay is gone does nothing;
    // the member pointer picks which handler runs.
    std::weak_ptr<UIView> weak = weak_from_this();
    side->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([weak, tapped](UIGestureRecognizer&) {
        if (auto alive = weak.lock()) {
            (static_cast<LXDirectionsOverlay&>(*alive).*tapped)();
        }
    }));
    return side;
}

void LXDirectionsOverlay::build() {
    // Without a screen the strip is built at width 0; it starts one strip height above the top,
    // out of sight.
    auto delegate = m_delegate.lock();
    const double width = delegate ? delegate->view()->bounds().size.width : 0;
    const double s = sideViewWidth();
    const double pixel = pixelWidthInPoints(UIScreen::mainScreen());
    setFrame({{0, -kHeight}, {width, kHeight}});

    // On a pad the strip is only blurred; on a phone a band of kStatusBand points is added above
    // it, with a one-pixel line just above the strip's own top edge.
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad) {
        blurForIOS8(*this);
    } else {
        auto band = std::make_shared<UIView>(CGRect{{0, -kStatusBand}, {width, kStatusBand}});
        band->setBackgroundColor(sideColour());
        band->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        addSubview(band);
        auto line = std::make_shared<UIView>(CGRect{{0, -pixel}, {width, pixel}});
        line->setBackgroundColor(lineColour());
        line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        addSubview(line);
        blurForIOS8NavigationBar(*this);
    }

    // The scroller starts between the two outer panels; updateScrollerFrame() later narrows it for
    // the assist panels.
    m_scroller = std::make_shared<LXDirectionsOverlayScrollView>();
    m_scroller->setFrame({{s, 0}, {width - 2 * s, kHeight}});
    m_scroller->setIndicatorStyle(UIScrollViewIndicatorStyleWhite);
    addSubview(m_scroller);

    const uint32_t height = UIViewAutoresizingFlexibleHeight;
    m_leftAssistView = makeSideView({{s, 0}, {s, kHeight}}, UIViewAutoresizingFlexibleRightMargin | height, s,
                                    UIViewAutoresizingFlexibleLeftMargin | height, "play", {20, 20},
                                    &LXDirectionsOverlay::leftAssistViewTapped);
    // The icon is the last subview makeSideView() added; the spinner copies its centre and
    // resizing so it sits in the same place.
    m_leftAssistImageView = std::static_pointer_cast<UIImageView>(m_leftAssistView->subviews().back());
    m_leftAssistLoadingView = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
    m_leftAssistLoadingView->setHidesWhenStopped(true);
    m_leftAssistLoadingView->setCenter(m_leftAssistImageView->center());
    m_leftAssistLoadingView->setAutoresizingMask(m_leftAssistImageView->autoresizingMask());
    m_leftAssistView->addSubview(m_leftAssistLoadingView);
    addSubview(m_leftAssistView);
    m_leftView = makeSideView({{0, 0}, {s, kHeight}}, UIViewAutoresizingFlexibleRightMargin | height, s,
                              UIViewAutoresizingFlexibleLeftMargin | height, "bullet_list", {20, 20},
                              &LXDirectionsOverlay::leftViewTapped);
    m_leftImageView = std::static_pointer_cast<UIImageView>(m_leftView->subviews().back());
    addSubview(m_leftView);
    m_rightAssistView =
        makeSideView({{width - 2 * s, 0}, {s, kHeight}}, UIViewAutoresizingFlexibleLeftMargin | height, -1,
                     UIViewAutoresizingFlexibleRightMargin | height, "alternate_routes", {22, 22},
                     &LXDirectionsOverlay::rightAssistViewTapped);
    m_rightAssistImageView = std::static_pointer_cast<UIImageView>(m_rightAssistView->subviews().back());
    addSubview(m_rightAssistView);
    m_rightView = makeSideView({{width - s, 0}, {s, kHeight}}, UIViewAutoresizingFlexibleLeftMargin | height,
                               -1, UIViewAutoresizingFlexibleRightMargin | height, "mid_cross", {22, 22},
                               &LXDirectionsOverlay::rightViewTapped);
    m_rightImageView = std::static_pointer_cast<UIImageView>(m_rightView->subviews().back());
    addSubview(m_rightView);
    // Needs the spinner created above; it shows the icon and enables taps.
    setLeftAssistViewLoading(false);

    // Both assist panels count as shown until layout hides the right one when no route is chosen.
    m_leftAssistViewVisible = true;
    m_rightAssistViewVisible = true;
    m_routeButtons.reserve(4);
    m_directionsButtons.reserve(30);
    m_dividers.reserve(4);
    setBackgroundColor(UIColor::clearColor());
    m_scroller->setBackgroundColor(UIColor::colorWithWhite(0.22, 0.85));
    m_scroller->setDelegate(this);
    m_scroller->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // Without a screen the strip is built but never added to a view.
    if (delegate) {
        delegate->view()->addSubview(shared_from_this());
    }
    // Starts with no step and slid away above the top.
    setCurrentStep(-1);
    setVisible(false);
}

// --- Showing ---

void LXDirectionsOverlay::setVisible(bool visible) {
    // Rendering is resumed before the animation, so the map keeps drawing while the strip slides.
    auto delegate = m_delegate.lock();
    std::shared_ptr<LXMapView> map = delegate ? delegate->mapView() : nullptr;
    if (map) {
        map->startRenderingMap();
    }
    std::weak_ptr<UIView> weak = weak_from_this();
    std::weak_ptr<LXMapViewController> weakDelegate = m_delegate;
    // Both blocks capture weak pointers, so if the overlay or the screen is gone by the time they
    // run they do nothing.
    UIView::animateWithDuration(
        kAnimationDuration, 0, UIViewAnimationOptionBeginFromCurrentState,
        [weak, weakDelegate, visible] {
            auto alive = weak.lock();
            if (!alive) {
                return;
            }
            auto& strip = static_cast<LXDirectionsOverlay&>(*alive);
            // m_visible is set inside the block so updateFrame() picks the new y (0 shown,
            // -kHeight hidden) as part of the animation, and the screen's own layout is pulled in
            // to animate with it.
            strip.m_visible = visible;
            strip.updateFrame();
            if (auto screen = weakDelegate.lock(); screen && screen->isViewLoaded()) {
                screen->view()->setNeedsLayout();
                screen->view()->layoutIfNeeded();
            }
        },
        [weakDelegate](bool) {
            // Once the slide ends, the map is asked to update its padding with the strip in its
            // final place.
            if (auto screen = weakDelegate.lock()) {
                if (const auto& map = screen->mapView()) {
                    map->forceUpdatePaddingIfNeeded();
                }
            }
        });
}

void LXDirectionsOverlay::updateFrame() {
    auto delegate = m_delegate.lock();
    // Width 0 while the screen or its view is missing.
    const double width = delegate && delegate->isViewLoaded() ? delegate->viewIfLoaded()->bounds().size.width : 0;
    setFrame({{0, m_visible ? 0 : -kHeight}, {width, kHeight}});
}

double LXDirectionsOverlay::sideViewWidth() const {
    const bool pad = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
    // The wider side panels are used only on a pad in a regular-width size class; a phone, or a
    // pad in compact width, gets the compact width.
    return pad && isRegularWidth() ? kRegularSideWidth : kCompactSideWidth;
}

bool LXDirectionsOverlay::isRegularWidth() const {
    auto delegate = m_delegate.lock();
    return delegate && delegate->traitCollection().horizontalSizeClass == UIUserInterfaceSizeClass::Regular;
}

void LXDirectionsOverlay::setLeftAssistViewVisible(bool visible) {
    m_leftAssistViewVisible = visible;
    // A hidden panel also stops taking touches, and the scroller is reflowed to take or give back
    // the panel's width.
    m_leftAssistView->setHidden(!visible);
    m_leftAssistView->setUserInteractionEnabled(visible);
    updateScrollerFrame();
}

void LXDirectionsOverlay::setRightAssistViewVisible(bool visible) {
    m_rightAssistViewVisible = visible;
    m_rightAssistView->setHidden(!visible);
    m_rightAssistView->setUserInteractionEnabled(visible);
    updateScrollerFrame();
}

void LXDirectionsOverlay::setLeftAssistViewLoading(bool loading) {
    // While loading, the icon is swapped for the spinner and taps are refused, so the store page
    // cannot be requested twice.
    m_leftAssistImageView->setHidden(loading);
    if (loading) {
        m_leftAssistLoadingView->startAnimating();
    } else {
        m_leftAssistLoadingView->stopAnimating();
    }
    m_leftAssistView->setUserInteractionEnabled(!loading);
}

bool LXDirectionsOverlay::isLeftAssistViewLoading() const {
    // The spinner's animation is the only loading flag; setLeftAssistViewLoading() keeps it in
    // step.
    return m_leftAssistLoadingView->isAnimating();
}

// Lays the panels out from the edges inwards and gives the scroller what is left. Say s is 50 and
// the width 375 with both assists shown: the scroller starts at 100 and is 175 wide; hiding the
// right assist makes it 225.
void LXDirectionsOverlay::updateScrollerFrame() {
    const double s = sideViewWidth();
    const double width = bounds().size.width;
    // Height comes from the scroller, which resizes with the strip.
    const double h = m_scroller->frame().size.height;
    m_leftView->setFrame({{0, 0}, {s, h}});
    m_leftAssistView->setFrame({{s, 0}, {s, h}});
    m_rightView->setFrame({{width - s, 0}, {s, h}});
    m_rightAssistView->setFrame({{width - 2 * s, 0}, {s, h}});
    const double x = s + (m_leftAssistViewVisible ? s : 0);
    const double scrollerWidth =
        width - 2 * s - (m_leftAssistViewVisible ? s : 0) - (m_rightAssistViewVisible ? s : 0);
    m_scroller->setFrame({{x, 0}, {scrollerWidth, h}});
}

// --- Rebuilding and layout ---

void LXDirectionsOverlay::reload() {
    ++m_reloadCount;
    // Every old button and divider leaves the scroller before the lists are emptied;
    // m_dividersMade is reset so the next layout makes a fresh set sized for the new row.
    for (const auto& button : m_routeButtons) {
        button->removeFromSuperview();
    }
    for (const auto& divider : m_dividers) {
        divider->removeFromSuperview();
    }
    for (const auto& button : m_directionsButtons) {
        button->removeFromSuperview();
    }
    m_routeButtons.clear();
    m_dividers.clear();
    m_directionsButtons.clear();
    m_dividersMade = false;

    LXDirectionsManager& manager = LXDirectionsManager::sharedManager();
    const auto& routes = manager.directionsSteps();
    // Anything other than a JSON array leaves the strip empty, and step buttons are built only
    // when the current route index lies within the route list.
    if (routes && routes->is_array()) {
        for (size_t i = 0; i < routes->size(); ++i) {
            // The loop index is handed to the builder; the tap handlers below take a button's tag
            // as its route or step index.
            m_routeButtons.push_back(buttonWithRoute((*routes)[i], static_cast<int>(i), *this));
        }
        const int64_t selected = manager.currentRouteIndex();
        if (selected >= 0 && static_cast<size_t>(selected) < routes->size()) {
            const nlohmann::json& steps = directionsRouteSteps((*routes)[static_cast<size_t>(selected)]);
            for (size_t i = 0; i < steps.size(); ++i) {
                m_directionsButtons.push_back(buttonWithStep(steps[i], static_cast<int>(i), *this));
            }
        }
    }
    // The row starts from its beginning; placing the buttons waits for layoutSubviews().
    m_scroller->setContentOffset(CGPointZero);
    setNeedsLayout();
}

// -1 means no step; layoutSubviews() scrolls to the step only when it is 0 or more.
void LXDirectionsOverlay::setCurrentStep(int64_t index) {
    m_currentStep = index;
    setNeedsLayout();
}

// Divider i sits on the left edge of slot i, one pixel wide and inset 2 points top and bottom; the
// first, at 0, is moved to -1 so it sits just outside the row.
void LXDirectionsOverlay::placeDividers(double buttonWidth) {
    const double pixel = pixelWidthInPoints(UIScreen::mainScreen());
    const double height = bounds().size.height;
    for (size_t i = 0; i < m_dividers.size(); ++i) {
        const double x = buttonWidth * static_cast<double>(i);
        m_dividers[i]->setFrame({{x < 1 ? -1 : x, 2}, {pixel, height - 4}});
        if (m_dividers[i]->superview() != m_scroller.get()) {
            m_scroller->addSubview(m_dividers[i]);
        }
    }
}

// With no routes the layout stops after the panels, leaving the row empty.
void LXDirectionsOverlay::layoutSubviews() {
    UIView::layoutSubviews();
    updateScrollerFrame();
    if (m_routeButtons.empty()) {
        return;
    }
    const int64_t current = LXDirectionsManager::sharedManager().currentRouteIndex();
    // The alternatives panel shows only while a route is chosen; this runs before g is read
    // because it changes the scroller's width.
    setRightAssistViewVisible(current >= 0);

    const double g = m_scroller->bounds().size.width;
    const double height = bounds().size.height;
    const auto n = static_cast<double>(m_routeButtons.size());
    const bool selected = current >= 0 && static_cast<size_t>(current) < m_routeButtons.size();
    const bool regular = isRegularWidth();

    // Button width w by case. Nothing chosen and regular: all fit, floor(g/n), so g 700 with 3
    // routes gives 233. Compact: one route fills g; a narrow row (g at most 320) gives g/1.2, so
    // 300 yields 250 and the next button peeks in; otherwise two routes split g and more use
    // g/2.2. A chosen route: a third of g, at least kMinimumButtonWidth, when regular; compact
    // uses g less two side widths, kept between the minimum and maximum.
    double w = 0;
    if (!selected) {
        if (regular) {
            w = std::floor(g / n);
        } else if (m_routeButtons.size() == 1) {
            w = g;
        } else if (g <= 320) {
            w = g / 1.2;
        } else {
            w = m_routeButtons.size() == 2 ? g / 2 : g / 2.2;
        }
    } else if (regular) {
        w = std::max(std::floor(g / 3), kMinimumButtonWidth);
    } else {
        w = std::clamp(g - 2 * sideViewWidth(), kMinimumButtonWidth, kMaximumCompactButtonWidth);
    }

    // Only what this case shows stays in the row.
    std::vector<UIButton*> placed;
    auto place = [&](const std::shared_ptr<UIButton>& button, double x) {
        button->setFrame({{x, 0}, {w, height}});
        if (button->superview() != m_scroller.get()) {
            m_scroller->addSubview(button);
        }
        placed.push_back(button.get());
    };
    // Nothing chosen: routes side by side from 0. Chosen: that route at 0 and its steps after it,
    // step j in slot j+1.
    if (!selected) {
        for (size_t i = 0; i < m_routeButtons.size(); ++i) {
            place(m_routeButtons[i], w * static_cast<double>(i));
        }
    } else {
        place(m_routeButtons[static_cast<size_t>(current)], 0);
        for (size_t j = 0; j < m_directionsButtons.size(); ++j) {
            place(m_directionsButtons[j], w * static_cast<double>(j + 1));
        }
    }
    // Buttons left from an earlier case, such as the other routes once one is chosen, are taken
    // out of the row.
    auto unplace = [&](const std::vector<std::shared_ptr<UIButton>>& buttons) {
        for (const auto& button : buttons) {
            if (std::find(placed.begin(), placed.end(), button.get()) == placed.end()) {
                button->removeFromSuperview();
            }
        }
    };
    unplace(m_routeButtons);
    unplace(m_directionsButtons);

    // The divider count is fixed at the first layout after reload(): one per step plus two with a
    // route chosen, one per route plus one otherwise; later layouts only move them.
    if (!m_dividersMade) {
        m_dividersMade = true;
        const size_t count = selected ? m_directionsButtons.size() + 2 : m_routeButtons.size() + 1;
        for (size_t i = 0; i < count; ++i) {
            auto divider = std::make_shared<UIView>();
            divider->setBackgroundColor(UIColor::colorWithWhite(1.0, 0.3));
            m_dividers.push_back(std::move(divider));
        }
    }
    placeDividers(w);

    // placed is never empty here, since the no-route case returned early and both cases place at
    // least one button; the last one's right edge is the row's length.
    const double contentWidth = CGRectGetMaxX(placed.back()->frame());
    // With nothing chosen in regular width all routes fit, so scrolling is turned off with a zero
    // content size.
    if (!selected && regular) {
        m_scroller->setContentSize(CGSizeZero);
    } else {
        m_scroller->setContentSize({contentWidth, 0});
    }

    // Regular width moves a third of g per step; compact centres the step's button, so g 300 and a
    // 200-wide button at 600 give 550. Both are capped at contentWidth - g so the row never
    // scrolls past its end.
    if (selected && m_currentStep >= 0) {
        std::optional<double> x;
        if (regular) {
            x = std::min((g / 3) * static_cast<double>(m_currentStep) + 1, contentWidth - g);
        } else if (!m_directionsButtons.empty()) {
            // A route without steps has no button to bring into view.
            const size_t index = std::min(static_cast<size_t>(m_currentStep), m_directionsButtons.size() - 1);
            const CGRect b = m_directionsButtons[index]->frame();
            x = std::min(b.origin.x - (g - b.size.width) / 2, contentWidth - g);
        }
        if (x) {
            // Never before the start of the row: a short row rests at its beginning.
            m_scroller->setContentOffset({std::max(*x, 0.0), 0}, false);
        }
    }

    // Route buttons lay out their attributed text once their frames are final.
    for (const auto& button : m_routeButtons) {
        layoutAttributedTextView(*button);
    }
}

// --- Taps ---

void LXDirectionsOverlay::routeButtonTapped(UIButton& button) {
    // The step is reset first, so the new route's row starts unscrolled rather than jumping to the
    // old step number.
    setCurrentStep(-1);
    LXDirectionsManager::sharedManager().selectRouteAtIndex(button.tag());
}

void LXDirectionsOverlay::stepButtonTapped(UIButton& button) {
    // The button's tag is taken as the step index; the manager decides what follows.
    LXDirectionsManager::sharedManager().selectStepAtIndex(button.tag());
}

void LXDirectionsOverlay::leftViewTapped() {
    if (auto delegate = m_delegate.lock()) {
        // The list panel hands the tap to the screen, which is given this overlay.
        delegate->directionsTapped(this);
    }
}

void LXDirectionsOverlay::rightViewTapped() {
    // Clearing the directions also reports a significant event to Ratewick.
    LXDirectionsManager::sharedManager().clearCurrentDirections();
    Ratewick::userDidSignificantEvent(true);
}

void LXDirectionsOverlay::rightAssistViewTapped() {
    LXDirectionsManager& manager = LXDirectionsManager::sharedManager();
    // Selecting route 0 and then setting the index to -1 leaves no route chosen, and reload() at
    // once rebuilds the row as the list of routes.
    manager.selectRouteAtIndex(0);
    manager.setCurrentRouteIndex(-1);
    reload();
    Ratewick::userDidSignificantEvent(true);
}

// --- The map pauses while the row moves ---

void LXDirectionsOverlay::cancelDrawing() {
    RunLoop::main().cancelTarget(this, kDrawingTag);
}

void LXDirectionsOverlay::scheduleDrawing(bool draw) {
    // Each call cancels the pending change first, so only the last one runs, kDrawingDelay after
    // scrolling settles.
    cancelDrawing();
    auto delegate = m_delegate.lock();
    // The map is held weakly; if it is gone when the delay ends nothing happens.
    std::weak_ptr<MapView> map = delegate ? std::weak_ptr<MapView>(delegate->mapView()) : std::weak_ptr<MapView>();
    RunLoop::main().postAfter(
        kDrawingDelay,
        [map, draw] {
            if (auto view = map.lock()) {
                if (draw) {
                    view->startRendering();
                } else {
                    view->stopRendering();
                }
            }
        },
        this, kDrawingTag);
}

void LXDirectionsOverlay::scrollViewDidScroll(UIScrollView* /*scrollView*/) {
    // Every scroll step stops the map's rendering and pushes its restart back by kDrawingDelay.
    if (auto delegate = m_delegate.lock(); delegate && delegate->mapView()) {
        delegate->mapView()->stopRenderingMap();
    }
    scheduleDrawing(true);
}

void LXDirectionsOverlay::scrollViewDidEndDecelerating(UIScrollView* /*scrollView*/) {
    scheduleDrawing(true);
}

void LXDirectionsOverlay::scrollViewDidEndScrollingAnimation(UIScrollView* /*scrollView*/) {
    scheduleDrawing(true);
}

void LXDirectionsOverlay::scrollViewDidEndDragging(UIScrollView* /*scrollView*/, bool willDecelerate) {
    // A drag that will decelerate schedules a stop; the restart comes from
    // scrollViewDidEndDecelerating().
    scheduleDrawing(!willDecelerate);
}

// --- Spoken guidance in the other maps app ---

std::optional<std::string> LXDirectionsOverlay::voiceDirectionsURL(const nlohmann::json& route,
                                                                   const std::string& transportMode) {
    // A route with no steps has no start or end, so no URL. The start is the first step's
    // startLatLng and the end the last step's endLatLng; a missing value becomes an empty string.
    const nlohmann::json& steps = directionsRouteSteps(route);
    if (steps.empty()) {
        return std::nullopt;
    }
    const std::string start = directionsRecordText(steps.front(), "startLatLng").value_or("");
    const std::string end = directionsRecordText(steps.back(), "endLatLng").value_or("");
    return stringWithFormat(kVoiceURLFormat, urlEncodeUsingEncoding(start), urlEncodeUsingEncoding(end),
                            urlEncodeUsingEncoding(directionsMode(transportMode)), urlEncodeUsingEncoding(kReturnURL),
                            urlEncodeUsingEncoding(kSourceName));
}

void LXDirectionsOverlay::leftAssistViewTapped() {
    auto L = [](const char* key) { return NSLocalizedString(key); };
    // When the other maps app can be opened and voice directions have been opened before, the
    // prompt is skipped.
    const bool available = UIApplication::sharedApplication().canOpenURL(kGoogleMapsScheme);
    if (available && NSUserDefaults::standardUserDefaults().boolForKey(kHasUsedVoiceKey)) {
        launchVoiceDirections();
        return;
    }
    std::shared_ptr<UIAlertView> alert;
    // The alert's tag tells didDismissWithButtonIndex() which prompt it was: open the app, or go
    // to the store page.
    if (available) {
        alert = std::make_shared<UIAlertView>(L("DIRECTIONS_VOICE_TITLE"),
                                              L("DIRECTIONS_VOICE_GOOGLE_INSTALLED_FIRST_USE"),
                                              weakAs<UIAlertViewDelegate>(), L("GENERIC_CANCEL"),
                                              std::vector<std::string>{L("GENERIC_OK")});
        alert->setTag(kSchemeAlertTag);
        AnalyticsClient::sharedClient().logEvent(kSchemePromptEvent);
    } else {
        alert = std::make_shared<UIAlertView>(
            L("DIRECTIONS_VOICE_TITLE"), L("DIRECTIONS_VOICE_GOOGLE_NOT_INSTALLED_SPEEL"),
            weakAs<UIAlertViewDelegate>(), L("GENERIC_CANCEL"),
            std::vector<std::string>{stringWithFormat(L("GENERIC_APP_STORE_WITH_PRICE"), L("GENERIC_FREE"))});
        alert->setTag(kInstallAlertTag);
        AnalyticsClient::sharedClient().logEvent(kInstallPromptEvent);
    }
    alert->show();
}

void LXDirectionsOverlay::didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) {
    // Cancel does nothing for either prompt; any other button acts on the tag.
    if (buttonIndex == alertView.cancelButtonIndex()) {
        return;
    }
    if (alertView.tag() == kInstallAlertTag) {
        showStorePage();
    } else if (alertView.tag() == kSchemeAlertTag) {
        launchVoiceDirections();
    }
}

void LXDirectionsOverlay::launchVoiceDirections() {
    LXDirectionsManager& manager = LXDirectionsManager::sharedManager();
    const auto& routes = manager.directionsSteps();
    int64_t index = manager.currentRouteIndex();
    if (index < 1) {
        index = 0;
    }
    // Nothing is opened when the route list is missing or the index is past its end.
    if (!routes || !routes->is_array() || static_cast<size_t>(index) >= routes->size()) {
        return;
    }
    auto url = voiceDirectionsURL((*routes)[static_cast<size_t>(index)], manager.directionsTransportMode());
    if (!url) {
        return;
    }
    AnalyticsClient::sharedClient().logEvent(kVoiceOpenedEvent);
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // The flag is saved before the other app opens, so later taps go straight to it.
    defaults.setBool(true, kHasUsedVoiceKey);
    defaults.synchronize();
    UIApplication::sharedApplication().openURL(*url);
}

void LXDirectionsOverlay::showStorePage() {
    // The spinner shows until the store page loads or fails.
    setLeftAssistViewLoading(true);
    auto page = std::make_shared<SKStoreProductViewController>();
    page->setDelegate(weakAs<SKStoreProductViewControllerDelegate>());
    std::weak_ptr<UIView> weak = weak_from_this();
    // The completion holds the page strongly, keeping it alive until it has loaded, and the
    // overlay weakly.
    page->loadProductWithParameters(
        {{SKStoreProductParameterITunesItemIdentifier, kGoogleMapsStoreItemIdentifier}},
        [weak, page](bool loaded, const std::optional<SKStoreError>& error) {
            if (auto alive = weak.lock()) {
                static_cast<LXDirectionsOverlay&>(*alive).storePageLoaded(page, loaded, error);
            }
        });
    AnalyticsClient::sharedClient().logEvent(kStoreShownEvent);
}

void LXDirectionsOverlay::storePageLoaded(const std::shared_ptr<SKStoreProductViewController>& page, bool loaded,
                                          const std::optional<SKStoreError>& error) {
    // On failure an alert with no delegate is shown and the error's description and user info are
    // logged, with "(none)" written when there is no error.
    setLeftAssistViewLoading(false);
    if (!loaded) {
        auto alert = std::make_shared<UIAlertView>("", NSLocalizedString("ERROR_NOTICE_TEXT_APP_STORE_FAILED_LOAD"),
                                                   std::weak_ptr<UIAlertViewDelegate>(),
                                                   NSLocalizedString("GENERIC_OK"));
        alert->show();
        LXLog("Error {} with User Info {}.", error ? error->localizedDescription : std::string("(none)"),
              error ? jsonText(error->userInfo) : std::string("(none)"));
        return;
    }
    // A loaded page is presented by the screen; without the screen it is dropped.
    if (auto delegate = m_delegate.lock()) {
        ::presentViewController(*delegate, page, true, true, nullptr);
    }
}

void LXDirectionsOverlay::productViewControllerDidFinish(SKStoreProductViewController& /*controller*/) {
    // The store page closes by asking the screen to dismiss what it presented.
    if (auto delegate = m_delegate.lock()) {
        delegate->dismissViewControllerAnimated(true);
    }
}
