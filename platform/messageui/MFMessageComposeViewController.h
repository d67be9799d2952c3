#pragma once
// The system's text-message composer, simulated beside the mail composer.
// Nothing leaves the device: the composer shows the message it was given,
// and when the user finishes it the result goes to its delegate and a sent
// message is recorded in the outbox that tests and the host read.
//
// Whether texts can be sent at all is the simulated device's: tests and the
// host switch it. The composer never dismisses itself; its delegate does.
// The user's side: the Cancel and Send items of its bar, or finish() with any
// result (a failed send has no button here). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UINavigationController.h"

enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

class MFMessageComposeViewController;

class MFMessageComposeViewControllerDelegate {
public:
    virtual ~MFMessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController& controller,
                                                                 MessageComposeResult result) = 0;
};

// A message as the composer would have handed it to the messaging system.
struct MFTextMessage {
    std::vector<std::string> recipients;
    std::string body;
};

class MFMessageComposeViewController : public UINavigationController {
public:
    MFMessageComposeViewController();
    ~MFMessageComposeViewController() override;
    std::string className() const override { return "MFMessageComposeViewController"; }

    static bool canSendText();

    void setRecipients(std::vector<std::string> recipients);
    void setBody(const std::string& body);
    const MFTextMessage& message() const { return m_message; }

    std::shared_ptr<MFMessageComposeViewControllerDelegate> messageComposeDelegate() const {
        return m_messageComposeDelegate.lock();
    }
    void setMessageComposeDelegate(std::weak_ptr<MFMessageComposeViewControllerDelegate> delegate) {
        m_messageComposeDelegate = std::move(delegate);
    }

    // --- The user's side (tests and the host) ---
    // Ends the composition with `result`: records a sent message and tells
    // the delegate. A composer finishes once; false afterwards.
    bool finish(MessageComposeResult result);
    bool isFinished() const { return m_result.has_value(); }
    std::optional<MessageComposeResult> result() const { return m_result; }

    // --- The simulated device ---
    static void setCanSendText(bool on);
    // Every message sent since the last reset, oldest first.
    static std::vector<MFTextMessage> outbox();
    // Messaging available, an empty outbox.
    static void resetSimulation();
    static const char* resultName(MessageComposeResult result);

private:
    class MessageView;

    MFTextMessage m_message;
    std::weak_ptr<MFMessageComposeViewControllerDelegate> m_messageComposeDelegate;
    std::optional<MessageComposeResult> m_result;
    std::shared_ptr<MessageView> m_messageView;
};
