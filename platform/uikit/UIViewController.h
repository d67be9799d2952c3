#pragma once
// View controllers: lazy view loading, appearance and layout callbacks in
// UIKit's order, containment, modal presentation and traits. Controllers are
// owned through std::shared_ptr (std::make_shared); a parent owns its
// children, a presenter owns what it presents. Main thread only.
//
// Appearance. A controller is told it will/did appear or disappear when its
// view joins or leaves a visible place: installed as a window's root, pushed
// or popped by a navigation controller, presented or dismissed, or added to
// (removed from) a view that is in a window. Containers pass the callbacks on
// to the children whose views are inside their own view. Each transition
// sends "from" before "to": A will disappear, B will appear, A did
// disappear, B did appear.
//
// Transitions. Animated pushes, pops, presentations and dismissals end
// kTransitionDuration seconds later on the main run loop's clock; their
// did-callbacks and completions run then. Not animated (or with view
// animations switched off) they end before the call returns.
//
// While a transition runs, transitionCoordinator() answers for the
// controllers it moves (and their children); work handed to it runs once the
// transition has ended, so what the platform refuses meanwhile (a dismissal
// during a presentation) can wait for its turn.
//
// Scroll-view insets. While automaticallyAdjustsScrollViewInsets is on, the
// scroll view that is the view (or the view's first subview) of a navigation
// controller's top controller gets, on top of its own insets, the part of the
// view the status bar and a translucent bar cover (the layout guides), and
// starts scrolled to that top; when the bars change, only what was given
// changes.
//
// Presentation. A controller presents on behalf of its outermost ancestor
// (the window's root or a presented controller), as UIKit does:
// presentingViewController() of the presented one is that ancestor, and
// presentedViewController() answers for every controller inside it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITraitCollection.h"

class UIView;
class UIViewController;
class UINavigationController;
class UINavigationItem;
class UIBarButtonItem;
class UIPopoverPresentationController;
class UIScrollView;
class UIWindow;
struct UIPresentationRecord;

enum class UIModalPresentationStyle {
    None = -1,
    FullScreen = 0,
    PageSheet = 1,
    FormSheet = 2,
    CurrentContext = 3,
    Custom = 4,
    OverFullScreen = 5,
    OverCurrentContext = 6,
    Popover = 7,
};

enum class UIModalTransitionStyle {
    CoverVertical = 0,
    FlipHorizontal = 1,
    CrossDissolve = 2,
    PartialCurl = 3
};

enum class UIStatusBarStyle { Default = 0, LightContent = 1 };

enum UIRectEdge : uint32_t {
    UIRectEdgeNone = 0,
    UIRectEdgeTop = 1,
    UIRectEdgeLeft = 2,
    UIRectEdgeBottom = 4,
    UIRectEdgeRight = 8,
    UIRectEdgeAll = 15,
};

// The length a layout guide reports: for the top guide, how far the status
// bar and a shown navigation bar reach down into the controller's view.
struct UILayoutGuide {
    double length = 0;
};

// One push, pop, presentation or dismissal, as the controllers it moves see
// it (UIKit's transition coordinator).
class UIViewControllerTransitionCoordinator {
public:
    explicit UIViewControllerTransitionCoordinator(bool animated) : m_animated(animated) {}

    bool isAnimated() const { return m_animated; }
    // `animation` runs at once (views take their final state at once here);
    // `completion` runs once the transition has ended, after its
    // did-callbacks and the completion of the call that began it, or at once
    // when it has already ended.
    void animateAlongsideTransition(std::function<void()> animation, std::function<void()> completion);

private:
    friend class UIViewController;
    bool m_animated;
    bool m_ended = false;
    std::vector<std::weak_ptr<UIViewController>> m_participants;
    std::vector<std::function<void()>> m_completions;
};

class UIViewController : public UIResponder, public std::enable_shared_from_this<UIViewController> {
public:
    UIViewController();
    ~UIViewController() override;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    virtual std::string className() const { return "UIViewController"; }

