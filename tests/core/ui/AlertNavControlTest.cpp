/*
 * Checks the error and notice banners a view controller shows beneath its bar: their order, how
 * long each stays on the virtual clock, which repeats are dropped, tap dismissal, and how the
 * screen makes room for them. The fixture puts a screen in a window, either directly or inside a
 * UINavigationController. It moves the event loop's virtual clock with `at`. It then inspects the
 * banners as the OrvikNoticeView subviews of the screen's view. expectSamples combines these into
 * timed checkpoints, and each checkpoint checks three things: which banner rests at the expected
 * frame, how many banners exist, and what notificationShown reports.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ui/OrvikNoticeView.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/WayfelTest.h"

namespace {

// Formats with formatDumpNumber so frames compare as text, e.g. origin (0, -38) and size 375 x 38
// give "(0, -38, 375, 38)".
std::string rectText(const CGRect& r) {
    return "(" + formatDumpNumber(r.origin.x) + ", " + formatDumpNumber(r.origin.y) + ", " +
           formatDumpNumber(r.size.width) + ", " + formatDumpNumber(r.size.height) + ")";
}

// A screen that makes room for the banner itself and remembers how.
class AdjustingScreen : public UIViewController, public LXErrorLayoutAdjusting {
public:
    // Records every delta in call order, so one banner shown and then hidden reads {38, -38}.
    void layoutForErrorWithDelta(double delta) override { deltas.push_back(delta); }
    std::vector<double> deltas;
};

// A screen that leaves the room to its view's layout.
class PlainScreen : public UIViewController {
public:
    // Counts layout passes, letting a test see the extra pass a screen without
    // layoutForErrorWithDelta receives.
    void viewDidLayoutSubviews() override { ++layouts; }
    int layouts = 0;
};

// The phone's navigation bar ends at 64 (status bar 20 + bar 44); banners are 38 high.
const CGRect kPhoneRest{{0, 64}, {375, 38}};

// One checkpoint for expectSamples; time is in seconds from m_start.
struct Sample {
    double time;
    const char* resting;  // "" for none
    size_t banners;       // banners among the view's subviews, waiting and leaving ones included
    bool showing;
};

class AlertNavControlTest : public WayfelTest {
protected:
    // The start time is read after the base SetUp so that at() measures from the test's own
    // beginning.
    void SetUp() override {
        WayfelTest::SetUp();
        m_start = loop().now();
    }

    // The gesture environment is reset and the window released before the base teardown runs.
    void TearDown() override {
        UIGestureEnvironment::reset();
        m_window.reset();
        WayfelTest::TearDown();
    }

    // Running the loop until idle lets the window finish showing the root before any banner is
    // presented.
    void showInWindow(std::shared_ptr<UIViewController> root) {
        m_window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        m_window->setRootViewController(std::move(root));
        m_window->makeKeyAndVisible();
        loop().runUntilIdle();
    }

    // Inside a navigation controller the bar ends at 64, which is what kPhoneRest assumes.
    void showInNavigation(const std::shared_ptr<UIViewController>& screen) {
        showInWindow(std::make_shared<UINavigationController>(screen));
    }

    // Seconds since the test began, on the virtual clock.
    void at(double seconds) { loop().advanceTo(m_start + seconds); }

    // Keeps subview order and skips every subview that is not a banner.
    static std::vector<std::shared_ptr<OrvikNoticeView>> notices(UIViewController& screen) {
        std::vector<std::shared_ptr<OrvikNoticeView>> found;
        for (const auto& subview : screen.view()->subviews()) {
            if (auto notice = std::dynamic_pointer_cast<OrvikNoticeView>(subview)) {
                found.push_back(notice);
            }
        }
        return found;
    }

    // The title of the banner lying exactly at `rest`, or "" when none does.
    static std::string restingTitle(UIViewController& screen, const CGRect& rest) {
        for (const auto& notice : notices(screen)) {
            // Exact equality, so a banner that is off screen or out of line with the rest frame
            // never matches.
            if (notice->frame() == rest) {
                return notice->title();
            }
        }
        return "";
    }

    // First banner with that title in subview order, or nullptr.
    static std::shared_ptr<OrvikNoticeView> noticeTitled(UIViewController& screen, const std::string& title) {
        for (const auto& notice : notices(screen)) {
            if (notice->title() == title) {
                return notice;
            }
        }
        return nullptr;
    }

    // Visits each sample time in order and checks what the screen shows then.
    void expectSamples(UIViewController& screen, const std::vector<Sample>& samples,
                       const CGRect& rest = kPhoneRest) {
        // Each sample is checked only after the clock reaches its time, so everything scheduled up
        // to then has fired.
        for (const Sample& sample : samples) {
            // Failures are labelled with the sample time.
            SCOPED_TRACE("t = " + formatDumpNumber(sample.time));
            at(sample.time);
            EXPECT_EQ(restingTitle(screen, rest), sample.resting);
            EXPECT_EQ(notices(screen).size(), sample.banners);
            EXPECT_EQ(notificationShown(screen), sample.showing);
        }
    }

    // Virtual time at SetUp; at() adds seconds to it.
    double m_start = 0;
    // Keeps the window alive for the test; TearDown and the looping tests release it.
    std::shared_ptr<UIWindow> m_window;
};

// Worked schedule: A leaves at 2.7 (0.5 + 2.2). B is then at rest until 5.0 (3.2 + 1.8), and C
// until 7.3 (5.5 + 1.8). A leaving banner stays a subview for the 0.5 s of its slide, so the count
// falls at 3.2, 5.5 and 7.8.
TEST_F(AlertNavControlTest, ThreeErrorsTakeTurnsUnderTheNavigationBarAndDuplicatesAreDropped) {
    auto screen = std::make_shared<AdjustingScreen>();
    showInNavigation(screen);
    // alertOffset is 0 here; the own-bar test below shows 44.
    EXPECT_EQ(noticeHeight(*screen), 38);
    EXPECT_EQ(alertOffset(*screen), 0);

    presentErrorWithTitle(*screen, "A");
    presentErrorWithTitle(*screen, "A");  // the banner on screen
    presentErrorWithTitle(*screen, "B");
    presentErrorWithTitle(*screen, "C");
    presentErrorWithTitle(*screen, "B");  // already waiting
    presentErrorWithTitle(*screen, "C");  // the newest banner
    // Only the first A, the first B and the first C were kept.
    ASSERT_EQ(notices(*screen).size(), 3u);
    // currentNotice is the newest banner, C, not the one on screen.
    EXPECT_EQ(currentNotice(*screen)->title(), "C");
    // The waiting ones sit just above the view, out of sight.
    EXPECT_EQ(rectText(noticeTitled(*screen, "B")->frame()), "(0, -38, 375, 38)");
    // This edition uses translucent elements.
    EXPECT_EQ(noticeTitled(*screen, "B")->alpha(), 0.83);

    // A stays 2.2 s after arriving at 0.5; B and C stay 1.8 s each after their 0.5 s slide.
    expectSamples(*screen, {
                               {0.5, "A", 3, true},
                               {2.65, "A", 3, true},
                               {2.75, "B", 3, true},
                               {3.5, "B", 2, true},
                               {4.95, "B", 2, true},
                               {5.05, "C", 2, true},
                               {6.0, "C", 1, true},
                               {7.25, "C", 1, true},
                               {7.35, "", 1, false},
                               {7.8, "", 0, false},
                           });
    // The delta is applied once when the first banner appears and reversed once when the last
    // leaves; hand-overs between banners change nothing.
    EXPECT_EQ(screen->deltas, (std::vector<double>{38, -38}));
    // With the queue empty, no banner is current.
    EXPECT_EQ(currentNotice(*screen), nullptr);
}

// A banner replaced by a successor slides out to x = 375 at its resting height instead of upward,
// and it stays a subview until the 0.5 s slide ends.
TEST_F(AlertNavControlTest, ReplacedBannerLeavesRightAsTheNextEntersFromTheLeft) {
    auto screen = std::make_shared<AdjustingScreen>();
    showInNavigation(screen);
    presentErrorWithTitle(*screen, "A");
    presentNoticeWithTitle(*screen, "Link copied", OrvikNoticeView::kTypeSuccess);
    auto first = noticeTitled(*screen, "A");
    auto next = noticeTitled(*screen, "Link copied");

    at(2.7);
    EXPECT_TRUE(first->dismissing());
    EXPECT_EQ(rectText(first->frame()), "(375, 64, 375, 38)");
    EXPECT_EQ(rectText(next->frame()), rectText(kPhoneRest));
    EXPECT_EQ(first->superview(), screen->view().get());
    at(3.2);
    EXPECT_EQ(first->superview(), nullptr);
    // A banner stayed on screen throughout, so the room is never given back.
    EXPECT_EQ(screen->deltas, (std::vector<double>{38}));
}

// A at 2.7, B resting from 3.2 to 5.0, the second A from 5.5 to 7.3, and everything gone by 7.8.
TEST_F(AlertNavControlTest, TheSameTextAsTheBannerOnScreenIsQueuedWhenAnotherWaits) {
    auto screen = std::make_shared<AdjustingScreen>();
    showInNavigation(screen);
    presentErrorWithTitle(*screen, "A");
    presentErrorWithTitle(*screen, "B");
    presentErrorWithTitle(*screen, "A");  // compared with B (the newest) and the queue only
    EXPECT_EQ(notices(*screen).size(), 3u);
    expectSamples(*screen,
                  {{1.0, "A", 3, true}, {3.5, "B", 2, true}, {6.0, "A", 1, true}, {7.8, "", 0, false}});
}

// The point (187, 83) lies inside kPhoneRest, which spans y 64 to 102.
TEST_F(AlertNavControlTest, ATapDismissesAtOnceAndTheScheduleLaterDoesNothing) {
    auto screen = std::make_shared<AdjustingScreen>();
    showInNavigation(screen);
    presentErrorWithTitle(*screen, "A");
    auto tapped = noticeTitled(*screen, "A");

    at(1.0);
    UIGestureEnvironment::tap(*m_window, {187, 83});
    EXPECT_TRUE(tapped->dismissing());
    EXPECT_FALSE(notificationShown(*screen));
    // With nothing waiting, a tapped banner slides up out of sight.
    EXPECT_EQ(rectText(tapped->frame()), "(0, -38, 375, 38)");

    at(2.0);
    EXPECT_EQ(tapped->superview(), nullptr);
    presentErrorWithTitle(*screen, "B");
    // A's own dismissal comes due at 2.7 and must leave B alone.
    expectSamples(*screen,
                  {{2.8, "B", 1, true}, {4.65, "B", 1, true}, {4.75, "", 1, false}, {5.25, "", 0, false}});
    // B is a new first banner, so it stays 2.2 s from 2.5 and leaves at 4.7. Each of the two
    // banners gives its own show and hide pair.
    EXPECT_EQ(screen->deltas, (std::vector<double>{38, -38, 38, -38}));
}

TEST_F(AlertNavControlTest, ATapWhileAnotherWaitsBringsTheNextInAtOnce) {
    auto screen = std::make_shared<AdjustingScreen>();
    showInNavigation(screen);
    presentErrorWithTitle(*screen, "A");
    presentErrorWithTitle(*screen, "B");
    at(1.0);
    // Same point as above, inside A's resting frame.
    UIGestureEnvironment::tap(*m_window, {187, 83});
    // B arrives at 1.05 + 0.5 and stays 1.8 s.
    expectSamples(*screen,
                  {{1.1, "B", 2, true}, {3.3, "B", 1, true}, {3.4, "", 1, false}, {3.9, "", 0, false}});
    // B takes over without a gap, so there is only one show and hide pair.
    EXPECT_EQ(screen->deltas, (std::vector<double>{38, -38}));
}

// A waiting banner dismissed before its turn is removed from the view at once, and the line closes
// up: C is resting from 3.2 to 5.0 and removed by 5.5.
TEST_F(AlertNavControlTest, AWaitingBannerDismissedBeforeItsTurnJustLeavesTheLine) {
    auto screen = std::make_shared<AdjustingScreen>();
    showInNavigation(screen);
    presentErrorWithTitle(*screen, "A");
    presentErrorWithTitle(*screen, "B");
    presentErrorWithTitle(*screen, "C");
    dismissWithNotice(*screen, noticeTitled(*screen, "B"));
    EXPECT_EQ(noticeTitled(*screen, "B"), nullptr);
    expectSamples(*screen,
                  {{1.0, "A", 2, true}, {3.5, "C", 1, true}, {5.3, "", 1, false}, {5.6, "", 0, false}});
}

// Every slide's completion schedules the next step, even when the slide took no time.
TEST_F(AlertNavControlTest, WithAnimationsOffEveryBannerStillLeaves) {
    auto screen = std::make_shared<AdjustingScreen>();
    showInNavigation(screen);
    // With no slide time, A rests at once and leaves at 2.2, and B follows at once and leaves at
    // 4.0. The count is already 0 at 4.1 because nothing slides out.
    UIView::setAnimationsEnabled(false);
    presentErrorWithTitle(*screen, "A");
    presentErrorWithTitle(*screen, "B");
    expectSamples(*screen, {{0.1, "A", 2, true}, {2.3, "B", 1, true}, {4.1, "", 0, false}});
    EXPECT_EQ(screen->deltas, (std::vector<double>{38, -38}));
}

TEST_F(AlertNavControlTest, ANoticeArrivingWhileTheLastLeavesSlidesInBesideIt) {
    auto screen = std::make_shared<AdjustingScreen>();
    showInNavigation(screen);
    presentErrorWithTitle(*screen, "A");
    // At 2.9, A's dismissal from 2.7 is still sliding out.
    at(2.9);
    auto leaving = noticeTitled(*screen, "A");
    EXPECT_FALSE(notificationShown(*screen));
    presentErrorWithTitle(*screen, "A");  // "showing" is NO: no duplicate check
    // The new banner is the last subview.
    auto arriving = notices(*screen).back();
    EXPECT_NE(arriving, leaving);
    EXPECT_EQ(rectText(leaving->frame()), "(0, -38, 375, 38)");
    EXPECT_EQ(rectText(arriving->frame()), rectText(kPhoneRest));
    // By 3.2 the old A has finished leaving and only the new one remains.
    at(3.2);
    EXPECT_EQ(notices(*screen), (std::vector<std::shared_ptr<OrvikNoticeView>>{arriving}));
    // The leaving A gives the room back before the new banner takes it again.
    EXPECT_EQ(screen->deltas, (std::vector<double>{38, -38, 38}));
}

// A PlainScreen sits directly in the window, with or without a UINavigationBar of its own at (0,
// 20, 375, 44). The banner rests at 20 + 44 = 64 beneath that bar, or at 20 without it.
TEST_F(AlertNavControlTest, AScreenWithItsOwnBarGetsTheBannerBeneathIt) {
    struct Case {
        bool ownBar;
        const char* rest;
    };
    for (const Case c : {Case{true, "(0, 64, 375, 38)"}, Case{false, "(0, 20, 375, 38)"}}) {
        SCOPED_TRACE(c.ownBar ? "own bar" : "no bar");
        auto screen = std::make_shared<PlainScreen>();
        std::shared_ptr<UINavigationBar> bar;
        showInWindow(screen);
        if (c.ownBar) {
            bar = std::make_shared<UINavigationBar>(CGRect{{0, 20}, {375, 44}});
            screen->view()->addSubview(bar);
        }
        EXPECT_EQ(alertOffset(*screen), c.ownBar ? 44 : 0);
        const int layoutsBefore = screen->layouts;
        presentErrorWithTitle(*screen, "A");
        EXPECT_EQ(rectText(notices(*screen).front()->frame()), c.rest);
        // Without layoutForErrorWithDelta the view is laid out again at once.
        EXPECT_EQ(screen->layouts, layoutsBefore + 1);
        if (bar) {
            // The screen's own bar stays the top subview, above the banner.
            EXPECT_EQ(screen->view()->subviews().back(), bar);
        }
        // Letting the banner's whole schedule run out before the window is dropped keeps it from
        // firing into the next case.
        loop().advance(10);
        m_window.reset();
    }
}

// Pad banners are 44 high, and Unspecified falls back to the phone's 38. Each banner spans the
// screen width at y 64.
TEST_F(AlertNavControlTest, BannerHeightFollowsTheIdiom) {
    struct Case {
        DeviceIdiom idiom;
        double width;
        double height;
    };
    for (const Case c : {Case{DeviceIdiom::Phone, 375, 38}, Case{DeviceIdiom::Pad, 768, 44},
                         Case{DeviceIdiom::Unspecified, 375, 38}}) {
        SCOPED_TRACE(static_cast<int>(c.idiom));
        changeDevice([&](DeviceProfile& device) {
            device.idiom = c.idiom;
            device.screenWidth = c.width;
            // 375-wide screens get a phone height of 667; the Pad case gets 1024.
            device.screenHeight = c.width == 375 ? 667 : 1024;
        });
        auto screen = std::make_shared<AdjustingScreen>();
        showInNavigation(screen);
        EXPECT_EQ(noticeHeight(*screen), c.height);
        presentErrorWithTitle(*screen, "A");
        EXPECT_EQ(rectText(notices(*screen).front()->frame()), rectText({{0, 64}, {c.width, c.height}}));
        EXPECT_EQ(screen->deltas, (std::vector<double>{c.height}));
        loop().advance(10);
        m_window.reset();
    }
}

// The screen is never put in a window, so its banners rest at y 20 under no bar. With A leaving at
// 2.7 and B resting from 3.2 to 5.0, B rests at 4.0 and is removed by 5.5.
TEST_F(AlertNavControlTest, TheScheduleKeepsAScreenThatLeftUntilItsBannersAreGone) {
    auto screen = std::make_shared<AdjustingScreen>();
    screen->view()->setFrame({{0, 0}, {375, 667}});
    presentErrorWithTitle(*screen, "A");
    presentErrorWithTitle(*screen, "B");
    std::weak_ptr<UIViewController> weakScreen = screen;
    std::weak_ptr<OrvikNoticeView> weakNotice = noticeTitled(*screen, "B");
    // The test drops its own reference; only the banner schedule can keep the screen alive after
    // this.
    screen.reset();

    at(4.0);
    ASSERT_FALSE(weakScreen.expired());
    EXPECT_EQ(restingTitle(*weakScreen.lock(), {{0, 20}, {375, 38}}), "B");
    at(6.0);
    EXPECT_TRUE(weakScreen.expired());
    EXPECT_TRUE(weakNotice.expired());
}

// A controller on the stack cannot be held by the schedule, so presenting logs a message and shows
// nothing.
TEST_F(AlertNavControlTest, AControllerNotOwnedThroughSharedPtrGetsNoBanner) {
    PlainScreen screen;
    presentErrorWithTitle(screen, "A");
    EXPECT_TRUE(Log::contains("not owned through a shared_ptr"));
    EXPECT_FALSE(notificationShown(screen));
    EXPECT_EQ(currentNotice(screen), nullptr);
}

}  // namespace
