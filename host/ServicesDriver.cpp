#include "host/ServicesDriver.h"

#include <charconv>
#include <cmath>

#include "core/companion/Ratewick.h"
#include "core/managers/LXContactsManager.h"
#include "core/ui/LXAppServices.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/LXWebViewController.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIViewController_additions.h"
#include "core/web/LXHotelAPI.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "host/ScenarioRunner.h"
#include "host/standins/StandInServer.h"
#include "platform/addressbook/ABAddressBook.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/intl/ISO8601.h"
#include "platform/json/JSONText.h"
#include "platform/messageui/MFMailComposeViewController.h"
#include "platform/messageui/MFMessageComposeViewController.h"
#include "platform/net/CurlTransport.h"
#include "platform/net/HeldLoads.h"
#include "platform/net/HostMap.h"
#include "platform/social/SLComposeViewController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIWindow.h"

namespace {

// The frontmost controller of type T: along the chain of presented
// controllers from the window's root, looking into navigation stacks top down.
template <class T>
T* frontmost() {
    // With no key window, for example before launch, there is no root controller and the result is
    // null.
    UIWindow* window = UIWindow::keyWindow();
    UIViewController* controller = window ? window->rootViewController() : nullptr;
    T* found = nullptr;
    // Each presented controller that matches replaces an earlier match, so the deepest presented
    // match wins.
    while (controller) {
        if (auto* match = dynamic_cast<T*>(controller)) {
            found = match;
        }
        if (auto* navigation = dynamic_cast<UINavigationController*>(controller)) {
            const auto& stack = navigation->viewControllers();
            // The stack is walked from its top, so the topmost pushed match is taken; it also
            // overrides a match on the navigation controller itself.
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                if (auto* match = dynamic_cast<T*>(it->get())) {
                    found = match;
                    break;
                }
            }
        }
        controller = controller->presentedViewController();
    }
    return found;
}

// Commands call this before touching the app's shared managers; it sets *error and returns false
// until the app is launched.
bool requireLaunched(const std::string& command, std::string* error) {
    if (!UIApplication::sharedApplication().isLaunched()) {
        *error = command + ": the app is not running (launch first)";
        return false;
    }
    return true;
}

// The words "dump contacts" shows for the access status; "?" is returned only for a value outside
// the four enumerators.
const char* statusName(ABAuthorizationStatus status) {
    switch (status) {
        case ABAuthorizationStatus::NotDetermined:
            return "not determined";
        case ABAuthorizationStatus::Restricted:
            return "restricted";
        case ABAuthorizationStatus::Denied:
            return "denied";
        case ABAuthorizationStatus::Authorized:
            return "authorized";
    }
    return "?";
}

// These use the same words contacts-access accepts, so a dump shows the answer exactly as it was
// set.
const char* answerName(ABAddressBook::AccessAnswer answer) {
    switch (answer) {
        case ABAddressBook::AccessAnswer::Granted:
            return "granted";
        case ABAddressBook::AccessAnswer::Denied:
            return "denied";
        case ABAddressBook::AccessAnswer::Error:
            return "error";
        case ABAddressBook::AccessAnswer::NoAnswer:
            return "none";
    }
    return "?";
}

// nullopt becomes JSON null rather than a missing key, so readers always find the key.
nlohmann::json optionalText(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// The same shape serves the shown mail composer and each outbox record in "dump composer".
nlohmann::json messageJSON(const MFMailMessage& message) {
    return {{"to", message.toRecipients},
            {"cc", message.ccRecipients},
            {"subject", message.subject},
            {"body", message.body},
            {"html", message.bodyIsHTML}};
}

nlohmann::json contactJSON(const LXContact& contact) {
    return {{"fullName", contact.formattedFullName()}, {"address", optionalText(contact.formattedAddress())}};
}

}  // namespace

// Fixed names must match exactly. "ask" is taken only when the rest is "hotel" or starts with
// "hotel ", so "ask hotels" is not; rfind(…, 0) == 0 is a prefix test.
bool ServicesDriver::handles(const std::string& command, const std::string& rest) {
    static const char* const kCommands[] = {"contacts", "contacts-access", "match-contacts", "mail-accounts",
                                            "composer", "web-link",        "open-webviewer", "standin",
                                            "social",   "messages",        "compose-result"};
    for (const char* known : kCommands) {
        if (command == known) {
            return true;
        }
    }
    return command == "ask" && (rest == "hotel" || rest.rfind("hotel ", 0) == 0);
}

