// Feeds arbitrary bytes to the watch link as the watch's messages, sent
// through the watch session as the watch app sends them, and checks what
// must hold for any message: nothing crashes or throws, a message the
// session can't carry (not a property-list dictionary, nested too deeply,
// too large) is refused with an error, and every other message is answered
// exactly once (within the bridge's answer timeout, the page never
// answering) with a reply the session carries. The first byte picks the
// location state (not decided, denied, authorised without a fix, authorised
// at a fix); the rest is the message as JSON, or, when it is not JSON, the
// request type text. The same bytes are also cut into data parts, which must
// join back to the text and never exceed their length in UTF-16 units.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/companion/LXPhoneWatchCommunicationManager.h"
#include "core/web/LXBridgeWebView.h"
#include "core/web/LXJavascriptBridge.h"
#include "fuzz/FuzzCheck.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/UTF8.h"
#include "platform/json/JSONText.h"
#include "platform/location/LocationSimulator.h"
#include "platform/settings/Settings.h"
#include "platform/uikit/UTF16.h"
#include "platform/watch/WCSession.h"
#include "platform/watch/WatchSimulator.h"

namespace {

using Manager = LXPhoneWatchCommunicationManager;

// A hosted page that is ready and never answers: every page request ends in the bridge's timeout.
class SilentPage : public LXBridgeWebView {
public:
    void loadRequest(const NSURLRequest& request) override { m_request = request; }
    void stopLoading() override {}
    bool isLoading() const override { return false; }
    std::optional<NSURLRequest> request() const override { return m_request; }
    std::string stringByEvaluatingJavaScriptFromString(const std::string&) override {
        return "[object Object]";
    }
    std::shared_ptr<UIView> view() const override { return nullptr; }

private:
    std::optional<NSURLRequest> m_request;
};

void setUpOnce() {
    static const bool ready = [] {
        quietFuzzLog();
        useFuzzDevice();
        RunLoop::resetMain(RunLoop::ClockMode::Virtual);
        LocationSimulator::reset();
        Settings::shared().set("hosts.page", "https://pages.wayfel.example");
        Settings::shared().set("hosts.pageDomain", "wayfel.example");
        LXJavascriptBridge::TestSeams seams;
        seams.makeWebView = [](std::weak_ptr<UIWebViewDelegate>) { return std::make_shared<SilentPage>(); };
        seams.openConnection = [](const NSURLRequest&, std::weak_ptr<NSURLConnectionDelegate>) {
            return std::shared_ptr<NSURLConnection>();
        };
        seams.blockCodeSeed = 1;
        LXJavascriptBridge::setTestSeams(std::move(seams));
        return true;
    }();
    (void)ready;
}

void setLocationState(uint8_t mode) {
    LocationSimulator& device = LocationSimulator::shared();
    switch (mode % 4) {
        case 0:
            device.setAuthorizationStatus(CLAuthorizationStatus::NotDetermined);
            break;
        case 1:
            device.setAuthorizationStatus(CLAuthorizationStatus::Denied);
            break;
        case 2:
            device.setAuthorizationStatus(CLAuthorizationStatus::AuthorizedAlways);
            break;
        default:
            device.setAuthorizationStatus(CLAuthorizationStatus::AuthorizedWhenInUse);
            device.deliverLocation(CLLocation(51.5113, -0.1171));
            break;
    }
}

void checkParts(std::string_view text) {
    const std::string expected = repairedUTF8(text);
    std::string joined;
    for (const std::string& part : Manager::dataPartsOfText(std::string(text))) {
        check(!part.empty(), "no part is empty");
        check(isValidUTF8(part), "a part never splits a character");
        check(utf16Length(part) <= Manager::kDataPartLength,
              "a part holds at most its length in UTF-16 units");
        joined += part;
    }
    check(joined == expected, "the parts join back to the text");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return allowNestedInputs(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpOnce();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkParts(bytes);
    setLocationState(size > 0 ? data[0] : 0);
    std::string_view rest = size > 0 ? bytes.substr(1) : bytes;
    // The watch's own reader, unbounded: how deep a message may nest is the session's to say.
    nlohmann::json message = nlohmann::json::parse(rest, nullptr, false);
    if (message.is_discarded()) {
        message = {{Manager::kRequestTypeKey, std::string(rest)}};
    }
    check(Manager::sharedManager() != nullptr, "a phone has a watch link");
    int replies = 0;
    std::vector<int> errors;
    bool sent = WatchSimulator::shared().sendMessage(
        message, [&](const nlohmann::json&) { ++replies; },
        [&](const WCError& e) { errors.push_back(e.code); });
    RunLoop::main().advance(LXJavascriptBridge::kAnswerTimeout + LXJavascriptBridge::kRetention + 1);
    if (sent) {
        // The session refuses a reply it can't carry with an error, so none means the reply was sound.
        check(replies == 1 && errors.empty(), "every message carried is answered exactly once");
    } else {
        check(
            replies == 0 && errors.size() == 1 &&
                (errors[0] == WCErrorCodePayloadUnsupportedTypes || errors[0] == WCErrorCodePayloadTooLarge),
            "a message the session can't carry is refused once");
    }
    return 0;
}
