/*
 * Simulates the compose sheet as a navigation controller whose root page, SheetView, shows the
 * post's text and links. A process-wide Simulation, guarded by one mutex, holds each service's
 * availability and the posts recorded so far. setInitialText and addURL change the sheet's post
 * and redraw the page until the sheet is finished. finish, reached from the bar's Cancel and Post
 * items or called directly, fixes the result, records a done post, runs the completion handler and
 * dismisses a presented sheet.
 */
#include "platform/social/SLComposeViewController.h"

#include <mutex>

#include "platform/log/Log.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIView.h"

namespace {

// Both services start available; resetSimulation returns to this state.
struct Simulation {
    std::mutex mutex;
    bool facebook = true;
    bool twitter = true;
    std::vector<SLPost> posts;
};

Simulation& simulation() {
    static Simulation s;
    return s;
}

bool isKnownService(const std::string& serviceType) {
    return serviceType == SLServiceTypeFacebook || serviceType == SLServiceTypeTwitter;
}

}  // namespace

// The sheet's page: the text and the attached links, as plain labels.
class SLComposeViewController::SheetView : public UIViewController {
public:
    explicit SheetView(SLComposeViewController& sheet) : m_sheet(sheet) {}
    std::string className() const override { return "SLComposeSheetController"; }

    void viewDidLoad() override {
        view()->setBackgroundColor(UIColor::whiteColor());
        // The labels exist only from here on; refresh checks isViewLoaded, so text set before
        // loading waits for the refresh at the end of this method.
        for (auto* label : {&m_text, &m_links}) {
            *label = std::make_shared<UILabel>();
            (*label)->setFont(UIFont::systemFontOfSize(15));
            (*label)->setNumberOfLines(0);
            (*label)->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            view()->addSubview(*label);
        }
        // Any type other than Twitter is titled Facebook; the factory lets only the two known
        // types through.
        setTitle(m_sheet.serviceType() == SLServiceTypeTwitter ? "Twitter" : "Facebook");
        navigationItem().setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
            UIBarButtonSystemItem::Cancel,
            [this](UIBarButtonItem&) { m_sheet.finish(SLComposeViewControllerResult::Cancelled); }));
        navigationItem().setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
            "Post", UIBarButtonItemStyle::Done,
            [this](UIBarButtonItem&) { m_sheet.finish(SLComposeViewControllerResult::Done); }));
        refresh();
    }

    void viewWillLayoutSubviews() override {
        UIViewController::viewWillLayoutSubviews();
        // The links label starts at top + 104, under the text's 8 + 88 and an 8-point gap; with a
        // width of 320 both labels are 290 wide.
        double width = view()->bounds().size.width;
        double top = topLayoutGuide().length;
        m_text->setFrame({{15, top + 8}, {width - 30, 88}});
        m_links->setFrame({{15, top + 104}, {width - 30, 44}});
    }

    void refresh() {
        if (!isViewLoaded()) {
            return;
        }
        m_text->setText(m_sheet.post().initialText);
        std::string links;
        for (const std::string& url : m_sheet.post().urls) {
            // Links are joined one per line, with no trailing newline.
            links += (links.empty() ? "" : "\n") + url;
        }
        m_links->setText(links);
    }

private:
    SLComposeViewController& m_sheet;
    std::shared_ptr<UILabel> m_text, m_links;
};

// SheetView only stores the reference, so it may be handed *this while the sheet is still being
// built.
SLComposeViewController::SLComposeViewController(std::string serviceType)
    : m_sheetView(std::make_shared<SheetView>(*this)) {
    m_post.serviceType = std::move(serviceType);
    pushViewController(m_sheetView, false);
}

SLComposeViewController::~SLComposeViewController() = default;

bool SLComposeViewController::isAvailableForServiceType(const std::string& serviceType) {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    if (serviceType == SLServiceTypeFacebook) {
        return s.facebook;
    }
    if (serviceType == SLServiceTypeTwitter) {
        return s.twitter;
    }
    return false;
}

std::shared_ptr<SLComposeViewController> SLComposeViewController::composeViewControllerForServiceType(
    const std::string& serviceType) {
    if (!isKnownService(serviceType)) {
        return nullptr;
    }
    // new is used because the constructor is private; a sheet is returned whether or not the
    // service is available.
    return std::shared_ptr<SLComposeViewController>(new SLComposeViewController(serviceType));
}

bool SLComposeViewController::setInitialText(const std::string& text) {
    if (isFinished()) {
        return false;
    }
    m_post.initialText = text;
    m_sheetView->refresh();
    return true;
}

bool SLComposeViewController::addURL(const std::string& url) {
    // An empty URL is refused; a URL already added is added again.
    if (isFinished() || url.empty()) {
        return false;
    }
    m_post.urls.push_back(url);
    m_sheetView->refresh();
    return true;
}

bool SLComposeViewController::finish(SLComposeViewControllerResult result) {
    if (m_result) {
        return false;
    }
    // The result is set before the handler runs, so a handler that calls finish again gets false
    // and nothing is recorded twice.
    m_result = result;
    if (result == SLComposeViewControllerResult::Done) {
        Simulation& s = simulation();
        std::lock_guard lock(s.mutex);
        s.posts.push_back(m_post);
    }
    LXLog("{} sheet finished: {}", serviceName(m_post.serviceType), resultName(result));
    // keep holds the sheet alive through the handler and the dismissal; it is empty when no
    // shared_ptr owns the sheet.
    auto keep = weak_from_this().lock();
    if (m_completionHandler) {
        // The handler may drop the last other reference to the sheet; it runs from a copy.
        CompletionHandler handler = m_completionHandler;
        handler(result);
    }
    // A sheet that was never presented only finishes.
    if (presentingViewController()) {
        dismissViewControllerAnimated(true);
    }
    return true;
}

void SLComposeViewController::setServiceAvailable(const std::string& serviceType, bool on) {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    if (serviceType == SLServiceTypeFacebook) {
        s.facebook = on;
    } else if (serviceType == SLServiceTypeTwitter) {
        // Unknown service types are ignored.
        s.twitter = on;
    }
}

std::vector<SLPost> SLComposeViewController::posts() {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    // A copy is returned so the caller reads it without holding the lock.
    return s.posts;
}

void SLComposeViewController::resetSimulation() {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    s.facebook = true;
    s.twitter = true;
    s.posts.clear();
}

const char* SLComposeViewController::resultName(SLComposeViewControllerResult result) {
    return result == SLComposeViewControllerResult::Done ? "done" : "cancelled";
}

std::string SLComposeViewController::serviceName(const std::string& serviceType) {
    if (serviceType == SLServiceTypeFacebook) {
        return "facebook";
    }
    if (serviceType == SLServiceTypeTwitter) {
        return "twitter";
    }
    return serviceType;
}
