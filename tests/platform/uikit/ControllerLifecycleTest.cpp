#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/platform/uikit/ControllerTestSupport.h"
#include "tests/support/WayfelTest.h"

namespace {

using Calls = std::vector<std::string>;
using S = UIUserInterfaceSizeClass;

class ControllerLifecycleTest : public WayfelTest {
public:
    void usePad() {
        changeDevice([](DeviceProfile& d) {
            d.idiom = DeviceIdiom::Pad;
            d.screenWidth = 768;
            d.screenHeight = 1024;
        });
    }
    // A visible window whose root has appeared completely.
    std::shared_ptr<UIWindow> showWindow(std::shared_ptr<UIViewController> root) {
        auto window = std::make_shared<UIWindow>();
        window->setRootViewController(std::move(root));
        window->makeKeyAndVisible();
        loop().runUntilIdle();
        return window;
    }
    CallLog log = makeCallLog();
};

// Records the traits it sees while loading its view.
class TraitReader : public UIViewController {
public:
    UITraitCollection atLoad;
    void viewDidLoad() override { atLoad = traitCollection(); }
};

TEST_F(ControllerLifecycleTest, ViewLoadsOnceOnFirstUseAtScreenSize) {
    auto a = makeLogging("A", log);
    EXPECT_FALSE(a->isViewLoaded());
    EXPECT_TRUE(takeLog(log).empty());
    auto view = a->view();
    a->view();
    EXPECT_EQ(takeLog(log), Calls{"A.viewDidLoad"});
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 375, 667));
    EXPECT_EQ(view->autoresizingMask(), UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    EXPECT_EQ(view->viewController(), a.get());
    EXPECT_EQ(view->nextResponder(), a.get());
}