    // Push, pop, present and dismiss take this long when animated.
    static constexpr double kTransitionDuration = 0.35;

    // --- The view ---
    // Loads the view on first use (loadView, then viewDidLoad).
    std::shared_ptr<UIView> view();
    UIView* viewIfLoaded() const { return m_view.get(); }
    bool isViewLoaded() const { return m_view != nullptr; }
    void setView(std::shared_ptr<UIView> view);
    // Makes a plain view the size of the screen, flexible in width and height.
    virtual void loadView();
    virtual void viewDidLoad() {}

    // --- Appearance and layout callbacks ---
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    // Runs the installed layout extension (setViewWillLayoutSubviewsExtension);
    // subclasses that override it call this one first.
    virtual void viewWillLayoutSubviews();
    virtual void viewDidLayoutSubviews() {}
    // The system runs low on memory (UIApplication::simulateMemoryWarning).
    virtual void didReceiveMemoryWarning() {}
    // The transition this controller or an ancestor takes part in, or null.
    std::shared_ptr<UIViewControllerTransitionCoordinator> transitionCoordinator() const;
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }
    bool isMovingToParentViewController() const { return m_movingToParent; }
    bool isMovingFromParentViewController() const { return m_movingFromParent; }
    // True between viewDidAppear and viewWillDisappear.
    bool isVisible() const { return m_appearState == AppearState::Appeared; }

    // A step run by every controller's viewWillLayoutSubviews after its own
    // (an app-wide layout fix); null removes it.
    static void setViewWillLayoutSubviewsExtension(std::function<void(UIViewController&)> step);

    // --- Identity and bars ---
    const std::string& title() const { return m_title; }
    // Also the navigation item's title, as in UIKit.
    virtual void setTitle(const std::string& title);
    UINavigationItem& navigationItem();
    std::shared_ptr<UINavigationItem> sharedNavigationItem();
    // The nearest navigation controller among this controller and its ancestors.
    UINavigationController* navigationController() const;
    const std::vector<std::shared_ptr<UIBarButtonItem>>& toolbarItems() const { return m_toolbarItems; }
    void setToolbarItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    // These three lay the parent (a navigation controller) out again.
    void setHidesBottomBarWhenPushed(bool hides);
    uint32_t edgesForExtendedLayout() const { return m_edgesForExtendedLayout; }
    void setEdgesForExtendedLayout(uint32_t edges);
    bool extendedLayoutIncludesOpaqueBars() const { return m_extendedLayoutIncludesOpaqueBars; }
    void setExtendedLayoutIncludesOpaqueBars(bool on);
    // See "Scroll-view insets" above.
    bool automaticallyAdjustsScrollViewInsets() const { return m_adjustsScrollViewInsets; }
    void setAutomaticallyAdjustsScrollViewInsets(bool on) { m_adjustsScrollViewInsets = on; }
    // Where the status bar and a shown navigation bar end, in this
    // controller's view coordinates (0 when they don't reach into the view).
    UILayoutGuide topLayoutGuide() const;
    // How far a shown navigation toolbar reaches up into the view.
    UILayoutGuide bottomLayoutGuide() const;

    // --- Containment ---
    UIViewController* parentViewController() const { return m_parent; }
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return m_children; }
    // Calls willMoveToParentViewController(this) on the child; the container
    // calls didMoveToParentViewController itself once the child's view is placed.
    virtual void addChildViewController(std::shared_ptr<UIViewController> child);
    // Calls didMoveToParentViewController(nullptr) on this controller afterwards.
    virtual void removeFromParentViewController();
    virtual void willMoveToParentViewController(UIViewController* /*parent*/) {}
    virtual void didMoveToParentViewController(UIViewController* /*parent*/) {}

    // --- Presentation ---
    // Refused (with a log line, completion not called) while the presenting
    // ancestor already presents another controller or is itself being
    // presented or dismissed, when its view is not in a window, and when the
    // controller is already presented or has a parent.
    virtual void presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                                       std::function<void()> completion = nullptr);
    // Dismisses what this controller (or an ancestor) presents, with every
    // controller presented above it; when nothing is presented there, this
    // controller's own presentation (or its nearest presented ancestor's).
    // Refused (with a log line, completion not called) while one of those
    // controllers is being presented or dismissed: the caller waits for the
    // end of that transition (transitionCoordinator()) and asks again.
    virtual void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
    // What this controller or its nearest ancestor presents, or null.
    UIViewController* presentedViewController() const;
    std::shared_ptr<UIViewController> sharedPresentedViewController() const;
    // Who presents this controller or its nearest presented ancestor, or null.
    UIViewController* presentingViewController() const;
    UIModalPresentationStyle modalPresentationStyle() const { return m_modalPresentationStyle; }
    void setModalPresentationStyle(UIModalPresentationStyle style);
    UIModalTransitionStyle modalTransitionStyle() const { return m_modalTransitionStyle; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { m_modalTransitionStyle = style; }
    // Made when the style is set to Popover; null otherwise.
    UIPopoverPresentationController* popoverPresentationController() const {
        return m_modalPresentationStyle == UIModalPresentationStyle::Popover ? m_popover.get() : nullptr;
    }
    // The style the controller is shown in while presented (after adapting to
    // the traits: a popover or sheet at compact width shows full screen);
    // None when not presented.
    UIModalPresentationStyle presentedStyle() const;
    // Subclasses may answer something else (a container: its content's size).
    virtual CGSize preferredContentSize() const { return m_preferredContentSize; }
    // Stores the size; tells the parent (preferredContentSizeDidChangeForChildContentContainer)
    // and resizes this controller's form sheet or popover while it shows.
    virtual void setPreferredContentSize(const CGSize& size);
    virtual void preferredContentSizeDidChangeForChildContentContainer(UIViewController* /*child*/) {}
    bool definesPresentationContext() const { return m_definesPresentationContext; }
    void setDefinesPresentationContext(bool on) { m_definesPresentationContext = on; }

    // --- Traits, size and rotation ---
    // Real from the moment the view loads: the window's once the controller
    // is in one, before that its parent's or presenter's, else the screen's.
    UITraitCollection traitCollection() const;
    virtual void traitCollectionDidChange(const UITraitCollection& /*previous*/) {}
    virtual void willTransitionToTraitCollection(const UITraitCollection& /*collection*/) {}
    virtual void viewWillTransitionToSize(const CGSize& /*size*/) {}
    virtual bool shouldAutorotate() const { return true; }
    // Phones: all but upside down; pads: all.
    virtual uint32_t supportedInterfaceOrientations() const;
    virtual void willRotateToInterfaceOrientation(UIInterfaceOrientation /*orientation*/,
                                                  double /*duration*/) {}
    virtual void didRotateFromInterfaceOrientation(UIInterfaceOrientation /*from*/) {}
    UIInterfaceOrientation interfaceOrientation() const;

    // --- Status bar ---
    virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyle::Default; }
    virtual bool prefersStatusBarHidden() const { return false; }
    // Lays the window out again (the status bar may have come or gone).
    void setNeedsStatusBarAppearanceUpdate();

    // The presenter when presented; else the superview of the view; else the parent.
    UIResponder* nextResponder() const override;

    // --- Used by the window, containers, presentation and views (not by app code) ---
    enum class AppearState { Disappeared, Appearing, Appeared, Disappearing };
    AppearState appearState() const { return m_appearState; }
    // Sends will-appear or will-disappear to this controller and to the
    // children whose views are inside its view; a call that would repeat the
    // current direction does nothing.
    void beginAppearanceTransition(bool appearing, bool animated);
    // Sends the matching did-callback to this controller and to the children
    // still in the middle of a transition.
    void endAppearanceTransition();
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
    // The window the controller's view is in, or null.
    UIWindow* window() const;
    // Takes new traits here and in every child and presented controller,
    // calling traitCollectionDidChange where they differ.
    void updateTraitCollection(const UITraitCollection& collection);
    // UIView calls these when this controller's root view moves into or out
    // of a window, so views added to a visible hierarchy appear (and views
    // taken out disappear) without a container's help.
    void rootViewWillMoveToWindow(UIWindow* window);
    void rootViewDidMoveToWindow(UIWindow* window);
    // The controller that presents on this one's behalf (its outermost
    // ancestor, or the nearest defining a context for the context styles).
    UIViewController* presentationContextFor(UIModalPresentationStyle style);
    // A container gives its top controller's scroll view the insets its
    // layout guides ask for (see "Scroll-view insets" above).
    void adjustScrollViewInsets();
    // Begins a transition that moves `participants`; the coordinator is
    // theirs until endTransition, which then runs its completions.
    static std::shared_ptr<UIViewControllerTransitionCoordinator> beginTransition(
        const std::vector<UIViewController*>& participants, bool animated);
    static void endTransition(const std::shared_ptr<UIViewControllerTransitionCoordinator>& coordinator);

