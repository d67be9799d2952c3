/*
 * Tests the presentation helpers on a 768 by 1024 pad profile with a key window whose root
 * controller presents the others. RecordingController writes each viewWillAppear and
 * viewWillDisappear, with its animated flag, to a log held by the fixture, so tests compare the
 * exact order of dismissal and presentation. settle drains the event loop, moves its clock on and
 * lays out pending views, and the tests call it after each step that starts a transition before
 * checking. Other tests cover anchoring popovers to bar button items, the remembered item's
 * lifetime, popover colours, and sizing from LXModalNavigationController's top screen.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ui/LXBarButtonItem.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/UIPopoverPresentationController_LX_PopoverAdditions.h"
#include "core/ui/UIViewController_additions.h"
#include "platform/uikit/AssociatedObjects.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/WayfelTest.h"

namespace {

// Writes its appearance callbacks, with their animated flags, to a shared log.
class RecordingController : public UIViewController {
public:
    // m_log is a reference, so the vector passed in must outlive the controller. make always
    // passes the fixture's m_log.
    RecordingController(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name)), m_log(log) {}

    void viewWillAppear(bool animated) override { record("appears", animated); }
    void viewWillDisappear(bool animated) override { record("disappears", animated); }

private:
    // Produces entries such as "next appears animated" or "sheet disappears at once".
    void record(const char* what, bool animated) {
        m_log.push_back(m_name + " " + what + (animated ? " animated" : " at once"));
    }

    std::string m_name;
    std::vector<std::string>& m_log;
};

class PresentationTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        // The device is changed before the window is built, so the window and root start on the
        // pad profile.
        changeDevice([](DeviceProfile& device) {
            device.name = "iPad";
            device.idiom = DeviceIdiom::Pad;
            device.screenWidth = 768;
            device.screenHeight = 1024;
        });
        m_window = std::make_shared<UIWindow>();
        m_root = std::make_shared<UIViewController>();
        m_window->setRootViewController(m_root);
        m_window->makeKeyAndVisible();
        // Settling here lets the root finish appearing before any test clears the log.
        settle();
    }

    void TearDown() override {
        // The root and window are released before the base teardown runs.
        m_root.reset();
        m_window.reset();
        WayfelTest::TearDown();
    }

    // Runs pending work, then advances the loop's clock by 2 so timed work within that span runs,
    // then lays out views waiting for layout.
    void settle() {
        loop().runUntilIdle();
        loop().advance(2);
        UIView::layoutPendingViews();
    }

    std::shared_ptr<RecordingController> make(const std::string& name) {
        return std::make_shared<RecordingController>(name, m_log);
    }

    // A popover anchored at a view of the root screen, shown.
    std::shared_ptr<RecordingController> showPopover() {
        // The popover is anchored to a 10 by 10 rect in the root's view and presented without
        // animation, then settled so it is visible when returned.
        auto popover = make("popover");
        popover->setModalPresentationStyle(UIModalPresentationStyle::Popover);
        popover->popoverPresentationController()->setSourceView(m_root->view().get());
        popover->popoverPresentationController()->setSourceRect(CGRectMake(10, 10, 10, 10));
        m_root->presentViewController(popover, false);
        settle();
        return popover;
    }

    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<UIViewController> m_root;
    std::vector<std::string> m_log;
};

TEST_F(PresentationTest, DismissesAShownPopoverAtOnceThenPresentsAsAsked) {
    auto popover = showPopover();
    ASSERT_EQ(m_root->presentedViewController(), popover.get());
    EXPECT_TRUE(popoverIsVisble(*popover->popoverPresentationController()));
    m_log.clear();

    auto next = make("next");
    bool completed = false;
    // The arguments are animated = true and dismissCurrent = true. The log shows the popover is
    // dismissed at once despite the animated flag, and only then is next presented animated and
    // the completion run.
    presentViewController(*m_root, next, true, true, [&] { completed = true; });
    settle();
    EXPECT_EQ(m_log, (std::vector<std::string>{"popover disappears at once", "next appears animated"}));
    EXPECT_EQ(m_root->presentedViewController(), next.get());
    EXPECT_TRUE(completed);
    EXPECT_FALSE(popoverIsVisble(*popover->popoverPresentationController()));
}

// Unlike a popover, a presented sheet is dismissed with the same animated flag as the new
// presentation.
TEST_F(PresentationTest, DismissesOtherScreensWithTheAnimationAskedFor) {
    for (bool animated : {true, false}) {
        auto sheet = make("sheet");
        m_root->presentViewController(sheet, false);
        settle();
        m_log.clear();
        auto next = make("next");
        presentViewController(*m_root, next, animated, true, nullptr);
        settle();
        const std::string how = animated ? " animated" : " at once";
        EXPECT_EQ(m_log, (std::vector<std::string>{"sheet disappears" + how, "next appears" + how}));
        EXPECT_EQ(m_root->presentedViewController(), next.get());
        m_root->dismissViewControllerAnimated(false);
        settle();
    }
}

// With nothing presented, dismissCurrent makes no difference to the outcome.
TEST_F(PresentationTest, PresentsAtOnceWhenNothingIsPresented) {
    for (bool dismissCurrent : {true, false}) {
        auto next = make("next");
        bool completed = false;
        presentViewController(*m_root, next, false, dismissCurrent, [&] { completed = true; });
        // No dismissal to wait for: the presentation has begun before the call returns.
        EXPECT_EQ(m_root->presentedViewController(), next.get());
        settle();
        EXPECT_TRUE(completed);
        m_root->dismissViewControllerAnimated(false);
        settle();
    }
}

// Closing in reply to an answer: at once when nothing moves, else once the
// screen has come in; a screen already going is left to that.
TEST_F(PresentationTest, ADismissalAskedForDuringATransitionHappensWhenItEnds) {
    // "settled" settles so the sheet is fully shown. "still coming in" skips settle, so the
    // dismissal must wait for the presentation to end. "already going" starts a dismissal first,
    // so the helper adds no callbacks of its own after the log is cleared.
    struct Case {
        const char* name;
        bool comingIn;
        bool alreadyGoing;
        std::vector<std::string> log;  // after the presentation's own callbacks
    };
    const Case cases[] = {
        {"settled", false, false, {"sheet disappears animated"}},
        {"still coming in", true, false, {"sheet disappears animated"}},
        {"already going", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = make("sheet");
        m_root->presentViewController(sheet, true);
        if (!c.comingIn) {
            settle();
        }
        if (c.alreadyGoing) {
            m_root->dismissViewControllerAnimated(true);
        }
        m_log.clear();
        dismissPresentedViewControllerWhenSettled(*m_root, true);
        settle();
        EXPECT_EQ(m_log, c.log);
        // In all three cases nothing is presented once everything has settled.
        EXPECT_EQ(m_root->presentedViewController(), nullptr);
    }
}

TEST_F(PresentationTest, PopoverIsNotVisibleUntilPresented) {
    auto popover = make("popover");
    popover->setModalPresentationStyle(UIModalPresentationStyle::Popover);
    UIPopoverPresentationController& controller = *popover->popoverPresentationController();
    EXPECT_FALSE(popoverIsVisble(controller));
    // No bar item is remembered until one is set by anchoring or setBarItem.
    EXPECT_FALSE(barItem(controller));
    // Asking for its size before it shows is harmless.
    updatePopoverSize(controller);
}

TEST_F(PresentationTest, PopoverAnchorsUnderTheBarHoldingTheItem) {
    auto navigation = std::make_shared<LXModalNavigationController>(std::make_shared<UIViewController>());
    m_window->setRootViewController(navigation);
    settle();
    UINavigationBar& bar = navigation->navigationBar();
    UINavigationItem& top = *bar.topItem();
    auto close = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeClose);
    auto search = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeDone);
    auto plain = std::make_shared<UIBarButtonItem>("Plain", UIBarButtonItemStyle::Plain, nullptr);
    auto directions = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeDirections);
    // close and plain go on the left, directions and search on the right. directions' custom view
    // becomes a direct subview of the bar, which anchoring relies on.
    top.setLeftBarButtonItems({close, plain});
    top.setRightBarButtonItems({directions, search});
    settle();
    UIView* anchor = directions->customView().get();
    ASSERT_EQ(anchor->superview(), &bar);

    auto content = make("content");
    content->setModalPresentationStyle(UIModalPresentationStyle::Popover);
    UIPopoverPresentationController& popover = *content->popoverPresentationController();
    auto other = std::make_shared<UIView>();
    // other is an extra passthrough view, listed after the bar items' custom views.
    presentPopoverFromCustomBarButtonItem(popover, directions, &bar, nullptr, {other.get()},
                                          UIPopoverArrowDirectionAny, true);
    const CGRect frame = anchor->frame();
    EXPECT_EQ(popover.sourceView(), &bar);
    // x, y and width come from the item's frame, but the height runs from the item's top to 2
    // points below the bar's bottom. For example, a 44-point bar with the item at y 6 gives 44 - 6
    // + 2 = 40.
    EXPECT_EQ(popover.sourceRect(), CGRectMake(frame.origin.x, frame.origin.y, frame.size.width,
                                               bar.bounds().size.height - frame.origin.y + 2));
    EXPECT_EQ(popover.permittedArrowDirections(), UIPopoverArrowDirectionAny);
    EXPECT_EQ(barItem(popover), directions);
    // Left items, then right items, then the others; the plain item has no custom view.
    EXPECT_EQ(popover.passthroughViews(),
              (std::vector<UIView*>{close->customView().get(), directions->customView().get(),
                                    search->customView().get(), other.get()}));
    // Nothing is presented by anchoring.
    EXPECT_EQ(navigation->presentedViewController(), nullptr);

    // The item moves; repositioning follows it with the arrow pointing up.
    directions->customView()->setFrame(CGRectOffset(frame, -30, 0));
    // Repositioning re-reads the remembered item's frame. The source rect follows the move 30 to
    // the left, and the arrow is narrowed to Up even though Any was asked for when anchoring.
    repositionFromBarItem(popover);
    EXPECT_EQ(popover.sourceRect().origin.x, frame.origin.x - 30);
    EXPECT_EQ(popover.permittedArrowDirections(), UIPopoverArrowDirectionUp);

    // This overload takes no extra views, so the passthrough list holds just the three custom
    // views, and the remembered item becomes close.
    presentPopoverFromCustomBarButtonItem(popover, close, &bar, nullptr, UIPopoverArrowDirectionDown, false);
    EXPECT_EQ(barItem(popover), close);
    EXPECT_EQ(popover.passthroughViews().size(), 3u);
}

TEST_F(PresentationTest, RememberedItemLivesAsLongAsThePopover) {
    auto content = make("content");
    content->setModalPresentationStyle(UIModalPresentationStyle::Popover);
    auto item = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeDone);
    std::weak_ptr<LXBarButtonItem> weakItem = item;
    // The popover keeps a strong reference to the item. When content is released, the entry goes
    // at the next use of the side table, so count() is called before checking for expiry.
    setBarItem(*content->popoverPresentationController(), item);
    item.reset();
    EXPECT_FALSE(weakItem.expired());  // held strongly by the popover
    content.reset();
    AssociatedObjects::count();  // any later use of the side table lets go of it
    EXPECT_TRUE(weakItem.expired());
}

TEST_F(PresentationTest, PopoverColours) {
    auto content = make("content");
    content->setModalPresentationStyle(UIModalPresentationStyle::Popover);
    UIPopoverPresentationController& popover = *content->popoverPresentationController();
    // A translucent scheme uses white 0.11 at alpha 0.85; an opaque one uses white 0.21 at alpha
    // 1.
    configureColourSchemeWithTranslucency(popover, true);
    EXPECT_EQ(popover.backgroundColor(), UIColor::colorWithWhite(0.11, 0.85));
    configureColourSchemeWithTranslucency(popover, false);
    EXPECT_EQ(popover.backgroundColor(), UIColor::colorWithWhite(0.21, 1.0));
}

TEST_F(PresentationTest, PopoverTakesTheNewSizeOfItsScreen) {
    auto screen = std::make_shared<UIViewController>();
    screen->setPreferredContentSize(CGSizeMake(320, 200));
    auto navigation = std::make_shared<LXModalNavigationController>(screen);
    // The navigation controller reports its top screen's preferred size, 320 by 200.
    EXPECT_EQ(navigation->preferredContentSize(), CGSizeMake(320, 200));
    navigation->setModalPresentationStyle(UIModalPresentationStyle::Popover);
    UIPopoverPresentationController& popover = *navigation->popoverPresentationController();
    popover.setSourceView(m_root->view().get());
    popover.setSourceRect(CGRectMake(300, 10, 10, 10));
    presentViewController(*m_root, navigation, false, true, nullptr);
    settle();
    UIView* container = popover.containerView();
    ASSERT_TRUE(container);
    EXPECT_EQ(container->bounds().size, CGSizeMake(320, 200));

    // Changing the screen's size does not resize the container by itself. updatePopoverSize
    // followed by settle carries the new 320 by 300 to it.
    screen->setPreferredContentSize(CGSizeMake(320, 300));
    updatePopoverSize(popover);
    settle();
    EXPECT_EQ(container->bounds().size, CGSizeMake(320, 300));
}

// The size always comes from the top screen, and is zero when there is none. Pushing second
// switches it from 480 to 86 high.
TEST_F(PresentationTest, ModalNavigationControllerTakesTheSizeOfItsTopScreen) {
    auto navigation = std::make_shared<LXModalNavigationController>();
    EXPECT_EQ(navigation->preferredContentSize(), CGSizeZero);
    auto first = std::make_shared<UIViewController>();
    first->setPreferredContentSize(CGSizeMake(320, 480));
    auto second = std::make_shared<UIViewController>();
    second->setPreferredContentSize(CGSizeMake(320, 86));
    navigation->setViewControllers({first});
    EXPECT_EQ(navigation->preferredContentSize(), CGSizeMake(320, 480));
    navigation->pushViewController(second, false);
    EXPECT_EQ(navigation->preferredContentSize(), CGSizeMake(320, 86));
    // Its own size does not count.
    navigation->setPreferredContentSize(CGSizeMake(10, 10));
    EXPECT_EQ(navigation->preferredContentSize(), CGSizeMake(320, 86));
}

}  // namespace
