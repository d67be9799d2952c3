#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIScrollView.h"
#include "tests/support/WayfelTest.h"

namespace {

// Records the delegate calls, runs of didScroll folded into one entry.
class Recorder : public UIScrollViewDelegate {
public:
    std::vector<std::string> calls;
    std::vector<CGPoint> scrolledTo;
    std::function<void(UIScrollView*)> onScroll;
    std::function<void(CGPoint*)> retarget;
    CGPoint lastVelocity{};

    void scrollViewDidScroll(UIScrollView* view) override {
        scrolledTo.push_back(view->contentOffset());
        if (calls.empty() || calls.back() != "didScroll") {
            calls.push_back("didScroll");
        }
        if (onScroll) {
            onScroll(view);
        }
    }
    void scrollViewWillBeginDragging(UIScrollView*) override { calls.push_back("willBeginDragging"); }
    void scrollViewWillEndDragging(UIScrollView*, CGPoint velocity, CGPoint* target) override {
        lastVelocity = velocity;
        if (retarget) {
            retarget(target);
        }
        calls.push_back("willEndDragging v=" + std::to_string(static_cast<int>(velocity.x)) +
                        " target=" + std::to_string(static_cast<int>(target->x)));
    }
    void scrollViewDidEndDragging(UIScrollView*, bool decelerate) override {
        calls.push_back(decelerate ? "didEndDragging decelerating" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(UIScrollView*) override { calls.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView*) override { calls.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView*) override {
        calls.push_back("didEndScrollingAnimation");
    }
    void scrollViewDidScrollToTop(UIScrollView*) override { calls.push_back("didScrollToTop"); }
};

class ScrollViewTest : public WayfelTest {
protected:
    // Five 360-point pages side by side, as a photo pager holds them.
    std::shared_ptr<UIScrollView> makePager(Recorder& recorder) {
        auto pager = std::make_shared<UIScrollView>(CGRectMake(0, 0, 360, 480));
        pager->setContentSize({5 * 360, 0});
        pager->setPagingEnabled(true);
        pager->setDelegate(&recorder);
        return pager;
    }
};

TEST_F(ScrollViewTest, PagingSnapsToAPageAfterTheDelegateSequence) {
    struct Case {
        const char* name;
        double from;
        double to;        // where the finger leaves the content
        double velocity;  // points per millisecond
        double page;      // where it comes to rest
    };
    const Case cases[] = {
        {"short drag springs back", 0, 170, 0, 0},          {"past half way goes on", 0, 190, 0, 360},
        {"a flick goes on however short", 0, 40, 0.8, 360}, {"a flick back", 720, 700, -0.8, 360},
        {"no page past the last", 1440, 1600, 2, 1440},     {"pulled before the first", 0, -50, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        auto pager = makePager(recorder);
        pager->setContentOffset({c.from, 0});
        recorder.calls.clear();
        recorder.scrolledTo.clear();
        pager->simulateScroll({c.to, 0}, {c.velocity, 0});

        EXPECT_EQ(pager->contentOffset(), (CGPoint{c.page, 0}));
        EXPECT_FALSE(pager->isDragging());
        EXPECT_FALSE(pager->isDecelerating());
        std::string endDrag = "willEndDragging v=" + std::to_string(static_cast<int>(c.velocity)) +
                              " target=" + std::to_string(static_cast<int>(c.page));
        std::vector<std::string> expected = {"willBeginDragging", "didScroll", endDrag};
        if (c.to != c.page) {
            expected.insert(expected.end(), {"didEndDragging decelerating", "willBeginDecelerating",
                                             "didScroll", "didEndDecelerating"});
        } else {
            expected.push_back("didEndDragging");
        }
        EXPECT_EQ(recorder.calls, expected);
        // The finger's path passes through the released offset; steps are no larger than kDragStep.
        bool sawRelease = false;
        CGPoint previous{c.from, 0};
        for (const CGPoint& p : recorder.scrolledTo) {
            sawRelease = sawRelease || p.x == c.to;
            EXPECT_LE(std::abs(p.x - previous.x), UIScrollView::kDragStep + 1e-9);
            previous = p;
        }
        EXPECT_TRUE(sawRelease);
    }
}

TEST_F(ScrollViewTest, TheDelegateMayRetargetOrLeaveMidDrag) {
    Recorder recorder;
    auto pager = makePager(recorder);
    recorder.retarget = [](CGPoint* target) { target->x = 1080; };
    pager->simulateScroll({100, 0});
    EXPECT_EQ(pager->contentOffset().x, 1080);

    // A pull past the first page by more than 70 points: the delegate leaves
    // during didScroll and hears nothing more, and the content springs back.
    pager->setContentOffset({0, 0});
    Recorder leaving;
    pager->setDelegate(&leaving);
    bool closed = false;
    leaving.onScroll = [&](UIScrollView* view) {
        if (view->contentOffset().x < -70) {
            view->setDelegate(nullptr);
            closed = true;
        }
    };
    pager->simulateDrag({71, 0});
    EXPECT_TRUE(closed);
    EXPECT_EQ(leaving.calls, (std::vector<std::string>{"willBeginDragging", "didScroll"}));
    EXPECT_EQ(pager->contentOffset().x, 0);

    // Without bouncing the content stops at its edge.
    pager->setBounces(false);
    Recorder edge;
    pager->setDelegate(&edge);
    pager->simulateDrag({60, 0});
    for (const CGPoint& p : edge.scrolledTo) {
        EXPECT_GE(p.x, 0);
    }
}

TEST_F(ScrollViewTest, AxesScrollOnlyWhereContentOrBouncingAllowsIt) {
    Recorder recorder;
    auto view = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
    view->setDelegate(&recorder);
    view->setContentSize({0, 1000});
    // Diagonal drag: only the vertical axis has room.
    view->simulateDrag({-50, -100});
    EXPECT_EQ(view->contentOffset(), (CGPoint{0, 100}));
    // Directional lock keeps the larger movement only.
    view->setAlwaysBounceHorizontal(true);
    view->setDirectionalLockEnabled(true);
    view->simulateDrag({-30, -60});
    EXPECT_EQ(view->contentOffset(), (CGPoint{0, 160}));
    // A thrown drag decelerates and stops inside the content.
    view->simulateDrag({0, -10}, {0, 5});
    EXPECT_EQ(view->contentOffset(), (CGPoint{0, 520}));
    // Scrolling switched off ignores the finger.
    view->setScrollEnabled(false);
    recorder.calls.clear();
    view->simulateDrag({0, 100});
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(view->contentOffset(), (CGPoint{0, 520}));
}

TEST_F(ScrollViewTest, AnimatedOffsetChangesEndOnTheVirtualClock) {
    Recorder recorder;
    auto view = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
    view->setContentSize({320, 2000});
    view->setDelegate(&recorder);

    view->setContentOffset({0, 100}, true);
    EXPECT_EQ(view->contentOffset().y, 100);  // the final offset applies at once
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"didScroll"}));
    loop().advance(0.2);
    view->setContentOffset({0, 300}, true);  // interrupts the first animation
    loop().advance(0.29);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"didScroll"}));
    loop().advance(0.02);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"didScroll", "didEndScrollingAnimation"}));

    // Not animated, or not moving: no animation to end.
    recorder.calls.clear();
    view->setContentOffset({0, 300}, true);
    view->setContentOffset({0, 0}, false);
    loop().advance(1);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"didScroll"}));

    // The status bar tap goes to the top inset and reports when it gets there.
    view->setContentInset({64, 0, 0, 0});
    view->setContentOffset({0, 500});
    recorder.calls.clear();
    view->simulateStatusBarTap();
    EXPECT_EQ(view->contentOffset().y, -64);
    loop().advance(UIScrollView::kScrollAnimationDuration);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"didScroll", "didScrollToTop"}));
    view->setScrollsToTop(false);
    view->setContentOffset({0, 500});
    view->simulateStatusBarTap();
    EXPECT_EQ(view->contentOffset().y, 500);

    // A view that is gone when its animation would end is simply forgotten.
    view->setContentOffset({0, 10}, true);
    view.reset();
    loop().advance(1);
}

