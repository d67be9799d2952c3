/*
 * Checks that MFMailComposeViewController reports its result to its delegate exactly once and
 * keeps a copy of sent and saved mail in a shared outbox. RecordingMailDelegate logs each result
 * and whether an error came with it. The first test walks all four results, building a new
 * composer for each case and checking that the outbox grows only for Sent and Saved. The second
 * test switches mail sending off and presses the navigation bar's buttons.
 */
#include <gtest/gtest.h>

#include "platform/messageui/MFMailComposeViewController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/support/WayfelTest.h"

namespace {

class RecordingMailDelegate : public MFMailComposeViewControllerDelegate {
public:
    void mailComposeControllerDidFinishWithResult(MFMailComposeViewController&, MFMailComposeResult result,
                                                  const std::optional<NSError>& error) override {
        results.push_back(result);
        errors.push_back(error.has_value());
    }
    std::vector<MFMailComposeResult> results;
    std::vector<bool> errors;
};

class MFMailComposeViewControllerTest : public WayfelTest {};

TEST_F(MFMailComposeViewControllerTest, EachResultReachesTheDelegateOnceAndOnlySentAndSavedMailIsKept) {
    const struct {
        MFMailComposeResult result;
        bool kept;
        bool error;
    } cases[] = {
        {MFMailComposeResult::Sent, true, false},
        {MFMailComposeResult::Saved, true, false},
        {MFMailComposeResult::Cancelled, false, false},
        {MFMailComposeResult::Failed, false, true},
    };
    // The outbox is shared across composers, so its expected size is a running count. After Sent,
    // Saved, Cancelled and Failed it holds 1, 2, 2 and 2 entries.
    size_t kept = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(MFMailComposeViewController::resultName(c.result));
        auto delegate = std::make_shared<RecordingMailDelegate>();
        auto composer = std::make_shared<MFMailComposeViewController>();
        composer->setMailComposeDelegate(delegate);
        composer->setToRecipients({"support@example.invalid"});
        composer->setSubject("Wayfel Support (build 1)");
        composer->setMessageBody("Hello", false);
        EXPECT_TRUE(composer->finish(c.result));
        EXPECT_FALSE(composer->finish(MFMailComposeResult::Sent)) << "a composer finishes once";
        // The refused second finish reached the delegate not at all, so only the first result is
        // recorded.
        EXPECT_EQ(delegate->results, std::vector<MFMailComposeResult>{c.result});
        EXPECT_EQ(delegate->errors, std::vector<bool>{c.error});
        kept += c.kept ? 1 : 0;
        auto outbox = MFMailComposeViewController::outbox();
        ASSERT_EQ(outbox.size(), kept);
        if (c.kept) {
            // The newest outbox entry carries this case's result and the recipients, subject and
            // body set above.
            EXPECT_EQ(outbox.back().result, c.result);
            EXPECT_EQ(outbox.back().message.toRecipients,
                      std::vector<std::string>{"support@example.invalid"});
            EXPECT_EQ(outbox.back().message.subject, "Wayfel Support (build 1)");
            EXPECT_EQ(outbox.back().message.body, "Hello");
        }
    }
}

TEST_F(MFMailComposeViewControllerTest, TheBarsButtonsCancelAndSendAndTheDeviceSaysWhetherMailWorks) {
    EXPECT_TRUE(MFMailComposeViewController::canSendMail());
    MFMailComposeViewController::setCanSendMail(false);
    EXPECT_FALSE(MFMailComposeViewController::canSendMail());

    for (bool send : {false, true}) {
        auto delegate = std::make_shared<RecordingMailDelegate>();
        auto composer = std::make_shared<MFMailComposeViewController>();
        composer->setMailComposeDelegate(delegate);
        UINavigationItem& item = composer->topViewController()->navigationItem();
        // The items are read only after view() has loaded the page.
        composer->topViewController()->view();  // the page and its items load with its view
        // The right item sends and the left one cancels, as the delegate's recorded result shows.
        auto button = send ? item.rightBarButtonItem() : item.leftBarButtonItem();
        ASSERT_TRUE(button);
        button->sendAction();
        EXPECT_EQ(delegate->results, std::vector<MFMailComposeResult>{send ? MFMailComposeResult::Sent
                                                                           : MFMailComposeResult::Cancelled});
    }
}

}  // namespace
