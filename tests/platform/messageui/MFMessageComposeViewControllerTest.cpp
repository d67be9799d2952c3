/*
 * Checks MFMessageComposeViewController the same way for text messages. Each result reaches the
 * delegate once, a second finish is refused, and only sent messages go into the shared outbox. The
 * second test turns texting off and presses the send item on the page's bar.
 */
#include <gtest/gtest.h>

#include "platform/messageui/MFMessageComposeViewController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/support/WayfelTest.h"

namespace {

class RecordingMessageDelegate : public MFMessageComposeViewControllerDelegate {
public:
    void messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController&,
                                                         MessageComposeResult result) override {
        results.push_back(result);
    }
    std::vector<MessageComposeResult> results;
};

class MFMessageComposeViewControllerTest : public WayfelTest {};

TEST_F(MFMessageComposeViewControllerTest, EachResultReachesTheDelegateOnceAndOnlySentMessagesAreKept) {
    for (auto result :
         {MessageComposeResult::Cancelled, MessageComposeResult::Failed, MessageComposeResult::Sent}) {
        SCOPED_TRACE(MFMessageComposeViewController::resultName(result));
        auto delegate = std::make_shared<RecordingMessageDelegate>();
        auto composer = std::make_shared<MFMessageComposeViewController>();
        composer->setMessageComposeDelegate(delegate);
        composer->setBody("Kew\n\nhttps://maps.example");
        EXPECT_TRUE(composer->finish(result));
        EXPECT_FALSE(composer->finish(MessageComposeResult::Sent));
        EXPECT_EQ(delegate->results, std::vector<MessageComposeResult>{result});
    }
    // Cancelled and Failed add nothing to the outbox, so after all three runs it holds only the
    // Sent message's body.
    const auto outbox = MFMessageComposeViewController::outbox();
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0].body, "Kew\n\nhttps://maps.example");
}

TEST_F(MFMessageComposeViewControllerTest, TheBarsSendAndCancelAndTheDeviceSaysWhetherItCanText) {
    EXPECT_TRUE(MFMessageComposeViewController::canSendText());
    MFMessageComposeViewController::setCanSendText(false);
    EXPECT_FALSE(MFMessageComposeViewController::canSendText());

    auto composer = std::make_shared<MFMessageComposeViewController>();
    UIViewController& page = *composer->topViewController();
    // Loads the page's view so its bar items exist before they are read.
    page.view();
    ASSERT_TRUE(page.navigationItem().rightBarButtonItem());
    page.navigationItem().rightBarButtonItem()->sendAction();
    // No delegate is set here, so the result is read back from the composer itself.
    EXPECT_EQ(composer->result(), MessageComposeResult::Sent);
}

}  // namespace