TEST_F(ControllerLifecycleTest, TraitsAreRealAtViewDidLoad) {
    struct Case {
        const char* name;
        std::function<void(ControllerLifecycleTest&)> device;
        UIInterfaceOrientation orientation;
        bool inWindow;
        S horizontal;
        S vertical;
        UIUserInterfaceIdiom idiom;
    };
    const std::vector<Case> cases = {
        {"phone upright, no window", [](auto&) {}, UIInterfaceOrientation::Portrait, false, S::Compact,
         S::Regular, UIUserInterfaceIdiom::Phone},
        {"phone upright, window root", [](auto&) {}, UIInterfaceOrientation::Portrait, true, S::Compact,
         S::Regular, UIUserInterfaceIdiom::Phone},
        {"phone sideways, no window", [](auto&) {}, UIInterfaceOrientation::LandscapeLeft, false, S::Compact,
         S::Compact, UIUserInterfaceIdiom::Phone},
        {"phone sideways, window root", [](auto&) {}, UIInterfaceOrientation::LandscapeRight, true,
         S::Compact, S::Compact, UIUserInterfaceIdiom::Phone},
        {"pad, window root", [](auto& t) { t.usePad(); }, UIInterfaceOrientation::LandscapeLeft, true,
         S::Regular, S::Regular, UIUserInterfaceIdiom::Pad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.device(*this);
        UIScreen::resetMainScreen();
        auto reader = std::make_shared<TraitReader>();
        std::shared_ptr<UIWindow> window;
        if (c.inWindow) {
            window = std::make_shared<UIWindow>();
            window->makeKeyAndVisible();
            window->rotate(c.orientation, false);
            window->setRootViewController(reader);
        } else {
            UIScreen::mainScreen().setInterfaceOrientation(c.orientation);
            reader->view();
        }
        EXPECT_EQ(reader->atLoad.horizontalSizeClass, c.horizontal);
        EXPECT_EQ(reader->atLoad.verticalSizeClass, c.vertical);
        EXPECT_EQ(reader->atLoad.userInterfaceIdiom, c.idiom);
        EXPECT_EQ(reader->atLoad.displayScale, 2);
    }
}

TEST_F(ControllerLifecycleTest, WindowRootAppearsWithTheDidCallbacksOnTheNextTurn) {
    auto a = makeLogging("A", log);
    auto nav = std::make_shared<LoggingNavigationController>("nav", log);
    nav->pushViewController(a, false);
    EXPECT_EQ(takeLog(log), (Calls{"A.willMoveToParent(nav)", "A.didMoveToParent(nav)"}));
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(nav);
    EXPECT_TRUE(takeLog(log).empty());
    window->makeKeyAndVisible();
    EXPECT_EQ(takeLog(log),
              (Calls{"nav.viewDidLoad", "A.viewDidLoad", "nav.viewWillAppear", "A.viewWillAppear"}));
    EXPECT_EQ(nav->appearState(), UIViewController::AppearState::Appearing);
    loop().runUntilIdle();
    EXPECT_EQ(takeLog(log), (Calls{"nav.viewDidAppear", "A.viewDidAppear"}));
    EXPECT_TRUE(a->isVisible());

    window->setRootViewController(nullptr);
    EXPECT_EQ(takeLog(log), (Calls{"nav.viewWillDisappear", "A.viewWillDisappear", "nav.viewDidDisappear",
                                   "A.viewDidDisappear"}));
}

TEST_F(ControllerLifecycleTest, ContainmentCallsWillMoveOnAddAndDidMoveOnRemove) {
    auto parent = makeLogging("P", log);
    auto child = makeLogging("C", log);
    parent->addChildViewController(child);
    EXPECT_EQ(takeLog(log), Calls{"C.willMoveToParent(P)"}) << "didMove is the container's to call";
    EXPECT_EQ(child->parentViewController(), parent.get());
    child->didMoveToParentViewController(parent.get());
    takeLog(log);

    child->willMoveToParentViewController(nullptr);
    child->removeFromParentViewController();
    EXPECT_EQ(takeLog(log), (Calls{"C.willMoveToParent(nil)", "C.didMoveToParent(nil)"}));
    EXPECT_TRUE(parent->childViewControllers().empty());
    EXPECT_EQ(child->parentViewController(), nullptr);
}

TEST_F(ControllerLifecycleTest, ChildViewAddedToAVisibleParentAppearsAndDisappearsWithIt) {
    auto parent = makeLogging("P", log);
    auto window = showWindow(parent);
    takeLog(log);

    auto child = makeLogging("C", log);
    parent->addChildViewController(child);
    parent->view()->addSubview(child->view());
    child->didMoveToParentViewController(parent.get());
    EXPECT_EQ(takeLog(log), (Calls{"C.willMoveToParent(P)", "C.viewDidLoad", "C.viewWillAppear",
                                   "C.viewDidAppear", "C.didMoveToParent(P)"}));

    // The parent passes its own appearance on to the child whose view it holds...
    auto outside = makeLogging("O", log);
    parent->addChildViewController(outside);
    outside->view();
    takeLog(log);
    parent->beginAppearanceTransition(false, false);
    parent->endAppearanceTransition();
    // ...and not to one whose view is elsewhere.
    EXPECT_EQ(takeLog(log), (Calls{"P.viewWillDisappear", "C.viewWillDisappear", "P.viewDidDisappear",
                                   "C.viewDidDisappear"}));
    parent->beginAppearanceTransition(true, false);
    parent->endAppearanceTransition();
    takeLog(log);

    child->viewIfLoaded()->removeFromSuperview();
    EXPECT_EQ(takeLog(log), (Calls{"C.viewWillDisappear", "C.viewDidDisappear"}));
}

TEST_F(ControllerLifecycleTest, RotationSendsTransitionCallbacksInOrder) {
    struct Case {
        const char* name;
        bool pad;
        UIInterfaceOrientation from;
        UIInterfaceOrientation to;
        Calls atOnce;
        Calls afterAnimation;
    };
    const std::vector<Case> cases = {
        {"phone upright to sideways changes traits",
         false,
         UIInterfaceOrientation::Portrait,
         UIInterfaceOrientation::LandscapeLeft,
         {"nav.willTransitionToTraits", "A.willTransitionToTraits", "nav.viewWillTransitionToSize(667x375)",
          "A.viewWillTransitionToSize(667x375)", "nav.willRotate(LandscapeLeft)",
          "A.willRotate(LandscapeLeft)", "nav.traitCollectionDidChange", "A.traitCollectionDidChange"},
         {"nav.didRotate(from Portrait)", "A.didRotate(from Portrait)"}},
        {"phone sideways to the other side keeps traits",
         false,
         UIInterfaceOrientation::LandscapeLeft,
         UIInterfaceOrientation::LandscapeRight,
         {"nav.viewWillTransitionToSize(667x375)", "A.viewWillTransitionToSize(667x375)",
          "nav.willRotate(LandscapeRight)", "A.willRotate(LandscapeRight)"},
         {"nav.didRotate(from LandscapeLeft)", "A.didRotate(from LandscapeLeft)"}},
        {"pad upright to sideways keeps traits",
         true,
         UIInterfaceOrientation::Portrait,
         UIInterfaceOrientation::LandscapeRight,
         {"nav.viewWillTransitionToSize(1024x768)", "A.viewWillTransitionToSize(1024x768)",
          "nav.willRotate(LandscapeRight)", "A.willRotate(LandscapeRight)"},
         {"nav.didRotate(from Portrait)", "A.didRotate(from Portrait)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pad) {
            usePad();
        }
        UIScreen::resetMainScreen();
        auto a = makeLogging("A", log);
        auto nav = std::make_shared<LoggingNavigationController>("nav", log);
        nav->pushViewController(a, false);
        auto window = showWindow(nav);
        window->rotate(c.from, false);
        takeLog(log);

        ASSERT_TRUE(window->rotate(c.to, true));
        EXPECT_EQ(takeLog(log), c.atOnce);
        loop().advance(UIWindow::kRotationDuration - 0.01);
        EXPECT_TRUE(takeLog(log).empty());
        loop().advance(0.01);
        EXPECT_EQ(takeLog(log), c.afterAnimation);
    }
}

TEST_F(ControllerLifecycleTest, NarrowingAPadWindowMakesItCompactWide) {
    usePad();
    auto a = makeLogging("A", log);
    auto window = showWindow(a);
    takeLog(log);
    window->setFrame(CGRectMake(0, 0, 320, 1024));
    EXPECT_EQ(takeLog(log), (Calls{"A.willTransitionToTraits", "A.viewWillTransitionToSize(320x1024)",
                                   "A.traitCollectionDidChange"}));
    EXPECT_EQ(a->traitCollection().horizontalSizeClass, S::Compact);
    window->setFrame(CGRectMake(0, 0, 768, 1024));
    EXPECT_EQ(a->traitCollection().horizontalSizeClass, S::Regular);
}

TEST_F(ControllerLifecycleTest, LayoutExtensionRunsInEveryControllersWillLayout) {
    std::vector<const UIViewController*> seen;
    UIViewController::setViewWillLayoutSubviewsExtension([&](UIViewController& c) { seen.push_back(&c); });
    auto a = std::make_shared<UIViewController>();
    a->view()->setNeedsLayout();
    a->view()->layoutIfNeeded();
    UIViewController::setViewWillLayoutSubviewsExtension(nullptr);
    a->view()->setNeedsLayout();
    a->view()->layoutIfNeeded();
    EXPECT_EQ(seen, std::vector<const UIViewController*>{a.get()});
}

}  // namespace
