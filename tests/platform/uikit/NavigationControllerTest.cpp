#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewController.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ControllerTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WayfelTest.h"

namespace {

using Calls = std::vector<std::string>;

class LoggingDelegate : public UINavigationControllerDelegate {
public:
    explicit LoggingDelegate(CallLog log) : m_log(std::move(log)) {}
    void willShowViewController(UINavigationController&, UIViewController& c, bool) override {
        m_log->push_back("delegate.willShow(" + LoggingController::nameOf(&c) + ")");
    }
    void didShowViewController(UINavigationController&, UIViewController& c, bool) override {
        m_log->push_back("delegate.didShow(" + LoggingController::nameOf(&c) + ")");
    }

private:
    CallLog m_log;
};

class NavigationControllerTest : public WayfelTest {
public:
    void usePad() {
        changeDevice([](DeviceProfile& d) {
            d.idiom = DeviceIdiom::Pad;
            d.screenWidth = 768;
            d.screenHeight = 1024;
        });
    }

    // A nav controller with `a` at its root, on screen in a key window.
    void show() {
        nav->pushViewController(a, false);
        nav->setDelegate(delegate);
        window = std::make_shared<UIWindow>();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        loop().runUntilIdle();
        takeLog(log);
    }
    std::shared_ptr<LoggingController> make(const std::string& name, const std::string& title = {}) {
        auto c = makeLogging(name, log);
        if (!title.empty()) {
            c->setTitle(title);
        }
        return c;
    }

    CallLog log = makeCallLog();
    std::shared_ptr<LoggingController> a = make("A", "Places");
    std::shared_ptr<LoggingNavigationController> nav =
        std::make_shared<LoggingNavigationController>("nav", log);
    std::shared_ptr<LoggingDelegate> delegate = std::make_shared<LoggingDelegate>(log);
    std::shared_ptr<UIWindow> window;
};

TEST_F(NavigationControllerTest, PushAndPopSendCallbacksInUIKitsOrder) {
    struct Case {
        const char* name;
        std::function<void(NavigationControllerTest&)> action;
        Calls atOnce;
        Calls afterTransition;
    };
    std::shared_ptr<LoggingController> b;
    std::shared_ptr<LoggingController> c;
    const std::vector<Case> cases = {
        {"push animated",
         [&](auto& t) { t.nav->pushViewController(b, true); },
         {"B.willMoveToParent(nav)", "B.viewDidLoad", "delegate.willShow(B)", "A.viewWillDisappear",
          "B.viewWillAppear"},
         {"A.viewDidDisappear", "B.viewDidAppear", "B.didMoveToParent(nav)", "delegate.didShow(B)"}},
        {"push not animated",
         [&](auto& t) { t.nav->pushViewController(b, false); },
         {"B.willMoveToParent(nav)", "B.viewDidLoad", "delegate.willShow(B)", "A.viewWillDisappear",
          "B.viewWillAppear", "A.viewDidDisappear", "B.viewDidAppear", "B.didMoveToParent(nav)",
          "delegate.didShow(B)"},
         {}},
        {"pop animated",
         [&](auto& t) {
             t.nav->pushViewController(b, false);
             takeLog(t.log);
             EXPECT_EQ(t.nav->popViewControllerAnimated(true), b);
         },
         {"B.willMoveToParent(nil)", "delegate.willShow(A)", "B.viewWillDisappear", "A.viewWillAppear"},
         {"B.viewDidDisappear", "A.viewDidAppear", "B.didMoveToParent(nil)", "delegate.didShow(A)"}},
        {"pop to root passes over the middle controller quietly",
         [&](auto& t) {
             t.nav->setViewControllers({t.a, b, c}, false);
             takeLog(t.log);
             EXPECT_EQ(t.nav->popToRootViewControllerAnimated(true),
                       (std::vector<std::shared_ptr<UIViewController>>{b, c}));
         },
         {"B.willMoveToParent(nil)", "C.willMoveToParent(nil)", "delegate.willShow(A)", "C.viewWillDisappear",
          "A.viewWillAppear"},
         {"C.viewDidDisappear", "A.viewDidAppear", "B.didMoveToParent(nil)", "C.didMoveToParent(nil)",
          "delegate.didShow(A)"}},
        {"replacing the top through setViewControllers is a push",
         [&](auto& t) {
             t.nav->pushViewController(b, false);
             takeLog(t.log);
             t.nav->setViewControllers({t.a, c}, true);
         },
         {"C.willMoveToParent(nav)", "B.willMoveToParent(nil)", "C.viewDidLoad", "delegate.willShow(C)",
          "B.viewWillDisappear", "C.viewWillAppear"},
         {"B.viewDidDisappear", "C.viewDidAppear", "C.didMoveToParent(nav)", "B.didMoveToParent(nil)",
          "delegate.didShow(C)"}},
    };
    show();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        b = make("B");
        c = make("C");
        test.action(*this);
        EXPECT_EQ(takeLog(log), test.atOnce);
        loop().advance(UIViewController::kTransitionDuration - 0.01);
        EXPECT_TRUE(takeLog(log).empty());
        loop().advance(0.01);
        EXPECT_EQ(takeLog(log), test.afterTransition);
        // Back to A alone for the next case.
        nav->setViewControllers({a}, false);
        loop().runUntilIdle();
        takeLog(log);
    }
}

