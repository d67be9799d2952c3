#include "platform/messageui/MFMessageComposeViewController.h"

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
    bool canSendText = true;
    std::vector<MFTextMessage> outbox;
};

Simulation& simulation() {
    static Simulation s;
    return s;
}

}  // namespace

// The composer's page: the recipients and the body, as plain labels.
class MFMessageComposeViewController::MessageView : public UIViewController {
public:
    explicit MessageView(MFMessageComposeViewController& composer) : m_composer(composer) {}
    std::string className() const override { return "MFMessageComposeMessageController"; }

    void viewDidLoad() override {
        view()->setBackgroundColor(UIColor::whiteColor());
        for (auto* label : {&m_to, &m_body}) {
            *label = std::make_shared<UILabel>();
            (*label)->setFont(UIFont::systemFontOfSize(15));
            (*label)->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            view()->addSubview(*label);
        }
        m_body->setNumberOfLines(0);
        setTitle("New Message");
        navigationItem().setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
            UIBarButtonSystemItem::Cancel,
            [this](UIBarButtonItem&) { m_composer.finish(MessageComposeResult::Cancelled); }));
        navigationItem().setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
            "Send", UIBarButtonItemStyle::Done,
            [this](UIBarButtonItem&) { m_composer.finish(MessageComposeResult::Sent); }));
        refresh();
    }

    void viewWillLayoutSubviews() override {
        UIViewController::viewWillLayoutSubviews();
        double width = view()->bounds().size.width;
        double top = topLayoutGuide().length;
        m_to->setFrame({{15, top + 8}, {width - 30, 22}});
        m_body->setFrame({{15, top + 46}, {width - 30, view()->bounds().size.height - top - 54}});
    }

    void refresh() {
        if (!isViewLoaded()) {
            return;
        }
        std::string to;
        for (const std::string& recipient : m_composer.message().recipients) {
            to += (to.empty() ? "" : ", ") + recipient;
        }
        m_to->setText("To: " + to);
        m_body->setText(m_composer.message().body);
    }

private:
    MFMessageComposeViewController& m_composer;
    std::shared_ptr<UILabel> m_to, m_body;
};

MFMessageComposeViewController::MFMessageComposeViewController()
    : m_messageView(std::make_shared<MessageView>(*this)) {
    pushViewController(m_messageView, false);
}

MFMessageComposeViewController::~MFMessageComposeViewController() = default;

bool MFMessageComposeViewController::canSendText() {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    return s.canSendText;
}

void MFMessageComposeViewController::setRecipients(std::vector<std::string> recipients) {
    m_message.recipients = std::move(recipients);
    m_messageView->refresh();
}

void MFMessageComposeViewController::setBody(const std::string& body) {
    m_message.body = body;
    m_messageView->refresh();
}

bool MFMessageComposeViewController::finish(MessageComposeResult result) {
    if (m_result) {
        return false;
    }
    m_result = result;
    if (result == MessageComposeResult::Sent) {
        Simulation& s = simulation();
        std::lock_guard lock(s.mutex);
        s.outbox.push_back(m_message);
    }
    LXLog("message composer finished: {}", resultName(result));
    auto keep = weak_from_this().lock();
    if (auto delegate = messageComposeDelegate()) {
        delegate->messageComposeViewControllerDidFinishWithResult(*this, result);
    }
    return true;
}

void MFMessageComposeViewController::setCanSendText(bool on) {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    s.canSendText = on;
}

std::vector<MFTextMessage> MFMessageComposeViewController::outbox() {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    return s.outbox;
}

void MFMessageComposeViewController::resetSimulation() {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    s.canSendText = true;
    s.outbox.clear();
}

const char* MFMessageComposeViewController::resultName(MessageComposeResult result) {
    switch (result) {
        case MessageComposeResult::Cancelled:
            return "cancelled";
        case MessageComposeResult::Sent:
            return "sent";
        case MessageComposeResult::Failed:
            return "failed";
    }
    return "unknown";
}