protected:
    void setParent(UIViewController* parent) { m_parent = parent; }
    // Containers hook here: before the will-callbacks and after the did-callbacks of an appearance
    // transition.
    virtual void appearanceTransitionWillBegin(bool /*appearing*/) {}
    virtual void appearanceTransitionDidEnd(bool /*appeared*/) {}
    // What setPreferredContentSize() does after storing the size; for a
    // subclass whose preferredContentSize() follows something else, when that changes.
    void preferredContentSizeDidChange();

private:
    friend class UINavigationController;
    friend class UIPresentationManager;
    friend class UIWindow;

    UITraitCollection inheritedTraitCollection() const;
    void parentLayoutDidChange();
    bool isChildViewInside(const UIViewController& child) const;

    std::shared_ptr<UIView> m_view;
    bool m_loadingView = false;
    std::string m_title;
    std::shared_ptr<UINavigationItem> m_navigationItem;
    std::vector<std::shared_ptr<UIBarButtonItem>> m_toolbarItems;
    bool m_hidesBottomBarWhenPushed = false;
    uint32_t m_edgesForExtendedLayout = UIRectEdgeAll;
    bool m_extendedLayoutIncludesOpaqueBars = false;
    bool m_adjustsScrollViewInsets = true;
    // What the automatic adjustment has added to which scroll view's insets.
    std::weak_ptr<UIScrollView> m_adjustedScrollView;
    UIEdgeInsets m_adjustedInsets{};
    std::shared_ptr<UIViewControllerTransitionCoordinator> m_transitionCoordinator;

    UIViewController* m_parent = nullptr;
    std::vector<std::shared_ptr<UIViewController>> m_children;

    std::shared_ptr<UIViewController> m_presented;
    UIViewController* m_presenting = nullptr;
    std::unique_ptr<UIPresentationRecord> m_presentation;
    UIModalPresentationStyle m_modalPresentationStyle = UIModalPresentationStyle::FullScreen;
    UIModalTransitionStyle m_modalTransitionStyle = UIModalTransitionStyle::CoverVertical;
    std::unique_ptr<UIPopoverPresentationController> m_popover;
    CGSize m_preferredContentSize{};
    bool m_definesPresentationContext = false;

    std::optional<UITraitCollection> m_traits;
    AppearState m_appearState = AppearState::Disappeared;
    bool m_appearanceAnimated = false;
    // An appearance transition begun by a window move, to be ended by the next one.
    bool m_windowMoveTransition = false;
    bool m_beingPresented = false;
    bool m_beingDismissed = false;
    bool m_movingToParent = false;
    bool m_movingFromParent = false;
};