// Anything not named below falls through to the hotel question, so this relies on handles() having
// accepted the command.
bool ServicesDriver::execute(const std::string& command, const std::string& rest, std::ostream& out,
                             std::string* error) {
    if (command == "contacts") {
        return contacts(rest, error);
    }
    if (command == "contacts-access") {
        return contactsAccess(rest, error);
    }
    if (command == "match-contacts") {
        if (!requireLaunched(command, error)) {
            return false;
        }
        nlohmann::json matches = nlohmann::json::array();
        // Each contact the manager matches for the input goes into one JSON array printed on a
        // single line.
        for (const auto& contact : LXContactsManager::sharedManager().contactsMatchingInput(rest, 2)) {
            matches.push_back(contactJSON(*contact));
        }
        out << "contacts: " << matches.dump() << "\n";
        return true;
    }
    if (command == "mail-accounts") {
        // Only exactly "on" or "off" is accepted, so "ON" or "on " gives the usage message.
        if (rest != "on" && rest != "off") {
            *error = "usage: mail-accounts on|off";
            return false;
        }
        MFMailComposeViewController::setCanSendMail(rest == "on");
        return true;
    }
    if (command == "composer") {
        return composer(rest, error);
    }
    if (command == "social") {
        // Splits at the first space: "facebook on" gives service facebook and state on. "facebook"
        // alone gives an empty state and the usage message, and a double space leaves " on", which
        // is also rejected.
        const size_t space = rest.find(' ');
        const std::string service = rest.substr(0, space);
        const std::string state = space == std::string::npos ? "" : rest.substr(space + 1);
        if ((service != "facebook" && service != "twitter") || (state != "on" && state != "off")) {
            *error = "usage: social facebook|twitter on|off";
            return false;
        }
        SLComposeViewController::setServiceAvailable(
            service == "facebook" ? SLServiceTypeFacebook : SLServiceTypeTwitter, state == "on");
        return true;
    }
    if (command == "messages") {
        if (rest != "on" && rest != "off") {
            *error = "usage: messages on|off";
            return false;
        }
        MFMessageComposeViewController::setCanSendText(rest == "on");
        return true;
    }
    if (command == "compose-result") {
        return composeResult(rest, error);
    }
    if (command == "web-link") {
        return webLink(rest, error);
    }
    if (command == "open-webviewer") {
        return openWebViewer(rest, error);
    }
    if (command == "standin") {
        return standIn(rest, error);
    }
    // Strips the 6 characters of "hotel ": "hotel P N 1,2" becomes "P N 1,2". A bare "hotel" (5
    // characters) becomes "", which askHotel rejects with its usage.
    return askHotel(rest.substr(std::min<size_t>(rest.size(), 6)), out, error);
}

bool ServicesDriver::contacts(const std::string& rest, std::string* error) {
    if (rest.empty()) {
        *error = "usage: contacts FILE (a JSON address book)";
        return false;
    }
    // A relative path that does not exist from the working directory is tried under the bundle's
    // resource path. Otherwise it is kept as given, so the error names what was typed.
    std::filesystem::path file = rest;
    if (file.is_relative() && !std::filesystem::exists(file) &&
        std::filesystem::exists(NSBundle::mainBundle().resourcePath() / file)) {
        file = NSBundle::mainBundle().resourcePath() / file;
    }
    std::string why;
    // The loader's reason is appended after the path as typed.
    if (!ABAddressBook::loadPeopleFromFile(file, &why)) {
        *error = "contacts " + rest + ": " + why;
        return false;
    }
    return true;
}

