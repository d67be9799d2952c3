#include "platform/messageui/MFMailComposeViewController.h"

#include <mutex>

#include "platform/log/Log.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIView.h"

namespace {

struct Simulation {
    std::mutex mutex;
    bool canSendMail = true;
    std::vector<MFMailComposeViewController::Record> outbox;
};

Simulation& simulation() {
    static Simulation s;
    return s;
}

std::string joinedAddresses(const std::vector<std::string>& addresses) {
    std::string out;
    for (const std::string& address : addresses) {
        out += (out.empty() ? "" : ", ") + address;
    }
    return out;
}

}  // namespace

// The composer's page: the header lines and the body, as plain labels.
class MFMailComposeViewController::MessageView : public UIViewController {
public:
    explicit MessageView(MFMailComposeViewController& composer) : m_composer(composer) {}
    std::string className() const override { return "MFMailComposeMessageController"; }

    void viewDidLoad() override {
        view()->setBackgroundColor(UIColor::whiteColor());
        for (auto* label : {&m_to, &m_subject, &m_body}) {
            *label = std::make_shared<UILabel>();
            (*label)->setFont(UIFont::systemFontOfSize(15));
            (*label)->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            view()->addSubview(*label);
        }
        m_body->setNumberOfLines(0);
        navigationItem().setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
            UIBarButtonSystemItem::Cancel,
            [this](UIBarButtonItem&) { m_composer.finish(MFMailComposeResult::Cancelled); }));
        navigationItem().setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
            "Send", UIBarButtonItemStyle::Done,
            [this](UIBarButtonItem&) { m_composer.finish(MFMailComposeResult::Sent); }));
        refresh();
    }

    void viewWillLayoutSubviews() override {
        UIViewController::viewWillLayoutSubviews();
        double width = view()->bounds().size.width;
        double top = topLayoutGuide().length;
        m_to->setFrame({{15, top + 8}, {width - 30, 22}});
        m_subject->setFrame({{15, top + 38}, {width - 30, 22}});
        m_body->setFrame({{15, top + 76}, {width - 30, view()->bounds().size.height - top - 84}});
    }

    void refresh() {
        if (!isViewLoaded()) {
            return;
        }
        const MFMailMessage& message = m_composer.message();
        m_to->setText("To: " + joinedAddresses(message.toRecipients));
        m_subject->setText("Subject: " + message.subject);
        m_body->setText(message.body);
        setTitle(message.subject.empty() ? "New Message" : message.subject);
    }

private:
    MFMailComposeViewController& m_composer;
    std::shared_ptr<UILabel> m_to, m_subject, m_body;
};

MFMailComposeViewController::MFMailComposeViewController()
    : m_messageView(std::make_shared<MessageView>(*this)) {
    pushViewController(m_messageView, false);
}

MFMailComposeViewController::~MFMailComposeViewController() = default;

bool MFMailComposeViewController::canSendMail() {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    return s.canSendMail;
}

void MFMailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
    m_message.toRecipients = std::move(recipients);
    refreshMessageView();
}

void MFMailComposeViewController::setCcRecipients(std::vector<std::string> recipients) {
    m_message.ccRecipients = std::move(recipients);
    refreshMessageView();
}

void MFMailComposeViewController::setSubject(const std::string& subject) {
    m_message.subject = subject;
    refreshMessageView();
}

void MFMailComposeViewController::setMessageBody(const std::string& body, bool isHTML) {
    m_message.body = body;
    m_message.bodyIsHTML = isHTML;
    refreshMessageView();
}

void MFMailComposeViewController::refreshMessageView() {
    m_messageView->refresh();
}

bool MFMailComposeViewController::finish(MFMailComposeResult result) {
    if (m_result) {
        return false;
    }
    m_result = result;
    if (result == MFMailComposeResult::Sent || result == MFMailComposeResult::Saved) {
        Simulation& s = simulation();
        std::lock_guard lock(s.mutex);
        s.outbox.push_back({result, m_message});
    }
    LXLog("mail composer finished: {}", resultName(result));
    std::optional<NSError> error;
    if (result == MFMailComposeResult::Failed) {
        error = NSError{"MFMailComposeErrorDomain", 1, "The message could not be sent.", ""};
    }
    auto keep = weak_from_this().lock();
    if (auto delegate = mailComposeDelegate()) {
        delegate->mailComposeControllerDidFinishWithResult(*this, result, error);
    }
    return true;
}

void MFMailComposeViewController::setCanSendMail(bool on) {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    s.canSendMail = on;
}

std::vector<MFMailComposeViewController::Record> MFMailComposeViewController::outbox() {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    return s.outbox;
}

void MFMailComposeViewController::resetSimulation() {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    s.canSendMail = true;
    s.outbox.clear();
}

const char* MFMailComposeViewController::resultName(MFMailComposeResult result) {
    switch (result) {
        case MFMailComposeResult::Cancelled:
            return "cancelled";
        case MFMailComposeResult::Saved:
            return "saved";
        case MFMailComposeResult::Sent:
            return "sent";
        case MFMailComposeResult::Failed:
            return "failed";
    }
    return "unknown";
}
