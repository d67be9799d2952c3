#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIView.h"
#include "tests/support/WayfelTest.h"

namespace {

class UIViewTest : public WayfelTest {};

void expectRect(const CGRect& actual, const CGRect& expected, const std::string& what) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << what;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << what;
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << what;
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << what;
}

TEST_F(UIViewTest, AutoresizingSharesTheChangeAmongFlexiblePartsByLength) {
    using A = UIViewAutoresizing;
    struct Case {
        const char* name;
        uint32_t mask;
        CGRect frame;
        CGRect expected;  // after the superview goes from 100x100 to 200x50
    };
    const Case cases[] = {
        {"none", A::UIViewAutoresizingNone, {{10, 10}, {80, 80}}, {{10, 10}, {80, 80}}},
        {"width", A::UIViewAutoresizingFlexibleWidth, {{10, 10}, {80, 80}}, {{10, 10}, {180, 80}}},
        {"left", A::UIViewAutoresizingFlexibleLeftMargin, {{10, 10}, {80, 80}}, {{110, 10}, {80, 80}}},
        {"right only", A::UIViewAutoresizingFlexibleRightMargin, {{10, 10}, {80, 80}}, {{10, 10}, {80, 80}}},
        {"both margins",
         A::UIViewAutoresizingFlexibleLeftMargin | A::UIViewAutoresizingFlexibleRightMargin,
         {{10, 10}, {80, 80}},
         {{60, 10}, {80, 80}}},
        {"left and width",
         A::UIViewAutoresizingFlexibleLeftMargin | A::UIViewAutoresizingFlexibleWidth,
         {{10, 10}, {80, 80}},
         {{10 + 100.0 * 10 / 90, 10}, {80 + 100.0 * 80 / 90, 80}}},
        {"all three",
         A::UIViewAutoresizingFlexibleLeftMargin | A::UIViewAutoresizingFlexibleWidth |
             A::UIViewAutoresizingFlexibleRightMargin,
         {{10, 10}, {80, 80}},
         {{20, 10}, {160, 80}}},
        {"zero-length margins share equally",
         A::UIViewAutoresizingFlexibleLeftMargin | A::UIViewAutoresizingFlexibleRightMargin,
         {{0, 0}, {100, 100}},
         {{50, 0}, {100, 100}}},
        {"height shrinks", A::UIViewAutoresizingFlexibleHeight, {{0, 10}, {10, 80}}, {{0, 10}, {10, 30}}},
        {"top and bottom",
         A::UIViewAutoresizingFlexibleTopMargin | A::UIViewAutoresizingFlexibleBottomMargin,
         {{0, 10}, {10, 70}},
         {{0, 10 - 50.0 * 10 / 30}, {10, 70}}},
        {"pinned to the bottom",
         A::UIViewAutoresizingFlexibleTopMargin,
         {{0, 60}, {100, 40}},
         {{0, 10}, {100, 40}}},
    };
    for (const auto& c : cases) {
        auto super = std::make_shared<UIView>(CGRect{{0, 0}, {100, 100}});
        auto sub = std::make_shared<UIView>(c.frame);
        sub->setAutoresizingMask(c.mask);
        super->addSubview(sub);
        super->setFrame({{0, 0}, {200, 50}});
        expectRect(sub->frame(), c.expected, c.name);
    }
}

TEST_F(UIViewTest, AutoresizingFollowsEveryBoundsChangeAndCanBeSwitchedOff) {
    auto super = std::make_shared<UIView>(CGRect{{0, 0}, {100, 100}});
    auto sub = std::make_shared<UIView>(CGRect{{0, 0}, {100, 100}});
    sub->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    super->addSubview(sub);
    super->setBounds({{0, 0}, {320, 480}});
    expectRect(sub->frame(), {{0, 0}, {320, 480}}, "bounds");
    super->setAutoresizesSubviews(false);
    super->setFrame({{5, 5}, {10, 10}});
    expectRect(sub->frame(), {{0, 0}, {320, 480}}, "switched off");
}