bool ServicesDriver::contactsAccess(const std::string& rest, std::string* error) {
    // Names mirror answerName(), so contacts-access and "dump contacts" use the same words.
    static const std::pair<const char*, ABAddressBook::AccessAnswer> kAnswers[] = {
        {"granted", ABAddressBook::AccessAnswer::Granted},
        {"denied", ABAddressBook::AccessAnswer::Denied},
        {"error", ABAddressBook::AccessAnswer::Error},
        {"none", ABAddressBook::AccessAnswer::NoAnswer},
    };
    for (const auto& [name, answer] : kAnswers) {
        if (rest == name) {
            ABAddressBook::setAccessAnswer(answer);
            return true;
        }
    }
    *error = "usage: contacts-access granted|denied|error|none";
    return false;
}

bool ServicesDriver::composer(const std::string& rest, std::string* error) {
    // "saved" is accepted here but not by compose-result.
    static const std::pair<const char*, MFMailComposeResult> kResults[] = {
        {"sent", MFMailComposeResult::Sent},
        {"saved", MFMailComposeResult::Saved},
        {"cancelled", MFMailComposeResult::Cancelled},
        {"failed", MFMailComposeResult::Failed},
    };
    for (const auto& [name, result] : kResults) {
        if (rest != name) {
            continue;
        }
        auto* composer = frontmost<MFMailComposeViewController>();
        // A composer that is finished but still on screen counts as none, so one composer cannot
        // be finished twice.
        if (!composer || composer->isFinished()) {
            *error = "composer: no mail composer is showing";
            return false;
        }
        composer->finish(result);
        // Runs the loop so the app's reaction to the result happens before the command returns.
        RunLoop::main().runUntilIdle();
        return true;
    }
    *error = "usage: composer sent|saved|cancelled|failed";
    return false;
}

bool ServicesDriver::composeResult(const std::string& rest, std::string* error) {
    if (rest != "sent" && rest != "cancelled" && rest != "failed") {
        *error = "usage: compose-result sent|cancelled|failed";
        return false;
    }
    // The order is mail composer, then message composer, then share sheet. The first unfinished
    // one found gets the result, even if another is also showing.
    if (auto* mail = frontmost<MFMailComposeViewController>(); mail && !mail->isFinished()) {
        mail->finish(rest == "sent"        ? MFMailComposeResult::Sent
                     : rest == "cancelled" ? MFMailComposeResult::Cancelled
                                           : MFMailComposeResult::Failed);
    } else if (auto* message = frontmost<MFMessageComposeViewController>();
               message && !message->isFinished()) {
        message->finish(rest == "sent"        ? MessageComposeResult::Sent
                        : rest == "cancelled" ? MessageComposeResult::Cancelled
                                              : MessageComposeResult::Failed);
    } else if (auto* sheet = frontmost<SLComposeViewController>(); sheet && !sheet->isFinished()) {
        // A share sheet ends only as Done or Cancelled; "sent" maps to Done.
        if (rest == "failed") {
            *error = "compose-result: a social sheet is only posted (sent) or cancelled";
            return false;
        }
        sheet->finish(rest == "sent" ? SLComposeViewControllerResult::Done
                                     : SLComposeViewControllerResult::Cancelled);
    } else {
        *error = "compose-result: no composer or share sheet is showing";
        return false;
    }
    RunLoop::main().runUntilIdle();
    return true;
}

bool ServicesDriver::webLink(const std::string& rest, std::string* error) {
    if (rest.empty()) {
        *error = "usage: web-link URL";
        return false;
    }
    // The link goes through the web view as a tap, so the viewer's own link handling decides what
    // happens.
    auto* viewer = frontmost<LXWebViewController>();
    if (!viewer) {
        *error = "web-link: the in-app web viewer is not showing";
        return false;
    }
    viewer->webView()->simulateLinkTap(rest);
    RunLoop::main().runUntilIdle();
    return true;
}