TEST_F(NavigationControllerTest, MovingFlagsHoldOnlyDuringTheTransition) {
    show();
    auto b = make("B");
    nav->pushViewController(b, true);
    EXPECT_TRUE(b->isMovingToParentViewController());
    EXPECT_FALSE(a->isMovingFromParentViewController()) << "A stays in the stack";
    ASSERT_TRUE(b->transitionCoordinator());
    EXPECT_EQ(a->transitionCoordinator(), b->transitionCoordinator());
    bool ended = false;
    b->transitionCoordinator()->animateAlongsideTransition(nullptr, [&] { ended = true; });
    loop().advance(UIViewController::kTransitionDuration);
    EXPECT_FALSE(b->isMovingToParentViewController());
    EXPECT_TRUE(ended);
    EXPECT_EQ(b->transitionCoordinator(), nullptr);

    nav->popViewControllerAnimated(true);
    EXPECT_TRUE(b->isMovingFromParentViewController());
    EXPECT_EQ(b->parentViewController(), nav.get()) << "a popped controller leaves its parent at the end";
    loop().advance(UIViewController::kTransitionDuration);
    EXPECT_FALSE(b->isMovingFromParentViewController());
    EXPECT_EQ(b->parentViewController(), nullptr);
}

TEST_F(NavigationControllerTest, StackChangesAtOnceAndRequestsDuringATransitionWaitTheirTurn) {
    show();
    auto b = make("B");
    auto c = make("C");
    nav->pushViewController(b, true);
    EXPECT_EQ(nav->topViewController(), b.get());
    EXPECT_TRUE(nav->isTransitioning());

    nav->pushViewController(c, true);
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr) << "queued behind the push of C";
    EXPECT_EQ(nav->viewControllers().size(), 2u);

    loop().advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(nav->topViewController(), c.get()) << "the queued push starts when the first ends";
    EXPECT_TRUE(nav->isTransitioning());
    loop().advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(nav->topViewController(), b.get()) << "then the queued pop";
    loop().advance(UIViewController::kTransitionDuration);
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(c->isVisible());
    EXPECT_EQ(c->appearState(), UIViewController::AppearState::Disappeared);
}

TEST_F(NavigationControllerTest, RefusedRequestsLeaveTheStackAlone) {
    show();
    Log::clear();
    nav->pushViewController(a, false);
    EXPECT_TRUE(Log::contains("Pushing the same view controller instance more than once is not supported"));
    EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr) << "the root stays";
    auto stranger = make("S");
    EXPECT_TRUE(nav->popToViewController(stranger.get(), false).empty());
    EXPECT_TRUE(Log::contains("Tried to pop to a view controller that doesn't exist"));
    EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{a}));
    EXPECT_TRUE(a->isVisible());
}

TEST_F(NavigationControllerTest, DelegateHearsOfTheRootWhenTheNavFirstAppears) {
    show();
    auto second = std::make_shared<UINavigationController>();
    second->setDelegate(delegate);
    second->pushViewController(make("R"), false);
    takeLog(log);
    window->setRootViewController(second);
    EXPECT_EQ(takeLog(log),
              (Calls{"nav.viewWillDisappear", "A.viewWillDisappear", "nav.viewDidDisappear",
                     "A.viewDidDisappear", "R.viewDidLoad", "delegate.willShow(R)", "R.viewWillAppear"}));
    loop().runUntilIdle();
    EXPECT_EQ(takeLog(log), (Calls{"R.viewDidAppear", "delegate.didShow(R)"}));
}