TEST_F(UIViewTest, FrameCenterBoundsAndTransformStayConsistent) {
    auto v = std::make_shared<UIView>(CGRect{{10, 20}, {100, 50}});
    EXPECT_EQ(v->center(), (CGPoint{60, 45}));
    v->setCenter({0, 0});
    expectRect(v->frame(), {{-50, -25}, {100, 50}}, "moved");
    v->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
    expectRect(v->frame(), {{-25, -50}, {50, 100}}, "rotated");
    EXPECT_EQ(v->bounds().size, (CGSize{100, 50}));
}

TEST_F(UIViewTest, SubviewOrderTagsAndTreeHooks) {
    std::vector<std::string> log;
    struct Hooked : UIView {
        std::vector<std::string>* log;
        explicit Hooked(std::vector<std::string>* l) : log(l) {}
        void willMoveToSuperview(UIView* s) override { log->push_back(s ? "willMove:view" : "willMove:nil"); }
        void didMoveToSuperview() override { log->push_back(superview() ? "didMove:view" : "didMove:nil"); }
    };
    auto root = std::make_shared<UIView>();
    auto a = std::make_shared<Hooked>(&log);
    auto b = std::make_shared<UIView>();
    auto c = std::make_shared<UIView>();
    a->setTag(1);
    b->setTag(2);
    c->setTag(3);
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubview(c, 0);
    EXPECT_EQ(root->subviews()[0], c);
    root->bringSubviewToFront(c.get());
    EXPECT_EQ(root->subviews().back(), c);
    root->sendSubviewToBack(b.get());
    EXPECT_EQ(root->subviews().front(), b);
    root->insertSubviewAbove(a, c.get());
    EXPECT_EQ(root->subviews().back(), a);
    b->addSubview(std::make_shared<UIView>());
    b->subviews()[0]->setTag(9);
    EXPECT_EQ(root->viewWithTag(9), b->subviews()[0].get());
    EXPECT_EQ(root->viewWithTag(0), root.get());
    EXPECT_EQ(root->viewWithTag(42), nullptr);

    a->removeFromSuperview();
    EXPECT_EQ(log,
              (std::vector<std::string>{"willMove:view", "didMove:view", "willMove:nil", "didMove:nil"}));
    // A view cannot be put inside its own subtree.
    b->subviews()[0]->addSubview(root);
    EXPECT_EQ(root->superview(), nullptr);
}

TEST_F(UIViewTest, HitTestSkipsHiddenTransparentAndNonInteractiveViews) {
    auto root = std::make_shared<UIView>(CGRect{{0, 0}, {100, 100}});
    auto bottom = std::make_shared<UIView>(CGRect{{0, 0}, {100, 100}});
    auto top = std::make_shared<UIView>(CGRect{{50, 50}, {50, 50}});
    auto inner = std::make_shared<UIView>(CGRect{{10, 10}, {10, 10}});
    root->addSubview(bottom);
    root->addSubview(top);
    top->addSubview(inner);
    EXPECT_EQ(root->hitTest({65, 65}, nullptr), inner.get());
    EXPECT_EQ(root->hitTest({55, 55}, nullptr), top.get());
    EXPECT_EQ(root->hitTest({10, 10}, nullptr), bottom.get());
    EXPECT_EQ(root->hitTest({150, 10}, nullptr), nullptr);
    top->setHidden(true);
    EXPECT_EQ(root->hitTest({65, 65}, nullptr), bottom.get());
    top->setHidden(false);
    top->setAlpha(0.005);
    EXPECT_EQ(root->hitTest({65, 65}, nullptr), bottom.get());
    top->setAlpha(1);
    top->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({65, 65}, nullptr), bottom.get());
}

