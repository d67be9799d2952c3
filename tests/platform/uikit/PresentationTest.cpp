#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ControllerTestSupport.h"
#include "tests/support/WayfelTest.h"

namespace {

using Calls = std::vector<std::string>;
using Style = UIModalPresentationStyle;

class PresentationTest : public WayfelTest {
public:
    void usePad() {
        changeDevice([](DeviceProfile& d) {
            d.idiom = DeviceIdiom::Pad;
            d.screenWidth = 768;
            d.screenHeight = 1024;
        });
        UIScreen::resetMainScreen();
    }

    // A key window whose root, A, has appeared.
    void show() {
        m_anchor.reset();
        a = makeLogging("A", log);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(a);
        window->makeKeyAndVisible();
        loop().runUntilIdle();
        takeLog(log);
    }
    std::shared_ptr<LoggingController> make(const std::string& name, Style style = Style::FullScreen) {
        auto c = makeLogging(name, log);
        c->setModalPresentationStyle(style);
        return c;
    }
    std::function<void()> note(const std::string& what) {
        return [this, what] { log->push_back(what); };
    }
    // Anchors a popover at a 40x40 view in the top right corner of A's view.
    void anchor(UIViewController& presented) {
        if (!m_anchor) {
            m_anchor = std::make_shared<UIView>(CGRectMake(window->bounds().size.width - 60, 30, 40, 40));
            a->view()->addSubview(m_anchor);
        }
        presented.popoverPresentationController()->setSourceView(m_anchor.get());
        presented.popoverPresentationController()->setSourceRect(m_anchor->bounds());
    }

    CallLog log = makeCallLog();
    std::shared_ptr<LoggingController> a;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> m_anchor;
};

class FixedDelegate : public UIPopoverPresentationControllerDelegate {
public:
    explicit FixedDelegate(Style answer) : m_answer(answer) {}
    UIModalPresentationStyle adaptivePresentationStyleForPresentationController(
        UIPopoverPresentationController&, const UITraitCollection&) override {
        return m_answer;
    }
    void prepareForPopoverPresentation(UIPopoverPresentationController&) override { ++prepared; }
    bool popoverPresentationControllerShouldDismissPopover(UIPopoverPresentationController&) override {
        return allowDismiss;
    }
    void popoverPresentationControllerDidDismissPopover(UIPopoverPresentationController&) override {
        ++dismissed;
    }

    int prepared = 0;
    int dismissed = 0;
    bool allowDismiss = true;

private:
    Style m_answer;
};

TEST_F(PresentationTest, AMemoryWarningReachesEveryLoadedControllerOnce) {
    show();
    auto child = make("C");
    a->addChildViewController(child);
    a->view()->addSubview(child->view());
    child->didMoveToParentViewController(a.get());
    a->addChildViewController(make("Unloaded"));
    auto b = make("B");
    a->presentViewController(b, false);
    loop().runUntilIdle();
    int posted = 0;
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        UIApplicationDidReceiveMemoryWarningNotification, nullptr, [&](const NSNotification&) { ++posted; });
    takeLog(log);