bool ServicesDriver::openWebViewer(const std::string& rest, std::string* error) {
    if (rest.empty()) {
        *error = "usage: open-webviewer URL";
        return false;
    }
    std::shared_ptr<LXAppServices> app = LXAppServices::shared();
    // A missing LXAppServices yields a null navigation controller, which is reported below like a
    // missing screen.
    std::shared_ptr<UINavigationController> navigation = app ? app->navigationController() : nullptr;
    // requireLaunched fills *error first; the generic message is used only when it did not,
    // meaning the app is launched but has no navigation controller. This assumes *error arrives
    // empty.
    if (!requireLaunched("open-webviewer", error) || !navigation) {
        if (error->empty()) {
            *error = "open-webviewer: the app has no screen to show it on";
        }
        return false;
    }
    // As the app's screens show it: wrapped, translucent, full screen over whatever is presented.
    auto viewer = std::make_shared<LXWebViewController>(NSURLRequest::requestWithURL(rest));
    auto wrapper = std::make_shared<LXModalNavigationController>(viewer);
    configureColourSchemeWithTranslucency(wrapper->navigationBar(), true);
    presentViewController(*navigation, wrapper, true, true, nullptr);
    RunLoop::main().runUntilIdle();
    return true;
}

bool ServicesDriver::askHotel(const std::string& rest, std::ostream& out, std::string* error) {
    const char* usage = "usage: ask hotel PLACE_ID NAME LAT,LNG [phone=TEXT] [website=TEXT] [address=TEXT]";
    // words() reports a parse problem through *error, so a non-empty error afterwards means
    // failure; this also assumes *error arrives empty.
    std::vector<std::string> args = ScenarioRunner::words(rest, 16, error);
    if (!error->empty()) {
        return false;
    }
    // At least PLACE_ID, NAME and LAT,LNG are needed. Only the comma is checked here;
    // coordinateValue parses the pair.
    if (args.size() < 3 || args[2].find(',') == std::string::npos) {
        *error = usage;
        return false;
    }
    // Arguments are checked before launch, so bad usage is reported even when the app is not
    // running.
    if (!requireLaunched("ask hotel", error)) {
        return false;
    }
    std::optional<std::string> phone, website, address;
    for (size_t i = 3; i < args.size(); ++i) {
        const std::string& arg = args[i];
        size_t equals = arg.find('=');
        std::string key = arg.substr(0, equals);
        // Splits at the first '=': "phone=a=b" gives "a=b", and a bare "phone" sets an empty phone
        // rather than leaving it absent.
        std::string value = equals == std::string::npos ? "" : arg.substr(equals + 1);
        if (key == "phone") {
            phone = value;
        } else if (key == "website") {
            website = value;
        } else if (key == "address") {
            address = value;
        } else {
            *error = usage;
            return false;
        }
    }
    std::optional<std::string> name = args[1];
    // The reply callback writes to out by reference; the run below lets a reply that arrives on
    // the run loop print during this call.
    LXHotelAPI::sharedAPI().matchHotelWithGooglePlaceID(
        args[0], name, coordinateValue(args[2]), phone, website, address,
        [&out](bool success, const std::optional<std::vector<LXHotelAffiliateMetadata>>& offers) {
            nlohmann::json doc = {{"success", success}};
            // With no offers the "offers" key is left out; with an empty list it is [].
            if (offers) {
                nlohmann::json list = nlohmann::json::array();
                for (const auto& offer : *offers) {
                    list.push_back({{"provider", optionalText(offer.hotelProviderName)},
                                    {"logo", optionalText(offer.hotelProviderImageURL)},
                                    {"link", optionalText(offer.affiliateURL)}});
                }
                doc["offers"] = list;
            }
            out << "answer hotel: " << jsonText(doc) << "\n";
        });
    RunLoop::main().runUntilIdle();
    return true;
}

ServicesDriver::~ServicesDriver() {
    // Only hang() installs a hold, and it fills m_hungPaths. Passing null drops the predicate so
    // requests are no longer held once the driver is gone.
    if (!m_hungPaths.empty()) {
        HeldLoads::hold(nullptr);
    }
}

// The hold is the app's side of the wire: a request the stand-ins held would
// keep the run loop, which waits for every transfer, and so the whole host,
// waiting for its timeout in real time.
void ServicesDriver::hang(const std::string& path) {
    // A set, so hanging the same path twice changes nothing.
    m_hungPaths.insert(path);
    const int port = m_standIns->port();
    // The predicate captures a copy of the set as it is now, so each call installs one covering
    // every path hung so far. Later changes to m_hungPaths do not reach it.
    HeldLoads::hold([paths = m_hungPaths, port](const NSURLRequest& request) {
        std::optional<CurlTransport::URLParts> parts = CurlTransport::parseURL(request.url, nullptr);
        // A request is held when its path matches exactly or kAnyPath was hung, and its URL
        // parses.
        if (!parts || (!paths.count(parts->path) && !paths.count(StandInServer::kAnyPath))) {
            return false;
        }
        const auto target = HostMap::shared().lookup(parts->host, parts->port);
        return target && target->second == port;
    });
}

