#include "platform/uikit/UIWindow.h"

#include <algorithm>

#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIPresentationManager.h"
#include "platform/uikit/UIViewController.h"

namespace {

std::vector<UIWindow*>& liveWindows() {
    static std::vector<UIWindow*> windows;
    return windows;
}

UIWindow* g_keyWindow = nullptr;
UIResponder* g_applicationResponder = nullptr;

void collectControllers(UIViewController* controller, std::vector<UIViewController*>& out) {
    if (!controller) {
        return;
    }
    out.push_back(controller);
    for (const auto& child : controller->childViewControllers()) {
        collectControllers(child.get(), out);
    }
    // Only what this controller presents itself; its children's presentations are its own.
    if (UIViewController* presented = controller->presentedViewController();
        presented && presented->presentingViewController() == controller) {
        collectControllers(presented, out);
    }
}

}  // namespace

UIWindow::UIWindow() : UIWindow(UIScreen::mainScreen().bounds()) {}

UIWindow::UIWindow(const CGRect& frame) : UIView(frame) {
    UIView::setHidden(true);
    liveWindows().push_back(this);
}

UIWindow::~UIWindow() {
    std::erase(liveWindows(), this);
    if (g_keyWindow == this) {
        g_keyWindow = nullptr;
    }
}

// --- Root view controller ---

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    if (controller == m_root) {
        return;
    }
    if (m_root) {
        std::shared_ptr<UIViewController> old = std::move(m_root);
        if (UIView* view = old->viewIfLoaded(); view && view->superview() == this) {
            old->beginAppearanceTransition(false, false);
            view->removeFromSuperview();
            old->endAppearanceTransition();
        }
    }
    m_root = std::move(controller);
    if (m_root && !isHidden()) {
        installRootView();
    }
}

void UIWindow::installRootView() {
    std::shared_ptr<UIView> view = m_root->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_root->updateTraitCollection(traitCollection());
    m_root->beginAppearanceTransition(true, false);
    if (view->superview() != this) {
        insertSubview(view, 0);
    }
    view->layoutIfNeeded();
    // viewDidAppear follows on the next turn, as it does after launch on the platform.
    std::weak_ptr<UIViewController> weak = m_root;
    RunLoop::main().post([weak] {
        if (auto root = weak.lock();
            root && root->appearState() == UIViewController::AppearState::Appearing) {
            root->endAppearanceTransition();
        }
    });
}

// --- Key window and visibility ---

void UIWindow::makeKeyAndVisible() {
    makeKeyWindow();
    setHidden(false);
}

void UIWindow::makeKeyWindow() {
    if (g_keyWindow == this) {
        return;
    }
    UIWindow* old = g_keyWindow;
    g_keyWindow = this;
    if (old) {
        old->resignKeyWindow();
    }
    becomeKeyWindow();
}

bool UIWindow::isKeyWindow() const {
    return g_keyWindow == this;
}

UIWindow* UIWindow::keyWindow() {
    return g_keyWindow;
}

std::vector<UIWindow*> UIWindow::windows() {
    return liveWindows();
}

void UIWindow::setHidden(bool hidden) {
    if (hidden == isHidden()) {
        return;
    }
    UIView::setHidden(hidden);
    if (!m_root) {
        return;
    }
    if (!hidden) {
        installRootView();
    } else if (m_root->viewIfLoaded() && m_root->viewIfLoaded()->superview() == this) {
        m_root->beginAppearanceTransition(false, false);
        m_root->endAppearanceTransition();
    }
}

// --- Traits and rotation ---

UITraitCollection UIWindow::traitCollection() const {
    return UITraitCollection::forDevice(DeviceProfile::current(), bounds().size);
}

double UIWindow::statusBarHeight() const {
    if (UIViewController* covering = coveringViewController();
        covering && covering->prefersStatusBarHidden()) {
        return 0;
    }
    return screen().statusBarHeight();
}

void UIWindow::statusBarAppearanceDidChange() {
    for (UIViewController* c : allViewControllers()) {
        if (UIView* view = c->viewIfLoaded()) {
            view->setNeedsLayout();
        }
    }
}

std::vector<UIViewController*> UIWindow::allViewControllers() const {
    std::vector<UIViewController*> out;
    collectControllers(m_root.get(), out);
    return out;
}