    UIApplication::sharedApplication().simulateMemoryWarning();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(takeLog(log),
              (Calls{"A.didReceiveMemoryWarning", "C.didReceiveMemoryWarning", "B.didReceiveMemoryWarning"}));
    NSNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(PresentationTest, PresenterDisappearsOnlyWhenCovered) {
    struct Case {
        const char* name;
        bool pad;
        Style style;
        bool presenterDisappears;
        Style shownAs;
        const char* container;
    };
    const std::vector<Case> cases = {
        {"full screen", false, Style::FullScreen, true, Style::FullScreen, "UITransitionView"},
        {"form sheet on a phone adapts to full screen", false, Style::FormSheet, true, Style::FullScreen,
         "UITransitionView"},
        {"over full screen keeps the presenter", false, Style::OverFullScreen, false, Style::OverFullScreen,
         "UITransitionView"},
        {"form sheet on a pad", true, Style::FormSheet, false, Style::FormSheet, "UIDropShadowView"},
        {"popover on a pad", true, Style::Popover, false, Style::Popover, "UIPopoverView"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pad) {
            usePad();
        }
        show();
        auto b = make("B", c.style);
        if (c.style == Style::Popover) {
            anchor(*b);
        }
        a->presentViewController(b, true, note("completion"));
        Calls presentNow{"B.viewDidLoad", "B.viewWillAppear"};
        Calls presentLater{"B.viewDidAppear", "completion"};
        if (c.presenterDisappears) {
            presentNow.insert(presentNow.begin() + 1, "A.viewWillDisappear");
            presentLater.insert(presentLater.begin(), "A.viewDidDisappear");
        }
        EXPECT_EQ(takeLog(log), presentNow);
        EXPECT_TRUE(b->isBeingPresented());
        loop().advance(UIViewController::kTransitionDuration - 0.01);
        EXPECT_TRUE(takeLog(log).empty()) << "the completion waits for the transition";
        loop().advance(0.01);
        EXPECT_EQ(takeLog(log), presentLater);
        EXPECT_FALSE(b->isBeingPresented());
        EXPECT_EQ(b->presentedStyle(), c.shownAs);
        EXPECT_EQ(b->viewIfLoaded()->superview()->className(), c.container);
        EXPECT_EQ(a->viewIfLoaded()->window() != nullptr, c.shownAs != Style::FullScreen)
            << "a full-screen presentation takes the presenter's view out of the window";

        b->dismissViewControllerAnimated(true, note("completion"));
        Calls dismissNow{"B.viewWillDisappear"};
        Calls dismissLater{"B.viewDidDisappear", "completion"};
        if (c.presenterDisappears) {
            dismissNow.push_back("A.viewWillAppear");
            dismissLater.insert(dismissLater.begin() + 1, "A.viewDidAppear");
        }
        EXPECT_EQ(takeLog(log), dismissNow);
        EXPECT_TRUE(b->isBeingDismissed());
        EXPECT_NE(a->viewIfLoaded()->window(), nullptr)
            << "the presenter's view is back as the dismissal starts";
        loop().advance(UIViewController::kTransitionDuration);
        EXPECT_EQ(takeLog(log), dismissLater);
        EXPECT_EQ(a->presentedViewController(), nullptr);
        EXPECT_EQ(b->presentingViewController(), nullptr);
        EXPECT_EQ(window->subviews().size(), 1u) << "only the root view is left";
    }
}

TEST_F(PresentationTest, NotAnimatedOrWithAnimationsOffEndsBeforeReturning) {
    show();
    a->presentViewController(make("B"), false, note("completion"));
    EXPECT_EQ(takeLog(log), (Calls{"B.viewDidLoad", "A.viewWillDisappear", "B.viewWillAppear",
                                   "A.viewDidDisappear", "B.viewDidAppear", "completion"}));
    UIView::setAnimationsEnabled(false);
    a->dismissViewControllerAnimated(true, note("completion"));
    UIView::setAnimationsEnabled(true);
    EXPECT_EQ(takeLog(log), (Calls{"B.viewWillDisappear", "A.viewWillAppear", "B.viewDidDisappear",
                                   "A.viewDidAppear", "completion"}));
}

TEST_F(PresentationTest, PresentingWhilePresentingIsRefusedWithoutCompletion) {
    show();
    auto b = make("B");
    a->presentViewController(b, true);
    Log::clear();
    takeLog(log);

    auto c = make("C");
    a->presentViewController(c, true, note("completion"));
    EXPECT_TRUE(Log::contains("which is already presenting <UIViewController"));
    b->presentViewController(c, true, note("completion"));
    EXPECT_TRUE(Log::contains("while a presentation is in progress!"));
    b->dismissViewControllerAnimated(true, note("dismissed"));
    EXPECT_TRUE(Log::contains("while a presentation or dismiss is in progress!"));
    loop().advance(1);
    EXPECT_EQ(takeLog(log), (Calls{"A.viewDidDisappear", "B.viewDidAppear"}));
    EXPECT_FALSE(c->isViewLoaded());
    EXPECT_EQ(a->presentedViewController(), b.get());

    auto orphan = std::make_shared<UIViewController>();
    Log::clear();
    orphan->presentViewController(c, false, note("completion"));
    EXPECT_TRUE(Log::contains("whose view is not in the window hierarchy!"));
    EXPECT_TRUE(takeLog(log).empty());
}

// A dismissal refused while a presentation runs can wait for its end on the
// transition coordinator, which every controller the transition moves (and
// their children) sees until then; one that is not animated ends before
// the call returns, its waiting work with it.
TEST_F(PresentationTest, WorkWaitingOnATransitionRunsOnceItHasEnded) {
    show();
    auto child = make("child");
    a->addChildViewController(child);
    EXPECT_EQ(a->transitionCoordinator(), nullptr);
    auto b = make("B");
    a->presentViewController(b, true, note("presented"));
    takeLog(log);
    auto coordinator = b->transitionCoordinator();
    ASSERT_TRUE(coordinator);
    EXPECT_TRUE(coordinator->isAnimated());
    EXPECT_EQ(a->transitionCoordinator(), coordinator);
    EXPECT_EQ(child->transitionCoordinator(), coordinator) << "a child sees its container's transition";
    Log::clear();
    b->dismissViewControllerAnimated(true);
    EXPECT_TRUE(Log::contains("while a presentation or dismiss is in progress!"));
    coordinator->animateAlongsideTransition(nullptr, [&] {
        log->push_back("ended");
        EXPECT_EQ(b->transitionCoordinator(), nullptr);
        a->dismissViewControllerAnimated(true, note("dismissed"));
    });
    loop().advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(takeLog(log), (Calls{"A.viewDidDisappear", "B.viewDidAppear", "presented", "ended",
                                   "B.viewWillDisappear", "A.viewWillAppear"}));
    EXPECT_TRUE(b->isBeingDismissed());
    loop().advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(takeLog(log), (Calls{"B.viewDidDisappear", "A.viewDidAppear", "dismissed"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(a->transitionCoordinator(), nullptr);
    int late = 0;
    coordinator->animateAlongsideTransition(nullptr, [&] { ++late; });
    EXPECT_EQ(late, 1) << "an ended transition runs late work at once";

    std::shared_ptr<UIViewControllerTransitionCoordinator> seen;
    auto c = make("C");
    a->presentViewController(c, false, [&] { seen = c->transitionCoordinator(); });
    ASSERT_TRUE(seen);
    EXPECT_FALSE(seen->isAnimated());
    EXPECT_EQ(c->transitionCoordinator(), nullptr);
}

TEST_F(PresentationTest, DismissingFromTheBottomTakesTheWholeChain) {
    usePad();
    show();
    auto b = make("B");
    auto c = make("C", Style::FormSheet);
    a->presentViewController(b, false);
    b->presentViewController(c, false);
    takeLog(log);

    a->dismissViewControllerAnimated(true, note("completion"));
    EXPECT_EQ(takeLog(log), (Calls{"C.viewWillDisappear", "B.viewWillDisappear", "A.viewWillAppear"}));
    loop().advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(takeLog(log),
              (Calls{"C.viewDidDisappear", "B.viewDidDisappear", "A.viewDidAppear", "completion"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(b->presentedViewController(), nullptr);
    EXPECT_EQ(c->presentingViewController(), nullptr);
    EXPECT_EQ(window->subviews().size(), 1u);
}

TEST_F(PresentationTest, ControllerWithNothingPresentedDismissesItselfThroughItsPresenter) {
    show();
    auto content = make("C");
    auto nav = std::make_shared<UINavigationController>(content);
    a->presentViewController(nav, false);
    EXPECT_EQ(content->presentingViewController(), a.get()) << "a child answers for its presented ancestor";
    EXPECT_EQ(a->presentedViewController(), nav.get());
    takeLog(log);

    content->dismissViewControllerAnimated(false, note("completion"));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(takeLog(log), (Calls{"C.viewWillDisappear", "A.viewWillAppear", "C.viewDidDisappear",
                                   "A.viewDidAppear", "completion"}));
}

TEST_F(PresentationTest, ChildPresentsOnBehalfOfItsOutermostAncestor) {
    a = makeLogging("A", log);
    auto nav = std::make_shared<UINavigationController>(a);
    window = std::make_shared<UIWindow>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    loop().runUntilIdle();

    auto b = make("B");
    a->presentViewController(b, false);
    EXPECT_EQ(b->presentingViewController(), nav.get());
    EXPECT_EQ(a->presentedViewController(), b.get());
    EXPECT_EQ(nav->presentedViewController(), b.get());
    EXPECT_EQ(nav->visibleViewController(), b.get());
    EXPECT_FALSE(a->isVisible()) << "the nav controller passes its disappearance on";
    a->dismissViewControllerAnimated(false);
    EXPECT_TRUE(a->isVisible());
}

TEST_F(PresentationTest, PopoverAdaptsToTheWidthUnlessItsDelegateSaysNone) {
    struct Case {
        const char* name;
        std::function<void(PresentationTest&)> device;
        std::optional<Style> delegateAnswer;
        Style shownAs;
        int prepared;
    };
    const std::vector<Case> cases = {
        {"phone: full screen", [](auto&) {}, std::nullopt, Style::FullScreen, 0},
        {"phone, delegate says none: stays a popover", [](auto&) {}, Style::None, Style::Popover, 1},
        {"pad: a popover", [](auto& t) { t.usePad(); }, std::nullopt, Style::Popover, 0},
        {"pad, delegate asks for full screen", [](auto& t) { t.usePad(); }, Style::FullScreen,
         Style::FullScreen, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.device(*this);
        show();
        auto b = make("B", Style::Popover);
        std::shared_ptr<FixedDelegate> delegate;
        if (c.delegateAnswer) {
            delegate = std::make_shared<FixedDelegate>(*c.delegateAnswer);
            b->popoverPresentationController()->setDelegate(delegate);
        }
        anchor(*b);
        a->presentViewController(b, false);
        EXPECT_EQ(b->presentedStyle(), c.shownAs);
        EXPECT_EQ(b->popoverPresentationController()->adaptivePresentationStyle(), c.shownAs);
        if (delegate) {
            EXPECT_EQ(delegate->prepared, c.prepared);
        }
        CGRect frame = b->viewIfLoaded()->convertRectToView(b->viewIfLoaded()->bounds(), nullptr);
        if (c.shownAs == Style::FullScreen) {
            EXPECT_EQ(frame, window->bounds());
        } else {
            EXPECT_EQ(frame.size, UIPopoverPresentationController::kDefaultContentSize);
        }
        a->dismissViewControllerAnimated(false);
    }
}

TEST_F(PresentationTest, PopoverSitsBelowItsAnchorAndFollowsItsContentSize) {
    usePad();
    show();
    auto b = make("B", Style::Popover);
    b->setPreferredContentSize({320, 200});
    a->presentViewController(b, true);
    b->popoverPresentationController()->setPermittedArrowDirections(UIPopoverArrowDirectionUp);
    anchor(*b);  // after presenting, as the app does
    UIView* container = b->popoverPresentationController()->containerView();
    ASSERT_NE(container, nullptr);
    // The anchor is (708, 30, 40, 40): below it, pushed in from the right edge.
    EXPECT_EQ(container->frame(), CGRectMake(768 - 10 - 320, 70 + 13, 320, 200));
    EXPECT_EQ(b->popoverPresentationController()->arrowDirection(), UIPopoverArrowDirectionUp);

    b->setPreferredContentSize({320, 300});
    EXPECT_EQ(container->frame().size, CGSizeMake(320, 300));

    // Only room above: the arrow turns down.
    m_anchor->setFrame(CGRectMake(100, 900, 40, 40));
    b->popoverPresentationController()->setPermittedArrowDirections(UIPopoverArrowDirectionAny);
    EXPECT_EQ(b->popoverPresentationController()->arrowDirection(), UIPopoverArrowDirectionDown);
    EXPECT_EQ(container->frame(), CGRectMake(10, 900 - 13 - 300, 320, 300));

    Log::clear();
    auto lost = make("L", Style::Popover);
    loop().advance(UIViewController::kTransitionDuration);
    b->dismissViewControllerAnimated(false);
    a->presentViewController(lost, false);
    loop().runUntilIdle();
    EXPECT_TRUE(Log::contains("should have a non-nil sourceView or barButtonItem"));
}

TEST_F(PresentationTest, ContainerAnsweringItsTopsSizeSizesItsPopover) {
    struct ModalNavigationController : UINavigationController {
        using UINavigationController::UINavigationController;
        CGSize preferredContentSize() const override { return topViewController()->preferredContentSize(); }
    };
    usePad();
    show();
    auto content = make("C");
    content->setPreferredContentSize({320, 286});
    auto nav = std::make_shared<ModalNavigationController>(content);
    nav->setModalPresentationStyle(Style::Popover);
    anchor(*nav);
    a->presentViewController(nav, false);
    UIView* container = nav->popoverPresentationController()->containerView();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->frame().size, CGSizeMake(320, 286));
    EXPECT_EQ(content->viewIfLoaded()->frame(), CGRectMake(0, 0, 320, 286));
    EXPECT_EQ(content->topLayoutGuide().length, 44) << "the bar, and no status bar, inside a popover";

    content->setPreferredContentSize({320, 400});
    EXPECT_EQ(container->frame().size, CGSizeMake(320, 286)) << "the container is asked explicitly";
    nav->popoverPresentationController()->preferredContentSizeDidChangeForChildContentContainer(nav.get());
    EXPECT_EQ(container->frame().size, CGSizeMake(320, 400));
}

TEST_F(PresentationTest, PopoverTurnedFullScreenByTheTraitsComesBackPrepared) {
    changeDevice([](DeviceProfile& d) {
        d.screenWidth = 414;
        d.screenHeight = 736;
        d.scale = 3;
    });
    show();
    auto b = make("B", Style::Popover);
    // Keeps the platform's own choice, through the default delegate behaviour.
    struct Adaptive : FixedDelegate {
        using FixedDelegate::FixedDelegate;
        UIModalPresentationStyle adaptivePresentationStyleForPresentationController(
            UIPopoverPresentationController& controller, const UITraitCollection& traits) override {
            return UIPopoverPresentationControllerDelegate::
                adaptivePresentationStyleForPresentationController(controller, traits);
        }
    };
    auto adaptive = std::make_shared<Adaptive>(Style::None);
    b->popoverPresentationController()->setDelegate(adaptive);
    anchor(*b);
    a->presentViewController(b, false);
    EXPECT_EQ(b->presentedStyle(), Style::FullScreen) << "a Plus held upright is compact wide";
    EXPECT_EQ(adaptive->prepared, 0);

    window->rotate(UIInterfaceOrientation::LandscapeLeft, false);
    EXPECT_EQ(b->presentedStyle(), Style::Popover) << "and regular wide held sideways";
    EXPECT_EQ(adaptive->prepared, 1);
    EXPECT_NE(a->viewIfLoaded()->window(), nullptr) << "the presenter's view is back under the popover";
    EXPECT_EQ(b->viewIfLoaded()->superview()->className(), "UIPopoverView");
}

TEST_F(PresentationTest, TapOutsideAPopoverAsksTheDelegateAndSparesPassthroughViews) {
    usePad();
    show();
    auto passthrough = std::make_shared<UIView>(CGRectMake(0, 900, 100, 100));
    a->view()->addSubview(passthrough);
    auto b = make("B", Style::Popover);
    auto delegate = std::make_shared<FixedDelegate>(Style::None);
    b->popoverPresentationController()->setDelegate(delegate);
    b->popoverPresentationController()->setPassthroughViews({passthrough.get()});
    anchor(*b);
    a->presentViewController(b, false);

    EXPECT_EQ(window->hitTest({50, 950}, nullptr), passthrough.get());
    EXPECT_EQ(window->hitTest({300, 600}, nullptr)->className(), "UIDimmingView");

    delegate->allowDismiss = false;
    UIGestureEnvironment::tap(*window, {300, 600});
    loop().advance(1);
    EXPECT_EQ(a->presentedViewController(), b.get());

    delegate->allowDismiss = true;
    UIGestureEnvironment::tap(*window, {300, 600});
    EXPECT_EQ(delegate->dismissed, 0);
    loop().advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(delegate->dismissed, 1);
}

TEST_F(PresentationTest, FormSheetIsCentredAndKeepsItsCentreThroughRotation) {
    usePad();
    show();
    auto b = make("B", Style::FormSheet);
    a->presentViewController(b, false);
    UIView* sheet = b->viewIfLoaded()->superview();
    EXPECT_EQ(sheet->frame(), CGRectMake(114, 202, 540, 620));
    EXPECT_EQ(b->viewIfLoaded()->frame(), CGRectMake(0, 0, 540, 620));
    EXPECT_EQ(b->topLayoutGuide().length, 0) << "the status bar is nowhere near the sheet";

    // An app may size the sheet through its superview; the sheet stays centred.
    sheet->setBounds(CGRectMake(0, 0, 320, 540));
    EXPECT_EQ(sheet->frame(), CGRectMake(224, 242, 320, 540));
    EXPECT_EQ(b->viewIfLoaded()->frame().size, CGSizeMake(320, 540));

    window->rotate(UIInterfaceOrientation::LandscapeLeft, false);
    EXPECT_EQ(sheet->frame(), CGRectMake(242, 74, 540, 620));
}

// A form sheet takes its controller's preferred content size (the standard
// size in a dimension left at zero), centred, and follows it while it shows.
TEST_F(PresentationTest, FormSheetTakesItsControllersPreferredSizeAndFollowsIt) {
    usePad();
    show();
    auto b = make("B", Style::FormSheet);
    b->setPreferredContentSize({320, 86});
    a->presentViewController(b, false);
    UIView* sheet = b->viewIfLoaded()->superview();
    EXPECT_EQ(sheet->frame(), CGRectMake(224, 469, 320, 86));

    b->setPreferredContentSize({320, 130});
    EXPECT_EQ(sheet->frame(), CGRectMake(224, 447, 320, 130));
    EXPECT_EQ(b->viewIfLoaded()->frame(), CGRectMake(0, 0, 320, 130));
    b->setPreferredContentSize({0, 200});
    EXPECT_EQ(sheet->frame(), CGRectMake(114, 412, 540, 200));
    window->rotate(UIInterfaceOrientation::LandscapeLeft, false);
    EXPECT_EQ(sheet->frame(), CGRectMake(242, 284, 540, 200));
}

// A navigation bar is attached to the top (its background may reach up
// behind the status bar) only where it meets the top of the screen.
TEST_F(PresentationTest, ANavigationBarIsAttachedToTheTopOnlyAtTheTopOfTheScreen) {
    struct Case {
        const char* name;
        bool pad;
        Style style;
        UIBarPosition position;
    };
    const Case cases[] = {
        // The phone first: the device stays a pad once it is one.
        {"form sheet on a phone, shown full screen", false, Style::FormSheet, UIBarPosition::TopAttached},
        {"full screen on a pad", true, Style::FullScreen, UIBarPosition::TopAttached},
        {"form sheet on a pad", true, Style::FormSheet, UIBarPosition::Top},
        {"popover on a pad", true, Style::Popover, UIBarPosition::Top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pad) {
            usePad();
        }
        show();
        auto nav = std::make_shared<UINavigationController>(make("N"));
        nav->setModalPresentationStyle(c.style);
        if (c.style == Style::Popover) {
            anchor(*nav);
        }
        EXPECT_EQ(nav->navigationBar().barPosition(), UIBarPosition::Any) << "not in a window";
        a->presentViewController(nav, false);
        EXPECT_EQ(nav->navigationBar().barPosition(), c.position);
        a->dismissViewControllerAnimated(false);
    }
}

TEST_F(PresentationTest, PresentedControllerTakesTheWindowsTraitsAndFollowsThem) {
    usePad();
    show();
    auto b = make("B", Style::FormSheet);
    a->presentViewController(b, false);
    EXPECT_EQ(b->traitCollection(), window->traitCollection());
    takeLog(log);

    // A narrow window: the sheet becomes full screen, and both controllers hear of the new traits.
    window->setFrame(CGRectMake(0, 0, 320, 1024));
    EXPECT_EQ(b->presentedStyle(), Style::FullScreen);
    EXPECT_EQ(b->viewIfLoaded()->superview()->frame(), CGRectMake(0, 0, 320, 1024));
    EXPECT_EQ(takeLog(log),
              (Calls{"A.willTransitionToTraits", "B.willTransitionToTraits",
                     "A.viewWillTransitionToSize(320x1024)", "B.viewWillTransitionToSize(320x1024)",
                     "A.traitCollectionDidChange", "B.traitCollectionDidChange"}));
    window->setFrame(CGRectMake(0, 0, 768, 1024));
    EXPECT_EQ(b->presentedStyle(), Style::FormSheet);
}

}  // namespace

// As on the platform, a finger that lands while a transition runs touches
// nothing, and the injection says why; one already down carries on.
TEST_F(PresentationTest, TouchesLandingDuringATransitionAreRefusedAndSayWhy) {
    show();
    auto nav = std::make_shared<UINavigationController>(make("N"));
    struct Case {
        const char* label;
        std::function<void()> start;
        const char* refusal;  // empty: touches are delivered
    };
    const Case cases[] = {
        {"presentation", [&] { a->presentViewController(nav, true, nullptr); },
         "interaction is off during the presentation of UINavigationController"},
        {"push", [&] { nav->pushViewController(make("P"), true); },
         "interaction is off during the push of UIViewController"},
        {"pop", [&] { nav->popViewControllerAnimated(true); },
         "interaction is off during the pop to UIViewController"},
        {"dismissal", [&] { a->dismissViewControllerAnimated(true, nullptr); },
         "interaction is off during the dismissal of UINavigationController"},
        {"the app's own", [] { UIApplication::sharedApplication().beginIgnoringInteractionEvents(); },
         "interaction is off: the app ignores interaction events"},
        {"not animated", [&] { a->presentViewController(make("Q"), false, nullptr); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 44, 44));
        int taps = 0;
        button->addTarget(
            nullptr, [&](UIControl&, const UIEvent*) { ++taps; }, UIControlEventTouchUpInside);
        c.start();
        window->addSubview(button);  // over whatever the transition shows
        const UITouchDelivery refused = UIGestureEnvironment::tap(*window, {22, 22});
        EXPECT_EQ(refused.delivered, *c.refusal == '\0');
        EXPECT_EQ(refused.refusal, c.refusal);
        // Through the window's own entry the touch goes nowhere either.
        auto touch = UIGestureEnvironment::touchDown(*window, {22, 22});
        UIGestureEnvironment::touchUp(*window, touch);
        EXPECT_EQ(taps, *c.refusal == '\0' ? 2 : 0);

        loop().runFor(UIViewController::kTransitionDuration);
        if (std::string(c.label) == "the app's own") {
            UIApplication::sharedApplication().endIgnoringInteractionEvents();
        }
        EXPECT_TRUE(UIGestureEnvironment::tap(*window, {22, 22}));
        EXPECT_EQ(taps, *c.refusal == '\0' ? 3 : 1);
        button->removeFromSuperview();
    }

    // A finger already down when a transition starts lifts as usual.
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 44, 44));
    int taps = 0;
    button->addTarget(
        nullptr, [&](UIControl&, const UIEvent*) { ++taps; }, UIControlEventTouchUpInside);
    a->view()->addSubview(button);
    a->dismissViewControllerAnimated(false, nullptr);
    auto touch = UIGestureEnvironment::touchDown(*window, {22, 22});
    a->presentViewController(make("R"), true, nullptr);
    UIGestureEnvironment::touchUp(*window, touch);
    EXPECT_EQ(taps, 1);
}