TEST_F(ScrollViewTest, ScrollRectToVisibleMovesAsLittleAsNeeded) {
    struct Case {
        const char* name;
        double startY;
        CGRect rect;
        double expectedY;
    };
    // Bounds 480 high with a 64-point top inset and a 216-point bottom inset
    // (a keyboard): content from offset+64 to offset+264 is visible.
    const Case cases[] = {
        {"already visible", 0, {{0, 100}, {10, 50}}, 0},
        {"below", 0, {{0, 400}, {10, 50}}, 450 - 264},
        {"above", 500, {{0, 100}, {10, 50}}, 100 - 64},
        {"taller than the view shows its top", 0, {{0, 300}, {10, 400}}, 300 - 64},
        {"beyond the end stops at the end", 0, {{0, 1100}, {10, 10}}, 1000 + 216 - 480},
        {"the empty rect at the origin", 200, {{0, 0}, {0, 0}}, -64},
    };
    for (const auto& c : cases) {
        auto view = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
        view->setContentSize({320, 1000});
        view->setContentInset({64, 0, 216, 0});
        view->setContentOffset({0, c.startY});
        view->scrollRectToVisible(c.rect, false);
        EXPECT_EQ(view->contentOffset().y, c.expectedY) << c.name;
    }
}

TEST_F(ScrollViewTest, AFingerDragsTheContentThroughThePanRecognizer) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto view = std::make_shared<UIScrollView>(root->bounds());
    root->addSubview(view);
    view->setContentSize({320, 2000});
    Recorder recorder;
    view->setDelegate(&recorder);
    recorder.retarget = [](CGPoint* target) { *target = {0, 200}; };

    // 100 points up in 0.1 s: the content follows and leaves at about 1 point per millisecond.
    UIGestureEnvironment::pan(*root, {100, 400}, {100, 300}, 0.1, 10);
    EXPECT_EQ(recorder.calls.front(), "willBeginDragging");
    EXPECT_EQ(recorder.calls.back(), "didEndDecelerating");
    EXPECT_GT(recorder.lastVelocity.y, 0.5);
    EXPECT_EQ(recorder.lastVelocity.x, 0);
    EXPECT_EQ(view->contentOffset().y, 200);
    EXPECT_FALSE(view->isTracking());

    // A drag that starts on a control leaves the control its touch, unless the scroll view says otherwise.
    struct Eager : UIScrollView {
        using UIScrollView::UIScrollView;
        bool touchesShouldCancelInContentView(UIView*) override { return true; }
    };
    for (bool eager : {false, true}) {
        auto row =
            eager ? std::make_shared<Eager>(root->bounds()) : std::make_shared<UIScrollView>(root->bounds());
        root->addSubview(row);
        row->setContentSize({320, 2000});
        auto button = std::make_shared<UIControl>(CGRectMake(0, 0, 320, 480));
        row->addSubview(button);
        UIGestureEnvironment::pan(*root, {100, 400}, {100, 300}, 0.1, 10);
        EXPECT_EQ(row->contentOffset().y > 0, eager) << (eager ? "eager" : "default");
        row->removeFromSuperview();
    }

    // scrollEnabled off: the finger does nothing.
    view->setScrollEnabled(false);
    root->bringSubviewToFront(view.get());
    view->setContentOffset({0, 0});
    UIGestureEnvironment::pan(*root, {100, 400}, {100, 300}, 0.1, 10);
    EXPECT_EQ(view->contentOffset().y, 0);
}

}  // namespace