UIViewController* UIWindow::coveringViewController() const {
    UIViewController* covering = m_root.get();
    for (UIViewController* c = covering; c;) {
        UIViewController* presented = c->presentedViewController();
        if (!presented || presented->presentingViewController() != c) {
            break;
        }
        if (presented->presentedStyle() == UIModalPresentationStyle::FullScreen) {
            covering = presented;
        }
        c = presented;
    }
    return covering;
}

void UIWindow::setFrame(const CGRect& frame) {
    if (m_transitioning || frame.size == bounds().size) {
        UIView::setFrame(frame);
        return;
    }
    transition(frame, std::nullopt, false);
}

bool UIWindow::rotate(UIInterfaceOrientation orientation, bool animated) {
    UIScreen& s = screen();
    if (orientation == UIInterfaceOrientation::Unknown) {
        return false;
    }
    if (orientation == s.interfaceOrientation()) {
        return true;
    }
    if (UIViewController* covering = coveringViewController()) {
        if (!covering->shouldAutorotate() ||
            !(covering->supportedInterfaceOrientations() & UIInterfaceOrientationMaskFor(orientation))) {
            return false;
        }
    }
    CGSize oldScreen = s.bounds().size;
    bool swaps = UIInterfaceOrientationIsLandscape(orientation) !=
                 UIInterfaceOrientationIsLandscape(s.interfaceOrientation());
    auto turned = [&](const CGRect& r) {
        return swaps ? CGRect{r.origin, {r.size.height, r.size.width}} : r;
    };
    std::vector<UIWindow*> others;
    for (UIWindow* w : liveWindows()) {
        if (w != this && w->bounds().size == oldScreen) {
            others.push_back(w);
        }
    }
    transition(turned(frame()), orientation, animated);
    for (UIWindow* w : others) {
        w->transition(turned(w->frame()), std::nullopt, animated);
    }
    return true;
}

void UIWindow::transition(const CGRect& frame, std::optional<UIInterfaceOrientation> orientation,
                          bool animated) {
    m_transitioning = true;
    UIScreen& s = screen();
    UIInterfaceOrientation oldOrientation = s.interfaceOrientation();
    UITraitCollection traits = UITraitCollection::forDevice(DeviceProfile::current(), frame.size);
    double duration = animated && UIView::areAnimationsEnabled() ? kRotationDuration : 0;

    std::vector<std::shared_ptr<UIViewController>> controllers;
    for (UIViewController* c : allViewControllers()) {
        if (c->isViewLoaded()) {
            if (auto shared = c->weak_from_this().lock()) {
                controllers.push_back(shared);
            }
        }
    }
    for (auto& c : controllers) {
        if (!(c->traitCollection() == traits)) {
            c->willTransitionToTraitCollection(traits);
        }
    }
    for (auto& c : controllers) {
        c->viewWillTransitionToSize(frame.size);
    }
    if (orientation) {
        for (auto& c : controllers) {
            c->willRotateToInterfaceOrientation(*orientation, duration);
        }
        s.setInterfaceOrientation(*orientation);
    }
    UIView::setFrame(frame);
    if (m_root) {
        m_root->updateTraitCollection(traits);
    }
    UIPresentationManager::windowDidChangeSize(*this);
    layoutIfNeeded();
    m_transitioning = false;

    if (orientation) {
        std::vector<std::weak_ptr<UIViewController>> weak(controllers.begin(), controllers.end());
        auto finish = [weak, oldOrientation] {
            for (auto& w : weak) {
                if (auto c = w.lock()) {
                    c->didRotateFromInterfaceOrientation(oldOrientation);
                }
            }
        };
        if (duration > 0) {
            UIView::animateWithDuration(duration, nullptr, [finish](bool) { finish(); });
        } else {
            finish();
        }
    }
}

// --- Events ---

void UIWindow::sendEvent(UIEvent& event) {
    if (!event.touches.empty()) {
        UIGestureEnvironment::deliverTouches(*this, event);
    } else if (event.subtype != UIEventSubtype::None) {
        sendMotion(event.subtype, false);
        sendMotion(event.subtype, true);
    }
}

void UIWindow::sendMotion(UIEventSubtype motion, bool ended) {
    UIGestureEnvironment::deliverMotion(*this, motion, ended);
}

void UIWindow::setApplicationResponder(UIResponder* responder) {
    g_applicationResponder = responder;
}

UIResponder* UIWindow::nextResponder() const {
    return g_applicationResponder;
}
