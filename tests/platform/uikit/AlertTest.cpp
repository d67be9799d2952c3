/*
 * Exercises the alert layer: UIAlertView with a delegate that records each callback,
 * UIAlertController with actions and handlers, and AlertCenter. AlertCenter is a global registry
 * through which tests query alerts and press their buttons. Its visible alerts and history persist
 * across tests, so the fixture resets it around every test. Presentation, didDismiss callbacks and
 * controller handlers are observed only after loop().runUntilIdle() or loop().advance().
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/WayfelTest.h"

namespace {

using Calls = std::vector<std::string>;

// Logs each callback as its name, then the button index when there is one, then " (hidden)" when
// the alert reports that it is not visible. A test can therefore check order and visibility in one
// comparison.
class RecordingAlertDelegate : public UIAlertViewDelegate {
public:
    Calls calls;
    void alertViewClickedButtonAtIndex(UIAlertView& alert, int index) override {
        note("clicked", alert, index);
    }
    void willPresentAlertView(UIAlertView& alert) override { note("willPresent", alert, -1); }
    void didPresentAlertView(UIAlertView& alert) override { note("didPresent", alert, -1); }
    void willDismissWithButtonIndex(UIAlertView& alert, int index) override {
        note("willDismiss", alert, index);
    }
    void didDismissWithButtonIndex(UIAlertView& alert, int index) override {
        note("didDismiss", alert, index);
    }

private:
    void note(const std::string& what, UIAlertView& alert, int index) {
        // Callbacks without a button index pass -1, which leaves the index out of the entry.
        calls.push_back(what + (index >= 0 ? " " + std::to_string(index) : "") +
                        (alert.isVisible() ? "" : " (hidden)"));
    }
};

class AlertTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        AlertCenter::reset();
    }
    // Mirrors SetUp so that no alert, presenting controller or history entry carries into the next
    // test.
    void TearDown() override {
        m_window.reset();
        m_root.reset();
        AlertCenter::reset();
        WayfelTest::TearDown();
    }

    // A key window whose root controller can present.
    void showWindow() {
        m_window = std::make_shared<UIWindow>();
        m_root = std::make_shared<UIViewController>();
        m_window->setRootViewController(m_root);
        m_window->makeKeyAndVisible();
        // Running the loop lets any work queued by makeKeyAndVisible finish before a test presents
        // anything.
        loop().runUntilIdle();
    }

    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<UIViewController> m_root;
};

TEST_F(AlertTest, AnAlertViewTellsItsDelegateInUIKitsOrderAndKeepsItselfAliveWhileShown) {
    auto delegate = std::make_shared<RecordingAlertDelegate>();
    std::weak_ptr<UIAlertView> weak;
    {
        // The alert is created in an inner scope, so once the scope closes its only owner is
        // whatever show() registered. The weak pointer later shows that the alert is freed once
        // didDismiss has run.
        auto alert = std::make_shared<UIAlertView>(
            "Rate Wayfel", "If you enjoy using Wayfel...", delegate, "No, Thanks",
            std::vector<std::string>{"Rate Wayfel", "Remind me later"});
        alert->setTag(12);
        // The cancel button takes index 0 and the other buttons follow in order. That puts "Remind
        // me later" at index 2, and index 3 is past the end, so it returns an empty title.
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(2), "Remind me later");
        EXPECT_EQ(alert->buttonTitleAtIndex(3), "");
        alert->show();
        weak = alert;
    }
    loop().runUntilIdle();
    // willPresent arrives before the alert is visible and didPresent after it. std::exchange also
    // empties the log for the next check.
    EXPECT_EQ(std::exchange(delegate->calls, {}), (Calls{"willPresent (hidden)", "didPresent"}));
    auto front = AlertCenter::frontmost();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->toJSON(), nlohmann::json::parse(R"({"kind": "alertView", "title": "Rate Wayfel",
        "message": "If you enjoy using Wayfel...", "buttons": ["No, Thanks", "Rate Wayfel", "Remind me later"],
        "tag": 12})"));

    // press needs a full button title, so a partial one clicks nothing.
    EXPECT_FALSE(AlertCenter::press("Later"));
    EXPECT_TRUE(AlertCenter::press("Remind me later"));
    // clicked and willDismiss arrive synchronously inside press, and the alert has already left
    // visibleAlerts. didDismiss waits for the loop.
    EXPECT_EQ(std::exchange(delegate->calls, {}), (Calls{"clicked 2", "willDismiss 2"}));
    EXPECT_TRUE(AlertCenter::visibleAlerts().empty());
    loop().runUntilIdle();
    EXPECT_EQ(delegate->calls, (Calls{"didDismiss 2 (hidden)"}));
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(AlertCenter::history().size(), 1u);
}

TEST_F(AlertTest, TheNewestAlertIsInFrontAndDismissingInCodeClicksNothing) {
    auto delegate = std::make_shared<RecordingAlertDelegate>();
    auto first =
        std::make_shared<UIAlertView>("", "EXPLANATION_NOTICE_NOTIFICATIONS", delegate, "GENERIC_OK");
    auto gone = std::make_shared<RecordingAlertDelegate>();
    auto second = std::make_shared<UIAlertView>("GENERIC_HELP", "", gone, "GENERIC_DONE");
    first->show();
    second->show();
    gone.reset();  // the delegate is not kept alive by the alert

    EXPECT_EQ(AlertCenter::frontmost()->title, "GENERIC_HELP");
    // Pressing by index acts on the frontmost alert, which is the one shown second, even though
    // its delegate is already gone.
    EXPECT_TRUE(AlertCenter::press(size_t{0}));
    EXPECT_EQ(AlertCenter::frontmost()->title, "");
    delegate->calls.clear();
    // Dismissing in code skips the clicked callback. Without animation, both dismissal callbacks
    // arrive at once.
    first->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(delegate->calls, (Calls{"willDismiss 0", "didDismiss 0 (hidden)"}));
    EXPECT_FALSE(AlertCenter::frontmost());
    EXPECT_FALSE(first->pressButton(0)) << "no longer shown";
}

TEST_F(AlertTest, AnAlertControllerRunsItsHandlerAfterTheDismissal) {
    showWindow();
    Calls log;
    auto alert = UIAlertController::alertControllerWithTitle("", "ERROR_NOTICE_TEXT_NOTIFICATIONS_DISABLED",
                                                             UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle("GENERIC_OK", UIAlertActionStyle::Cancel));
    alert->addAction(UIAlertAction::actionWithTitle(
        "GENERIC_SETTINGS", UIAlertActionStyle::Default, [&](UIAlertAction& action) {
            log.push_back(action.title() +
                          (m_root->presentedViewController() ? " while presented" : " after dismissal"));
        }));
    alert->addAction(UIAlertAction::actionWithTitle("Another cancel", UIAlertActionStyle::Cancel));
    // The second Cancel-style action is not added, which leaves only OK and Settings.
    EXPECT_EQ(alert->actions().size(), 2u) << "one cancel action only";

    m_root->presentViewController(alert, true);
    loop().advance(1);
    auto front = AlertCenter::frontmost();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->kind, AlertInfo::Kind::Alert);
    EXPECT_EQ(front->buttons, (std::vector<std::string>{"GENERIC_OK", "GENERIC_SETTINGS"}));

    // A disabled action cannot be pressed, and re-enabling it makes the same press succeed.
    alert->actions()[1]->setEnabled(false);
    EXPECT_FALSE(AlertCenter::press("GENERIC_SETTINGS"));
    alert->actions()[1]->setEnabled(true);
    EXPECT_TRUE(AlertCenter::press("GENERIC_SETTINGS"));
    EXPECT_TRUE(log.empty()) << "the handler waits for the dismissal";
    EXPECT_TRUE(AlertCenter::visibleAlerts().empty());
    // Once a press has started the dismissal, the other button no longer responds.
    EXPECT_FALSE(AlertCenter::press("GENERIC_OK")) << "on its way out";
    loop().advance(1);
    EXPECT_EQ(log, (Calls{"GENERIC_SETTINGS after dismissal"}));
    EXPECT_EQ(AlertCenter::history().size(), 1u);
}

TEST_F(AlertTest, AnActionSheetOnAPadNeedsAnAnchor) {
    // On a pad profile, an action sheet without a popover anchor refuses to present. It logs the
    // message checked below and records nothing in history.
    changeDevice([](DeviceProfile& d) {
        d.idiom = DeviceIdiom::Pad;
        d.screenWidth = 768;
        d.screenHeight = 1024;
    });
    showWindow();
    auto sheet = UIAlertController::alertControllerWithTitle("", "", UIAlertControllerStyle::ActionSheet);
    sheet->addAction(UIAlertAction::actionWithTitle("GENERIC_DIAL", UIAlertActionStyle::Default));
    m_root->presentViewController(sheet, true);
    loop().advance(1);
    EXPECT_TRUE(Log::contains("of style UIAlertControllerStyleActionSheet"));
    EXPECT_FALSE(m_root->presentedViewController());
    EXPECT_TRUE(AlertCenter::history().empty());

    auto anchored = UIAlertController::alertControllerWithTitle("", "", UIAlertControllerStyle::ActionSheet);
    anchored->addAction(UIAlertAction::actionWithTitle("GENERIC_DIAL", UIAlertActionStyle::Default));
    // A source view and a source rect anchor the popover, which lets the same kind of sheet
    // present.
    anchored->popoverPresentationController()->setSourceView(m_root->view().get());
    anchored->popoverPresentationController()->setSourceRect({{10, 10}, {44, 44}});
    m_root->presentViewController(anchored, true);
    loop().advance(1);
    ASSERT_TRUE(AlertCenter::frontmost());
    EXPECT_EQ(AlertCenter::frontmost()->kind, AlertInfo::Kind::ActionSheet);
}

}  // namespace