TEST_F(NavigationControllerTest, BackButtonAndItemButtonsAct) {
    show();
    int edits = 0;
    auto edit = std::make_shared<UIBarButtonItem>("Edit", UIBarButtonItemStyle::Plain,
                                                  [&](UIBarButtonItem&) { ++edits; });
    auto b = make("B", "Details");
    b->navigationItem().setRightBarButtonItem(edit);
    nav->pushViewController(b, false);
    nav->viewIfLoaded()->layoutIfNeeded();

    auto* editButton = dynamic_cast<UIButton*>(edit->itemView());
    ASSERT_NE(editButton, nullptr);
    editButton->simulateTap();
    edit->setEnabled(false);
    editButton->simulateTap();
    EXPECT_EQ(edits, 1);

    UIButton* back = nav->navigationBar().backButton();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->currentTitle(), std::optional<std::string>("Places"));
    back->simulateTap();
    loop().advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(nav->topViewController(), a.get());
}

TEST_F(NavigationControllerTest, TopLayoutGuideCoversStatusBarAndShownBar) {
    struct Case {
        const char* name;
        std::function<void(NavigationControllerTest&)> setup;
        double guide;
        CGRect viewFrame;
    };
    const std::vector<Case> cases = {
        {"phone upright", [](auto&) {}, 64, {{0, 0}, {375, 667}}},
        {"bar hidden leaves the status bar",
         [](auto& t) { t.nav->setNavigationBarHidden(true, false); },
         20,
         {{0, 0}, {375, 667}}},
        {"phone sideways: compact bar, no status bar",
         [](auto& t) { t.window->rotate(UIInterfaceOrientation::LandscapeLeft, false); },
         32,
         {{0, 0}, {667, 375}}},
        {"opaque bar: the view starts below it",
         [](auto& t) { t.nav->navigationBar().setTranslucent(false); },
         0,
         {{0, 64}, {375, 603}}},
        {"no extended top edge",
         [](auto& t) { t.a->setEdgesForExtendedLayout(UIRectEdgeNone); },
         0,
         {{0, 64}, {375, 603}}},
        {"toolbar shown under an opaque toolbar",
         [](auto& t) {
             t.nav->toolbar().setTranslucent(false);
             t.nav->setToolbarHidden(false);
         },
         64,
         {{0, 0}, {375, 623}}},
        {"pad sideways keeps its status bar",
         [](auto& t) {
             t.usePad();
             UIScreen::resetMainScreen();
             t.window->setFrame(UIScreen::mainScreen().bounds());
             t.window->rotate(UIInterfaceOrientation::LandscapeRight, false);
         },
         64,
         {{0, 0}, {1024, 768}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a = make("A", "Places");
        nav = std::make_shared<LoggingNavigationController>("nav", log);
        UIScreen::resetMainScreen();
        show();
        c.setup(*this);
        loop().runUntilIdle();
        EXPECT_EQ(a->topLayoutGuide().length, c.guide);
        EXPECT_EQ(a->viewIfLoaded()->frame(), c.viewFrame);
    }
}

// Only the top controller's view is placed by the nav controller: one that
// makes the bar translucent at every layout stays where it was while a
// pushed one makes the bar opaque, and the pushed one starts below the bar.
TEST_F(NavigationControllerTest, TheTopViewFollowsTheBarsTranslucencyAndTheOneLeavingStaysPut) {
    struct Styler : LoggingController {
        using LoggingController::LoggingController;
        bool translucent = true;
        bool onAppearance = false;  // else at every layout
        void apply() {
            if (UINavigationController* navigation = navigationController()) {
                navigation->navigationBar().setTranslucent(translucent);
            }
        }
        void viewWillAppear(bool animated) override {
            LoggingController::viewWillAppear(animated);
            if (onAppearance) {
                apply();
            }
        }
        void viewDidLayoutSubviews() override {
            if (!onAppearance) {
                apply();
            }
        }
    };
    a = std::make_shared<Styler>("A", log);
    show();
    const CGRect full{{0, 0}, {375, 667}};
    const CGRect belowBar{{0, 64}, {375, 603}};
    EXPECT_EQ(a->viewIfLoaded()->frame(), full);
    for (bool animated : {true, false}) {
        SCOPED_TRACE(animated ? "animated" : "not animated");
        auto opaque = std::make_shared<Styler>("B", log);
        opaque->translucent = false;
        opaque->onAppearance = true;
        nav->pushViewController(opaque, animated);
        loop().runUntilIdle();
        loop().advance(UIViewController::kTransitionDuration);
        EXPECT_FALSE(nav->navigationBar().isTranslucent());
        EXPECT_EQ(opaque->viewIfLoaded()->frame(), belowBar);
        // Made translucent again while on top, the view goes under the bar.
        nav->navigationBar().setTranslucent(true);
        loop().runUntilIdle();
        EXPECT_EQ(opaque->viewIfLoaded()->frame(), full);
        nav->navigationBar().setTranslucent(false);
        loop().runUntilIdle();
        EXPECT_EQ(opaque->viewIfLoaded()->frame(), belowBar);
        nav->popViewControllerAnimated(animated);
        loop().runUntilIdle();
        loop().advance(UIViewController::kTransitionDuration);
        EXPECT_TRUE(nav->navigationBar().isTranslucent());
        EXPECT_EQ(a->viewIfLoaded()->frame(), full);
    }
}

// A scroll view that is a controller's view, or the first subview of it, is
// given the part of the screen a translucent bar and the status bar cover as
// its top inset, and starts scrolled to that top; what the app added to the
// inset stays when the bars change.
TEST_F(NavigationControllerTest, ScrollViewUnderATranslucentBarGetsTheCoveredTopAsInset) {
    struct Case {
        const char* name;
        bool tableController;  // else a plain view whose subviews are [scroll, other]
        bool second;           // the scroll view is the second subview
        bool adjusts;
        bool opaque;
        double inset;
    };
    const Case cases[] = {
        {"first subview", false, false, true, false, 64},
        {"the view itself", true, false, true, false, 64},
        {"not the first subview", false, true, true, false, 0},
        {"adjusting switched off", false, false, false, false, 0},
        {"opaque bar: nothing under it", false, false, true, true, 0},
    };
    auto scrollOf = [](UIViewController& c, bool second) -> UIScrollView* {
        if (auto* table = dynamic_cast<UIScrollView*>(c.viewIfLoaded())) {
            return table;
        }
        return dynamic_cast<UIScrollView*>(c.viewIfLoaded()->subviews().at(second ? 1 : 0).get());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<UIViewController> top;
        if (c.tableController) {
            top = std::make_shared<UITableViewController>();
        } else {
            top = make("S");
            auto scroll = std::make_shared<UIScrollView>(top->view()->bounds());
            auto other = std::make_shared<UIScrollView>(top->view()->bounds());
            top->view()->addSubview(c.second ? other : scroll);
            top->view()->addSubview(c.second ? scroll : other);
        }
        top->setAutomaticallyAdjustsScrollViewInsets(c.adjusts);
        a = make("A");
        nav = std::make_shared<LoggingNavigationController>("nav", log);
        nav->navigationBar().setTranslucent(!c.opaque);
        show();
        nav->pushViewController(top, true);
        loop().runUntilIdle();
        UIScrollView* scroll = scrollOf(*top, c.second);
        EXPECT_EQ(scroll->contentInset().top, c.inset);
        EXPECT_EQ(scroll->scrollIndicatorInsets().top, c.inset);
        EXPECT_EQ(scroll->contentOffset().y, -c.inset);
        nav->popViewControllerAnimated(false);
        nav->pushViewController(top, false);
        loop().runUntilIdle();
        EXPECT_EQ(scroll->contentInset().top, c.inset) << "pushed again, the inset is not added twice";
    }

    // The inset follows the bars, measured from the view's edge however far
    // it has scrolled; room the app made on top of it stays.
    auto list = std::make_shared<UITableViewController>();
    nav = std::make_shared<LoggingNavigationController>("nav", log);
    a = make("A");
    show();
    nav->pushViewController(list, false);
    loop().runUntilIdle();
    UITableView& table = *list->tableView();
    table.setContentInset({64 + 30, 0, 0, 0});
    const std::pair<std::function<void()>, double> steps[] = {
        {[&] { nav->setNavigationBarHidden(true); }, 20 + 30},
        {[&] { nav->setNavigationBarHidden(false); }, 64 + 30},
        {[&] { window->rotate(UIInterfaceOrientation::LandscapeLeft, false); }, 32 + 30},
        {[&] { window->rotate(UIInterfaceOrientation::Portrait, false); }, 64 + 30},
        {[&] { nav->navigationBar().setTranslucent(false); }, 0 + 30},
        {[&] { nav->navigationBar().setTranslucent(true); }, 64 + 30},
    };
    for (const auto& [step, inset] : steps) {
        step();
        loop().runUntilIdle();
        EXPECT_EQ(table.contentInset().top, inset);
    }
}

TEST_F(NavigationControllerTest, BarHidingIsANoOpWhenUnchangedSoLayoutMayCallIt) {
    struct Toggler : LoggingController {
        using LoggingController::LoggingController;
        bool wantHidden = false;
        int layouts = 0;
        void viewWillLayoutSubviews() override {
            UIViewController::viewWillLayoutSubviews();
            ++layouts;
            navigationController()->setNavigationBarHidden(wantHidden, false);
        }
    };
    auto toggler = std::make_shared<Toggler>("T", log);
    a = toggler;
    show();
    UIView::resetAnimationState();
    toggler->layouts = 0;
    toggler->wantHidden = true;
    toggler->viewIfLoaded()->setNeedsLayout();
    loop().runUntilIdle();
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(nav->navigationBar().isHidden());
    EXPECT_EQ(toggler->topLayoutGuide().length, 20);
    EXPECT_LE(toggler->layouts, 3) << "hiding the bar lays the top view out again, once";
    EXPECT_GE(toggler->layouts, 2);

    nav->setNavigationBarHidden(false, true);
    ASSERT_EQ(UIView::animationLog().size(), 1u);
    EXPECT_EQ(UIView::animationLog().back().duration, UINavigationController::kHideShowBarDuration);
    nav->setNavigationBarHidden(false, true);
    EXPECT_EQ(UIView::animationLog().size(), 1u);
}

// The navigation bar and toolbar of a few screens, as a view dump.
TEST_F(NavigationControllerTest, BarLayoutsMatchTheGoldenDump) {
    auto square = [](double w, double h, int tag) {
        auto v = std::make_shared<UIView>(CGRectMake(0, 0, w, h));
        v->setTag(tag);
        return v;
    };
    std::ostringstream dump;
    auto section = [&](const std::string& name, const UIView& view) {
        DumpOptions options;
        options.skipHidden = true;
        dump << "== " << name << "\n" << dumpViewTree(view, options);
    };

    show();
    a->navigationItem().setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(square(30, 30, 1)));
    a->navigationItem().setRightBarButtonItems(
        {std::make_shared<UIBarButtonItem>(square(40, 30, 2)),
         std::make_shared<UIBarButtonItem>("Edit", UIBarButtonItemStyle::Plain, nullptr),
         std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Done, nullptr)});
    loop().runUntilIdle();
    section("phone upright: title between left and right items", nav->navigationBar());

    auto b = make("B", "A title long enough to run into the items on both sides");
    b->navigationItem().setRightBarButtonItem(std::make_shared<UIBarButtonItem>(square(60, 30, 3)));
    nav->pushViewController(b, false);
    loop().runUntilIdle();
    section("pushed: back button, long title shortened", nav->navigationBar());

    b->navigationItem().setHidesBackButton(true);
    b->navigationItem().setTitleView(square(100, 30, 4));
    loop().runUntilIdle();
    section("back button hidden, title view", nav->navigationBar());

    window->rotate(UIInterfaceOrientation::LandscapeLeft, false);
    section("phone sideways: compact bar at the top", nav->navigationBar());
    window->rotate(UIInterfaceOrientation::Portrait, false);

    auto flexible = [] {
        return std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace, nullptr);
    };
    auto fixed = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FixedSpace, nullptr);
    fixed->setWidth(20);
    b->setToolbarItems({flexible(), std::make_shared<UIBarButtonItem>(square(22, 22, 5)), flexible(),
                        std::make_shared<UIBarButtonItem>(square(22, 28, 6)), flexible()});
    nav->setToolbarHidden(false);
    loop().runUntilIdle();
    section("toolbar: flexible spaces share the room", nav->toolbar());

    b->setToolbarItems({std::make_shared<UIBarButtonItem>(square(22, 22, 7)),
                        std::make_shared<UIBarButtonItem>(square(22, 22, 8)), fixed,
                        std::make_shared<UIBarButtonItem>(square(22, 22, 9)), flexible(),
                        std::make_shared<UIBarButtonItem>("Save", UIBarButtonItemStyle::Done, nullptr)});
    loop().runUntilIdle();
    section("toolbar: adjacent items, a fixed space, a title", nav->toolbar());

    usePad();
    UIScreen::resetMainScreen();
    a = make("A", "Places");
    nav = std::make_shared<LoggingNavigationController>("nav", log);
    show();
    a->navigationItem().setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(square(30, 30, 1)));
    a->navigationItem().setRightBarButtonItem(std::make_shared<UIBarButtonItem>(square(40, 30, 2)));
    loop().runUntilIdle();
    section("pad: wider margins", nav->navigationBar());

    expectMatchesGolden(dump.str(), testData() / "navigation_bar_layouts.txt");
}

}  // namespace
