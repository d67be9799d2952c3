#pragma once
// Windows: the root of a view tree on the screen. A window shows its root
// view controller's view (filling it, resizing with it), knows its traits,
// hands events to the gesture environment, and rotates with the device.
// Windows start hidden; makeKeyAndVisible shows one and makes it key. Main
// thread only.
//
// Rotation and resizing run in UIKit's order for every loaded controller of
// the window (root, children, presented), parents first:
//   willTransitionToTraitCollection (only where the traits change),
//   viewWillTransitionToSize, willRotateToInterfaceOrientation (rotation);
// then the window takes its new size, presentations adapt and move, and
//   traitCollectionDidChange (where they changed) follows, then layout;
// didRotateFromInterfaceOrientation comes when the rotation animation
// (kRotationDuration, none with animations off) has ended.

#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITraitCollection.h"
#include "platform/uikit/UIView.h"

class UIViewController;

inline constexpr double UIWindowLevelNormal = 0;
inline constexpr double UIWindowLevelStatusBar = 1000;
inline constexpr double UIWindowLevelAlert = 2000;

class UIWindow : public UIView {
public:
    // A window the size of the screen.
    UIWindow();
    explicit UIWindow(const CGRect& frame);
    ~UIWindow() override;

    std::string className() const override { return "UIWindow"; }
    UIWindow* asWindow() override { return this; }
    const UIWindow* asWindow() const override { return this; }

    // --- The root view controller ---
    UIViewController* rootViewController() const { return m_root.get(); }
    std::shared_ptr<UIViewController> sharedRootViewController() const { return m_root; }
    // While the window is visible the old root disappears and the new one
    // appears (its viewDidAppear on the next run-loop turn, as at launch);
    // a hidden window installs its root when it is shown.
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    // --- Key window and visibility ---
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    static UIWindow* keyWindow();
    virtual void becomeKeyWindow() {}
    virtual void resignKeyWindow() {}
    void setHidden(bool hidden) override;
    double windowLevel() const { return m_windowLevel; }
    void setWindowLevel(double level) { m_windowLevel = level; }
    UIScreen& screen() const { return UIScreen::mainScreen(); }
    // Every live window, oldest first.
    static std::vector<UIWindow*> windows();

    // --- Geometry, traits and rotation ---
    // A change of size is a transition (see above).
    void setFrame(const CGRect& frame) override;
    UITraitCollection traitCollection() const;
    // The status bar's height over this window: the screen's, unless the
    // controller that covers the window prefers it hidden.
    double statusBarHeight() const;
    // The status bar came or went: containers lay out again.
    void statusBarAppearanceDidChange();
    // Turns the screen and this window (and any other full-screen window) to
    // `orientation`. Refused (false) when the covering controller does not
    // autorotate or does not support the orientation.
    bool rotate(UIInterfaceOrientation orientation, bool animated = true);
    static constexpr double kRotationDuration = 0.4;

    // Every controller of the window (root, children, presented), parents first.
    std::vector<UIViewController*> allViewControllers() const;
    // The controller whose view covers the window: the last full-screen
    // presentation over the root, else the root.
    UIViewController* coveringViewController() const;

    // --- Events ---
    // Touches go to UIGestureEnvironment::deliverTouches; a motion event
    // (no touches, a motion subtype) is delivered as began then ended.
    virtual void sendEvent(UIEvent& event);
    void sendMotion(UIEventSubtype motion, bool ended);

    // The responder after every window (the application); null by default.
    static void setApplicationResponder(UIResponder* responder);
    UIResponder* nextResponder() const override;

private:
    void installRootView();
    void transition(const CGRect& frame, std::optional<UIInterfaceOrientation> orientation, bool animated);

    std::shared_ptr<UIViewController> m_root;
    double m_windowLevel = UIWindowLevelNormal;
    bool m_transitioning = false;
};