bool ServicesDriver::standIn(const std::string& rest, std::string* error) {
    const char* usage =
        "usage: standin fail PATH STATUS | standin non-image PATH | standin hang PATH | standin release | "
        "standin clear";
    // m_standIns is set only through setStandIns(); without it every standin command fails here.
    if (!m_standIns) {
        *error = "standin: the host runs with deployment settings, not the stand-ins";
        return false;
    }
    std::vector<std::string> args = ScenarioRunner::words(rest, 4, error);
    if (!error->empty()) {
        return false;
    }
    if (args.size() == 3 && args[0] == "fail") {
        int status = 0;
        // The whole argument must be the number. "404" passes; "40x" stops early and fails the end
        // check; "99" and "600" fail the range check.
        auto [end, ec] = std::from_chars(args[2].data(), args[2].data() + args[2].size(), status);
        if (ec != std::errc() || end != args[2].data() + args[2].size() || status < 100 || status > 599) {
            *error = "standin fail: STATUS is an HTTP status (100 to 599), not " + args[2];
            return false;
        }
        m_standIns->failPath(args[1], status);
        return true;
    }
    if (args.size() == 2 && args[0] == "non-image") {
        m_standIns->answerNonImage(args[1]);
        return true;
    }
    if (args.size() == 2 && args[0] == "hang") {
        hang(args[1]);
        return true;
    }
    if (args.size() == 1 && (args[0] == "release" || args[0] == "clear")) {
        if (args[0] == "clear") {
            m_standIns->clearFailures();
        }
        m_hungPaths.clear();
        // Releases before running the loop so the released requests go out and their answers
        // arrive before returning.
        HeldLoads::release();
        RunLoop::main().runUntilIdle();
        return true;
    }
    *error = usage;
    return false;
}

