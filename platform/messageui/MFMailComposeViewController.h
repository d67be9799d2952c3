#pragma once
// The system's mail composer, simulated. Nothing ever leaves the device: the
// composer shows the message it was given (recipients, subject, body), and
// when the user finishes it the result goes to its delegate and a sent or
// saved message is recorded in the outbox that tests and the host read.
//
// Whether mail can be sent at all (an account is set up) is the simulated
// device's: tests and the host switch it. The composer never dismisses
// itself; its delegate does. The user's side: the Cancel and Send items of
// its bar, or finish() with any result (saving a draft and a failed send
// have no buttons here). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/NSURLRequest.h"
#include "platform/uikit/UINavigationController.h"

enum class MFMailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

class MFMailComposeViewController;

class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    virtual void mailComposeControllerDidFinishWithResult(MFMailComposeViewController& controller,
                                                          MFMailComposeResult result,
                                                          const std::optional<NSError>& error) = 0;
};

// A message as the composer would have handed it to the mail system.
struct MFMailMessage {
    std::vector<std::string> toRecipients;
    std::vector<std::string> ccRecipients;
    std::string subject;
    std::string body;
    bool bodyIsHTML = false;
};

class MFMailComposeViewController : public UINavigationController {
public:
    MFMailComposeViewController();
    ~MFMailComposeViewController() override;
    std::string className() const override { return "MFMailComposeViewController"; }

    static bool canSendMail();

    void setToRecipients(std::vector<std::string> recipients);
    void setCcRecipients(std::vector<std::string> recipients);
    void setSubject(const std::string& subject);
    void setMessageBody(const std::string& body, bool isHTML);
    const MFMailMessage& message() const { return m_message; }

    std::shared_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate() const {
        return m_mailComposeDelegate.lock();
    }
    void setMailComposeDelegate(std::weak_ptr<MFMailComposeViewControllerDelegate> delegate) {
        m_mailComposeDelegate = std::move(delegate);
    }

    // --- The user's side (tests and the host) ---
    // Ends the composition with `result`: records a sent or saved message and
    // tells the delegate. A composer finishes once; false afterwards.
    bool finish(MFMailComposeResult result);
    bool isFinished() const { return m_result.has_value(); }
    std::optional<MFMailComposeResult> result() const { return m_result; }

    // --- The simulated device ---
    struct Record {
        MFMailComposeResult result;
        MFMailMessage message;
    };
    static void setCanSendMail(bool on);
    // Every message sent or saved since the last reset, oldest first.
    static std::vector<Record> outbox();
    // Mail accounts set up, an empty outbox.
    static void resetSimulation();
    static const char* resultName(MFMailComposeResult result);

private:
    class MessageView;
    void refreshMessageView();

    MFMailMessage m_message;
    std::weak_ptr<MFMailComposeViewControllerDelegate> m_mailComposeDelegate;
    std::optional<MFMailComposeResult> m_result;
    std::shared_ptr<MessageView> m_messageView;
};
