#pragma once
// A stack of controllers with a navigation bar at the top and an optional
// toolbar at the bottom. Main thread only.
//
// The stack (viewControllers) changes as soon as a push or pop is asked
// for; while the nav controller is on screen the change is a transition:
// the delegate's willShowViewController, will-callbacks (outgoing first),
// then, kTransitionDuration later when animated, the did-callbacks,
// didMoveToParentViewController (pushed) or removeFromParentViewController
// (popped) and the delegate's didShowViewController. Off screen the views
// are swapped quietly and the delegate hears about the top controller when
// the nav controller next appears.
//
// A push, pop or setViewControllers asked for while an animated transition
// runs is queued and carried out, in order, when it ends (a queued pop
// returns nothing).
//
// Layout: the bar sits below the status bar (when the nav controller's view
// reaches the top of the screen), kHeight tall or kCompactHeight on a phone
// held sideways; the toolbar along the bottom. The top controller's view
// fills the nav controller's view, except that it starts below a shown bar
// when it does not extend under the top edge (or the bar is opaque and it
// does not include opaque bars), and ends above a shown toolbar likewise.
// It is placed again whenever the bars change (a bar made translucent or
// opaque, hidden or shown); a view on its way out keeps its place.

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/UIViewController.h"

class UINavigationBar;
class UIToolbar;
class UINavigationController;

class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;
    virtual void willShowViewController(UINavigationController& /*navigationController*/,
                                        UIViewController& /*viewController*/, bool /*animated*/) {}
    virtual void didShowViewController(UINavigationController& /*navigationController*/,
                                       UIViewController& /*viewController*/, bool /*animated*/) {}
};

class UINavigationController : public UIViewController {
public:
    UINavigationController();
    explicit UINavigationController(std::shared_ptr<UIViewController> rootViewController);
    ~UINavigationController() override;

    std::string className() const override { return "UINavigationController"; }

    // --- The stack ---
    virtual void pushViewController(std::shared_ptr<UIViewController> controller, bool animated);
    // The controller popped, or null (only the root left, or queued).
    virtual std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    virtual std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);
    // Pops every controller above `controller`; nothing (with a log line) when it is not in the stack.
    virtual std::vector<std::shared_ptr<UIViewController>> popToViewController(UIViewController* controller,
                                                                               bool animated);
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return m_stack; }
    virtual void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                                    bool animated = false);
    UIViewController* topViewController() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    // What is presented over the nav controller, else the top controller.
    UIViewController* visibleViewController() const;
    // True while an animated push or pop runs.
    bool isTransitioning() const { return m_transitioning; }

    // --- Bars ---
    UINavigationBar& navigationBar() const { return *m_bar; }
    bool isNavigationBarHidden() const { return m_barHidden; }
    // Same value: nothing happens (so a layout pass may call it freely).
    virtual void setNavigationBarHidden(bool hidden, bool animated = false);
    UIToolbar& toolbar() const { return *m_toolbar; }
    bool isToolbarHidden() const { return m_toolbarHidden; }
    virtual void setToolbarHidden(bool hidden, bool animated = false);

    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UINavigationControllerDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    void loadView() override;
    // The top controller decides whether the status bar shows, as in UIKit.
    bool prefersStatusBarHidden() const override {
        return topViewController() != nullptr && topViewController()->prefersStatusBarHidden();
    }

    // --- Used by the controllers in the stack ---
    // Bottom of the bar (status bar inset + bar height) in the nav controller's view coordinates.
    double navigationBarBottom() const;
    // Top of the toolbar in the nav controller's view coordinates.
    double toolbarTop() const;
    // The top controller's toolbar items go into the toolbar.
    void updateToolbarItems(bool animated);
    // How far the status bar reaches into the nav controller's view.
    double statusBarInset() const;
    // The frame a controller's view takes in the nav controller's view.
    CGRect contentFrameFor(const UIViewController& controller) const;

    static constexpr double kHideShowBarDuration = 0.2;

protected:
    void appearanceTransitionWillBegin(bool appearing) override;
    void appearanceTransitionDidEnd(bool appeared) override;

private:
    class ContainerView;

    void changeStack(std::vector<std::shared_ptr<UIViewController>> stack, bool animated);
    void swapViewsQuietly(const std::shared_ptr<UIViewController>& from,
                          const std::shared_ptr<UIViewController>& to);
    void finishStackChange(const std::vector<std::shared_ptr<UIViewController>>& added,
                           const std::vector<std::shared_ptr<UIViewController>>& removed);
    void runPending();
    void layoutContainer();
    // The bars and the views already in place (not loading the top view).
    void layoutBars();
    void placeTopView(UIViewController& controller);
    void placeTopViewIfNeeded();
    bool isOnScreen() const;

    std::vector<std::shared_ptr<UIViewController>> m_stack;
    std::shared_ptr<UINavigationBar> m_bar;
    std::shared_ptr<UIToolbar> m_toolbar;
    std::shared_ptr<UIView> m_transitionView;
    bool m_barHidden = false;
    bool m_toolbarHidden = true;
    std::weak_ptr<UINavigationControllerDelegate> m_delegate;
    bool m_transitioning = false;
    std::deque<std::function<void()>> m_pending;
    // The delegate has not yet heard about the top controller shown off screen.
    bool m_showPending = true;
    bool m_showingOnAppearance = false;
    double m_lastTopGuide = -1;
};