std::optional<nlohmann::json> ServicesDriver::dump(const std::string& what) {
    if (what == "contacts") {
        nlohmann::json people = nlohmann::json::array();
        // People come in the order the picker lists them, each address with its label. The text is
        // null when formatting gives none.
        for (const ABRecordRef& person : ABAddressBook::peopleForPicker()) {
            nlohmann::json addresses = nlohmann::json::array();
            for (const ABLabeledAddress& address : person->addresses) {
                addresses.push_back(
                    {{"label", address.label},
                     {"text", optionalText(ABCreateStringWithAddressDictionary(address.value, false))}});
            }
            people.push_back({{"name", person->compositeName()}, {"addresses", addresses}});
        }
        nlohmann::json loaded = nlohmann::json::array();
        for (const auto& contact : LXContactsManager::sharedManager().loadedContacts()) {
            loaded.push_back(contactJSON(*contact));
        }
        // Access status, the configured answer and how many access requests were made sit beside
        // both lists, so a scenario can check whether the app asked.
        return nlohmann::json{{"access", statusName(ABAddressBook::authorizationStatus())},
                              {"answer", answerName(ABAddressBook::accessAnswer())},
                              {"accessRequests", ABAddressBook::accessRequestCount()},
                              {"people", people},
                              {"contacts", loaded}};
    }
    if (what == "composer") {
        // Null unless an unfinished mail composer is frontmost, so a finished one shows up only in
        // the outbox, with its result name.
        nlohmann::json shown = nullptr;
        if (auto* composer = frontmost<MFMailComposeViewController>(); composer && !composer->isFinished()) {
            shown = messageJSON(composer->message());
        }
        nlohmann::json outbox = nlohmann::json::array();
        for (const auto& record : MFMailComposeViewController::outbox()) {
            nlohmann::json entry = messageJSON(record.message);
            entry["result"] = MFMailComposeViewController::resultName(record.result);
            outbox.push_back(entry);
        }
        nlohmann::json message = nullptr;
        // The message composer and the share sheet follow the same pattern: live state only while
        // unfinished, plus the record of what was sent or posted.
        if (auto* composer = frontmost<MFMessageComposeViewController>();
            composer && !composer->isFinished()) {
            message = {{"to", composer->message().recipients}, {"body", composer->message().body}};
        }
        nlohmann::json sent = nlohmann::json::array();
        for (const auto& text : MFMessageComposeViewController::outbox()) {
            sent.push_back({{"to", text.recipients}, {"body", text.body}});
        }
        nlohmann::json sheet = nullptr;
        if (auto* showing = frontmost<SLComposeViewController>(); showing && !showing->isFinished()) {
            sheet = {{"service", SLComposeViewController::serviceName(showing->serviceType())},
                     {"text", showing->post().initialText},
                     {"urls", showing->post().urls}};
        }
        nlohmann::json posts = nlohmann::json::array();
        for (const auto& post : SLComposeViewController::posts()) {
            posts.push_back({{"service", SLComposeViewController::serviceName(post.serviceType)},
                             {"text", post.initialText},
                             {"urls", post.urls}});
        }
        return nlohmann::json{
            {"canSendMail", MFMailComposeViewController::canSendMail()},
            {"shown", shown},
            {"outbox", outbox},
            {"canSendText", MFMessageComposeViewController::canSendText()},
            {"message", message},
            {"messages", sent},
            {"social",
             {{"facebook", SLComposeViewController::isAvailableForServiceType(SLServiceTypeFacebook)},
              {"twitter", SLComposeViewController::isAvailableForServiceType(SLServiceTypeTwitter)}}},
            {"sheet", sheet},
            {"posts", posts}};
    }
    if (what == "pasteboard") {
        const UIPasteboard& pasteboard = UIPasteboard::generalPasteboard();
        std::optional<std::string> text = pasteboard.string();
        return nlohmann::json{{"string", text ? nlohmann::json(*text) : nlohmann::json(nullptr)},
                              {"changeCount", pasteboard.changeCount()}};
    }
    if (what == "rating") {
        // Waits first so pending work is settled before the state is read.
        Ratewick::waitUntilIdle();
        return Ratewick::dumpState();
    }
    if (what == "webviewer") {
        auto* viewer = frontmost<LXWebViewController>();
        if (!viewer) {
            return nlohmann::json{{"shown", false}};
        }
        // "page" is the web view's current request and can differ from "request", the URL the
        // viewer was opened with, for example after a link tap.
        std::optional<NSURLRequest> page = viewer->webView()->request();
        nlohmann::json dump{{"shown", true},
                            {"request", viewer->URLRequest().url},
                            {"page", page ? nlohmann::json(page->url) : nlohmann::json(nullptr)},
                            {"loading", viewer->webView()->isLoading()},
                            {"spinner", viewer->isShowingSpinner()},
                            {"title", viewer->title()}};
        // "error" is added only when the viewer has one.
        if (const std::optional<NSError>& error = viewer->lastError()) {
            dump["error"] = error->localizedDescription;
        }
        return dump;
    }
    if (what == "hotels") {
        LXHotelAPI& api = LXHotelAPI::sharedAPI();
        nlohmann::json cache = nlohmann::json::object();
        for (const auto& [place, offers] : api.cachedHotelInfo()) {
            nlohmann::json list = nlohmann::json::array();
            for (const auto& offer : offers) {
                list.push_back(offer.toJSON());
            }
            cache[place] = list;
        }
        const RequestRateLimiter& limiter = api.rateLimiter();
        // windowEnd is formatted as ISO 8601; with no window it is null.
        std::optional<double> windowEnd = limiter.windowEnd();
        return nlohmann::json{{"cache", cache},
                              {"limiter",
                               {{"count", limiter.count()},
                                {"limit", limiter.limit()},
                                {"interval", limiter.interval()},
                                {"limitReached", limiter.isLimitReached()},
                                {"windowEnds", windowEnd ? nlohmann::json(formatISO8601(*windowEnd))
                                                         : nlohmann::json(nullptr)}}}};
    }
    // Unknown names return nullopt so other drivers may answer them.
    return std::nullopt;
}