TEST_F(UIViewTest, PointConversionThroughOffsetsScrollingAndTransforms) {
    auto root = std::make_shared<UIView>(CGRect{{0, 0}, {320, 480}});
    auto a = std::make_shared<UIView>(CGRect{{10, 20}, {100, 100}});
    auto b = std::make_shared<UIView>(CGRect{{5, 5}, {50, 50}});
    root->addSubview(a);
    a->addSubview(b);
    EXPECT_EQ(b->convertPointToView({1, 1}, root.get()), (CGPoint{16, 26}));
    EXPECT_EQ(b->convertPointToView({1, 1}, nullptr), (CGPoint{16, 26}));
    EXPECT_EQ(root->convertPointToView({16, 26}, b.get()), (CGPoint{1, 1}));
    EXPECT_EQ(b->convertPointFromView({16, 26}, nullptr), (CGPoint{1, 1}));
    a->setBounds({{0, 30}, {100, 100}});  // scrolled down by 30
    EXPECT_EQ(b->convertPointToView({0, 0}, root.get()), (CGPoint{15, -5}));
    a->setBounds({{0, 0}, {100, 100}});
    a->setTransform(CGAffineTransformMakeScale(2, 2));  // about a's centre (60, 70)
    CGPoint p = b->convertPointToView({0, 0}, root.get());
    EXPECT_NEAR(p.x, 60 + 2 * (5 - 50), 1e-9);
    EXPECT_NEAR(p.y, 70 + 2 * (5 - 50), 1e-9);
    CGPoint back = root->convertPointToView(p, b.get());
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
    expectRect(b->convertRectToView({{0, 0}, {50, 50}}, root.get()), {{-30, -20}, {100, 100}}, "rect");
}

TEST_F(UIViewTest, LayoutIfNeededRunsOutermostFirstAndAddingSubviewsInLayoutDoesNotLoop) {
    std::vector<std::string> order;
    struct Recording : UIView {
        std::vector<std::string>* order;
        std::string name;
        int passes = 0;
        Recording(std::vector<std::string>* o, std::string n) : order(o), name(std::move(n)) {}
        void layoutSubviews() override {
            ++passes;
            order->push_back(name);
            if (subviews().size() < 3) {
                addSubview(std::make_shared<UIView>());  // lazily built content
            }
        }
    };
    auto outer = std::make_shared<Recording>(&order, "outer");
    auto inner = std::make_shared<Recording>(&order, "inner");
    outer->addSubview(inner);
    inner->setNeedsLayout();
    outer->setNeedsLayout();
    inner->layoutIfNeeded();
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));
    EXPECT_FALSE(outer->needsLayout());
    EXPECT_FALSE(inner->needsLayout());
    outer->layoutIfNeeded();
    EXPECT_EQ(outer->passes, 1);
    outer->setFrame({{0, 0}, {10, 10}});  // a size change asks for layout again
    EXPECT_TRUE(outer->needsLayout());
    outer->setFrame({{5, 5}, {10, 10}});
    outer->layoutIfNeeded();
    EXPECT_EQ(outer->passes, 2);
}

TEST_F(UIViewTest, AnimationsApplyAtOnceAndCompleteOnTheVirtualClock) {
    auto v = std::make_shared<UIView>();
    bool done = false;
    UIView::animateWithDuration(
        0.3, [&] { v->setAlpha(0); }, [&](bool finished) { done = finished; });
    EXPECT_EQ(v->alpha(), 0);
    loop().advance(0.29);
    EXPECT_FALSE(done);
    loop().advance(0.01);
    EXPECT_TRUE(done);

    done = false;
    UIView::performWithoutAnimation([&] {
        UIView::animateWithDuration(
            5, [&] { v->setAlpha(1); }, [&](bool) { done = true; });
    });
    loop().runUntilIdle();
    EXPECT_TRUE(done);
    ASSERT_EQ(UIView::animationLog().size(), 2u);
    EXPECT_EQ(UIView::animationLog()[1].duration, 0);
    UIView::resetAnimationState();
}

}  // namespace
