/*
 * Drives simulated touches through the UIGestureEnvironment helpers on a 320×480 root view and
 * checks two things: the action log of recognizers attached to a 200×200 RecordingView placed at
 * (20, 20), and the touch calls that view receives. Each test builds recognizers with add<R>,
 * which logs "name:state@elapsed" into m_log. Time moves only when loop().advance is called.
 * Timestamps count from m_start, so a test resets it when it needs fresh times. SetUp and TearDown
 * both reset the environment so no recognizer or pending touch leaks between tests.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIView.h"
#include "tests/support/WayfelTest.h"

namespace {

using G = UIGestureEnvironment;
using S = UIGestureRecognizerState;

// A view that writes down the touch calls it gets.
class RecordingView : public UIView {
public:
    using UIView::UIView;
    // Touch calls in arrival order; tests clear it between gestures to compare only the latest
    // one.
    std::vector<std::string> calls;
    void touchesBegan(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) override {
        calls.push_back("began");
    }
    void touchesMoved(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) override {
        calls.push_back("moved");
    }
    void touchesEnded(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) override {
        calls.push_back("ended");
    }
    void touchesCancelled(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) override {
        calls.push_back("cancelled");
    }
};

class Delegate : public UIGestureRecognizerDelegate {
public:
    // Each answer is read on every call, so a test can change it between gestures without
    // re-attaching the delegate.
    bool begin = true;
    bool receive = true;
    bool together = false;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return begin; }
    bool shouldReceiveTouch(UIGestureRecognizer&, const UITouch&) override { return receive; }
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer&,
                                                            UIGestureRecognizer&) override {
        return together;
    }
};

class GestureTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        G::reset();
        m_root = std::make_shared<UIView>(CGRect{{0, 0}, {320, 480}});
        // The (20, 20) origin is what turns root point (50, 60) into view point (30, 40) in the
        // first test.
        m_view = std::make_shared<RecordingView>(CGRect{{20, 20}, {200, 200}});
        m_root->addSubview(m_view);
    }
    void TearDown() override {
        G::reset();
        WayfelTest::TearDown();
    }

    // A recognizer on the test view whose actions write "<name>:<state>@<seconds since the start>".
    template <typename R>
    std::shared_ptr<R> add(const std::string& name) {
        auto recognizer = std::make_shared<R>([this, name](UIGestureRecognizer& r) {
            // std::to_string prints a double with six decimals, so a stamp half a second after
            // m_start reads "@0.500000".
            m_log.push_back(name + ":" + stateName(r.state()) + "@" + std::to_string(loop().now() - m_start));
        });
        m_view->addGestureRecognizer(recognizer);
        return recognizer;
    }
    // The log without the times.
    std::vector<std::string> states() const {
        std::vector<std::string> out;
        for (const auto& entry : m_log) {
            // Keeps everything before the '@', leaving "name:state" so tests need not depend on
            // exact times.
            out.push_back(entry.substr(0, entry.find('@')));
        }
        return out;
    }
    static std::string stateName(S s) {
        switch (s) {
            case S::Possible:
                return "possible";
            case S::Began:
                return "began";
            case S::Changed:
                return "changed";
            case S::Ended:
                return "ended";
            case S::Cancelled:
                return "cancelled";
            case S::Failed:
                return "failed";
        }
        // Reached only for a value outside the listed enumerators, which the switch does not
        // cover.
        return "?";
    }

    std::shared_ptr<UIView> m_root;
    std::shared_ptr<RecordingView> m_view;
    std::vector<std::string> m_log;
    // Baseline for logged times; a test moves it to loop().now() to make later stamps start from
    // zero.
    double m_start = RunLoop::kDefaultStartTime;
};

TEST_F(GestureTest, ATapIsRecognisedWhereItLandsAndTheViewUnderItsTouchIsCancelled) {
    auto tap = add<UITapGestureRecognizer>("tap");
    CGPoint where{};
    tap->addTarget([&](UIGestureRecognizer& r) { where = r.locationInView(m_view.get()); });

    // (50, 60) lies inside the view, which spans 20 to 220 on both axes in root coordinates.
    G::tap(*m_root, {50, 60});
    EXPECT_EQ(states(), (std::vector<std::string>{"tap:ended"}));
    EXPECT_EQ(where, (CGPoint{30, 40}));
    // Recognition cancels the touch the view had begun, so the view never sees it end.
    EXPECT_EQ(m_view->calls, (std::vector<std::string>{"began", "cancelled"}));
    EXPECT_EQ(tap->state(), S::Possible) << "reset for the next gesture";

    // Point 300 lies beyond the view's far edge at 220, so no recognizer on the view sees this
    // touch.
    G::tap(*m_root, {300, 300});  // outside the view
    EXPECT_EQ(states().size(), 1u);

    // With cancelling turned off, the view's touch finishes normally even though the tap is
    // recognized.
    tap->setCancelsTouchesInView(false);
    m_view->calls.clear();
    G::tap(*m_root, {50, 60});
    EXPECT_EQ(states().size(), 2u);
    EXPECT_EQ(m_view->calls, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(GestureTest, ASingleTapWaitsForTheDoubleTapToFail) {
    auto single = add<UITapGestureRecognizer>("single");
    auto twice = add<UITapGestureRecognizer>("double");
    twice->setNumberOfTapsRequired(2);
    single->requireGestureRecognizerToFail(twice);

    G::tap(*m_root, {50, 50});
    EXPECT_TRUE(m_log.empty()) << "the single tap must wait";
    // While the double tap is still possible the single tap cannot decide, and the view's touch
    // end is held back too.
    EXPECT_EQ(m_view->calls, (std::vector<std::string>{"began"})) << "touch end held while undecided";
    loop().advance(G::kMultipleTapInterval);
    ASSERT_EQ(states(), (std::vector<std::string>{"single:ended"}));
    EXPECT_EQ(m_view->calls, (std::vector<std::string>{"began", "cancelled"}));

    m_log.clear();
    // The second half reads stamps relative to this point, not to the test start.
    m_start = loop().now();
    G::tap(*m_root, {50, 50}, 2);
    loop().advance(1);
    EXPECT_EQ(states(), (std::vector<std::string>{"double:ended"}));

    m_log.clear();
    G::tap(*m_root, {50, 50});
    // Waiting both the multi-tap interval and the gap keeps the next tap from pairing with this
    // one as a double.
    loop().advance(G::kMultipleTapInterval + G::kTapGapSeconds);
    G::tap(*m_root, {50, 50});  // too late to be a second tap
    loop().advance(1);
    EXPECT_EQ(states(), (std::vector<std::string>{"single:ended", "single:ended"}));
}

TEST_F(GestureTest, ALongPressBeginsAfterItsDurationChangesWithMovesAndEndsOnLift) {
    auto press = add<UILongPressGestureRecognizer>("press");
    auto tap = add<UITapGestureRecognizer>("tap");

    auto touch = G::touchDown(*m_root, {50, 50});
    // One hundredth of a second short of the duration the log stamps show, so nothing may have
    // begun yet.
    loop().advance(0.49);
    EXPECT_TRUE(m_log.empty());
    loop().advance(0.01);
    // Once begun, the press ignores the movement limit and reports the move as a change; move and
    // lift take no time, so all three stamps read 0.5.
    G::touchMove(*m_root, touch, {80, 50});  // beyond the allowable movement, but it has begun
    G::touchUp(*m_root, touch);
    EXPECT_EQ(m_log, (std::vector<std::string>{"press:began@0.500000", "press:changed@0.500000",
                                               "press:ended@0.500000"}));
    EXPECT_EQ(m_view->calls, (std::vector<std::string>{"began", "cancelled"}));

    m_log.clear();
    // Lifting after 0.3 s ends before the press duration, so only the tap recognizes.
    G::longPress(*m_root, {50, 50}, 0.3);  // too short: a tap
    EXPECT_EQ(states(), (std::vector<std::string>{"tap:ended"}));

    m_log.clear();
    // With the tap gone, a failed press cannot be masked by a tap recognizing instead.
    m_view->removeGestureRecognizer(tap.get());
    touch = G::touchDown(*m_root, {50, 50});
    // An 11 pt drift before the duration makes the press fail; after the lift it returns to
    // Possible.
    G::touchMove(*m_root, touch, {50, 61});  // wanders off before the duration
    loop().advance(1);
    G::touchUp(*m_root, touch);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(press->state(), S::Possible);
}

TEST_F(GestureTest, SwipesNeedDistanceSpeedAndAPermittedDirection) {
    struct Case {
        const char* name;
        uint32_t directions;
        CGPoint to;  // from (100, 100)
        double seconds;
        bool recognised;
    };
    const Case cases[] = {
        {"right", UISwipeGestureRecognizerDirectionRight, {160, 100}, 0.1, true},
        {"left, not permitted", UISwipeGestureRecognizerDirectionRight, {40, 100}, 0.1, false},
        {"left among two",
         UISwipeGestureRecognizerDirectionRight | UISwipeGestureRecognizerDirectionLeft,
         {40, 100},
         0.1,
         true},
        {"down", UISwipeGestureRecognizerDirectionDown, {100, 160}, 0.1, true},
        {"too short", UISwipeGestureRecognizerDirectionRight, {140, 100}, 0.1, false},
        {"too slow", UISwipeGestureRecognizerDirectionRight, {200, 100}, 1.0, false},
        {"diagonal", UISwipeGestureRecognizerDirectionRight, {160, 140}, 0.1, false},
    };
    // Each case attaches a fresh recognizer and removes it afterwards, so only one swipe sees each
    // gesture. All cases start at (100, 100), e.g. "too slow" covers 100 pt but takes a full
    // second.
    for (const auto& c : cases) {
        auto swipe = add<UISwipeGestureRecognizer>(c.name);
        swipe->setDirection(c.directions);
        m_log.clear();
        G::swipe(*m_root, {100, 100}, c.to, c.seconds);
        EXPECT_EQ(m_log.size(), c.recognised ? 1u : 0u) << c.name;
        m_view->removeGestureRecognizer(swipe.get());
    }
}

TEST_F(GestureTest, APanReportsTranslationAndVelocity) {
    auto pan = add<UIPanGestureRecognizer>("pan");
    std::vector<CGPoint> translations;
    CGPoint velocity{};
    // On the third call (changed, translation 40) the translation is set back to zero. The final
    // report is therefore 100 − 40 = 60.
    pan->addTarget([&](UIGestureRecognizer&) {
        translations.push_back(pan->translationInView(m_view.get()));
        velocity = pan->velocityInView(nullptr);
        if (pan->state() == S::Changed && translations.size() == 3) {
            pan->setTranslation({0, 0}, m_view.get());
        }
    });
    // Ten steps of 10 pt over 0.5 s give the 200 pt/s velocity checked below. The first report is
    // at 20 pt because the pan begins only after the hysteresis.
    G::pan(*m_root, {50, 50}, {150, 50}, 0.5, 10);  // 10 pt every 0.05 s
    auto seen = states();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), "pan:began");
    EXPECT_EQ(seen.back(), "pan:ended");
    EXPECT_NEAR(translations[0].x, 20, 1e-9) << "began once past the hysteresis";
    EXPECT_NEAR(translations.back().x, 60, 1e-9) << "100 less the 40 reset to zero";
    EXPECT_NEAR(translations.back().y, 0, 1e-9);
    EXPECT_NEAR(velocity.x, 200, 0.01);
    EXPECT_NEAR(velocity.y, 0, 0.01);
}

TEST_F(GestureTest, TheDelegateDecidesAndSimultaneousRecognitionIsOptIn) {
    auto delegate = std::make_shared<Delegate>();
    auto first = add<UITapGestureRecognizer>("first");
    auto second = add<UITapGestureRecognizer>("second");
    second->setDelegate(delegate);

    G::tap(*m_root, {50, 50});
    // Without a delegate allowing simultaneity, the first recognizer to succeed wins and the
    // second gets nothing.
    EXPECT_EQ(states(), (std::vector<std::string>{"first:ended"})) << "one recognizer wins";

    m_log.clear();
    delegate->together = true;
    G::tap(*m_root, {50, 50});
    EXPECT_EQ(states(), (std::vector<std::string>{"first:ended", "second:ended"}));

    m_log.clear();
    // With one recognizer disabled and the other refused by its delegate, nothing recognizes, so
    // the view's touch ends instead of being cancelled.
    first->setEnabled(false);
    delegate->begin = false;
    m_view->calls.clear();
    G::tap(*m_root, {50, 50});
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(m_view->calls, (std::vector<std::string>{"began", "ended"}));

    delegate->begin = true;
    // Refusing the touch keeps the second recognizer from seeing the gesture at all.
    delegate->receive = false;
    G::tap(*m_root, {50, 50});
    EXPECT_TRUE(m_log.empty());
}

TEST_F(GestureTest, AButtonKeepsItsTapFromARecognizerAroundIt) {
    add<UITapGestureRecognizer>("tap");
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    // In view coordinates the button spans (10, 10) to (90, 50). Root point (50, 50) becomes view
    // point (30, 30), which is on it; (150, 150) becomes (130, 130), which is beside it.
    button->setFrame({{10, 10}, {80, 40}});
    int pressed = 0;
    button->addTarget(
        nullptr, [&](UIControl&, const UIEvent*) { ++pressed; }, UIControlEventTouchUpInside);
    m_view->addSubview(button);

    G::tap(*m_root, {50, 50});  // on the button
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(m_log.empty());
    G::tap(*m_root, {150, 150});  // beside it
    EXPECT_EQ(states(), (std::vector<std::string>{"tap:ended"}));
}

TEST_F(GestureTest, AnActionMayRemoveItsRecognizerAndView) {
    auto swipe = add<UISwipeGestureRecognizer>("swipe");
    // The action drops the recognizer, detaches the view and releases the test's pointer to the
    // view, all from inside the callback.
    swipe->addTarget([this](UIGestureRecognizer& r) {
        m_view->removeGestureRecognizer(&r);
        m_view->removeFromSuperview();
        m_view.reset();
    });
    std::weak_ptr<UISwipeGestureRecognizer> weak = swipe;
    // The test keeps only a weak reference, so the expiry check below shows whether anything still
    // holds the recognizer after its action removed it.
    swipe.reset();
    G::swipe(*m_root, {50, 50}, {150, 50});
    // Lets any deferred work from the swipe run before the results are checked.
    loop().runUntilIdle();
    EXPECT_EQ(states(), (std::vector<std::string>{"swipe:ended"}));
    EXPECT_FALSE(m_view);
    EXPECT_TRUE(weak.expired());
}

}  // namespace
