#include "host/WatchDriver.h"

#include <map>

#include <fmt/format.h>

#include "core/companion/LXPhoneWatchCommunicationManager.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/json/JSONNesting.h"
#include "platform/json/JSONText.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UTF16.h"
#include "platform/watch/WCSession.h"
#include "platform/watch/WatchSimulator.h"

namespace {

using Manager = LXPhoneWatchCommunicationManager;

// What a printed or dumped part shows of its content.
constexpr size_t kContentPreview = 60;

// A received piece of message data as the host shows it. The data is the
// phone's reply, read as any outside bytes are.
nlohmann::json partSummary(const std::string& data, bool withContent) {
    nlohmann::json part = parseBoundedJSON(data);
    if (!part.is_object() || !part.contains(Manager::kContentKey) ||
        !part[Manager::kContentKey].is_string()) {
        return {{"bytes", data.size()}, {"readable", false}};
    }
    const std::string& content = part[Manager::kContentKey].get_ref<const std::string&>();
    nlohmann::json out = {{"uid", part.value(Manager::kRequestUIDKey, nlohmann::json())},
                          {"part", part.value(Manager::kPartNumberKey, nlohmann::json())},
                          {"total", part.value(Manager::kTotalPartsKey, nlohmann::json())},
                          {"length", utf16Length(content)}};
    if (withContent) {
        size_t cut = content.size() <= kContentPreview ? content.size() : kContentPreview;
        // Never inside a character.
        while (cut < content.size() && (static_cast<unsigned char>(content[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        out["content"] = content.substr(0, cut) + (cut < content.size() ? "…" : "");
    }
    return out;
}

}  // namespace

WatchDriver::WatchDriver(std::ostream& out) : m_out(out) {
    WatchSimulator::shared().onMessageData = [this](const std::string& data) {
        m_out << "watch data: " << jsonText(partSummary(data, true)) << "\n";
        m_out.flush();
    };
}

WatchDriver::~WatchDriver() {
    WatchSimulator::shared().onMessageData = nullptr;
}

bool WatchDriver::execute(const std::vector<std::string>& args, std::string* error) {
    const char* usage =
        "usage: watch supported|paired|installed|reachable on|off | watch send JSON | watch fetch [UID]";
    if (args.empty()) {
        *error = usage;
        return false;
    }
    const std::string& what = args[0];
    WatchSimulator& watch = WatchSimulator::shared();
    if (what == "supported" || what == "paired" || what == "installed" || what == "reachable") {
        if (args.size() != 2 || (args[1] != "on" && args[1] != "off")) {
            *error = usage;
            return false;
        }
        bool on = args[1] == "on";
        if (what == "supported") {
            // Read when the watch link is made: at the next launch.
            watch.setSupported(on);
        } else if (what == "paired") {
            watch.setPaired(on);
        } else if (what == "installed") {
            watch.setWatchAppInstalled(on);
        } else {
            watch.setReachable(on);
        }
        RunLoop::main().runUntilIdle();
        return true;
    }
    if (what == "send") {
        nlohmann::json message = args.size() == 2 ? parseBoundedJSON(args[1]) : nlohmann::json();
        if (!message.is_object()) {
            *error = fmt::format(
                "watch send: the message must be a JSON object nested at most {} levels, e.g. "
                "{{\"LXWCCRequestType\":\"LXWCCRequestTypePing\"}}",
                kMaxNesting);
            return false;
        }
        return send(message, error);
    }
    if (what == "fetch") {
        std::optional<std::string> uid = args.size() == 2 ? std::optional<std::string>(args[1]) : m_lastUID;
        if (!uid) {
            *error = "watch fetch: no identifier (the phone has not replied with one yet; give UID)";
            return false;
        }
        return send(
            {{Manager::kRequestTypeKey, Manager::kRequestTypeDataRetrieval}, {Manager::kRequestUIDKey, *uid}},
            error);
    }
    *error = usage;
    return false;
}

bool WatchDriver::send(const nlohmann::json& message, std::string* error) {
    if (!UIApplication::sharedApplication().isLaunched()) {
        *error = "watch send: the app is not running (launch first)";
        return false;
    }
    WatchSimulator::shared().sendMessage(
        message,
        [this](const nlohmann::json& reply) {
            if (reply.contains(Manager::kRequestUIDKey) && reply[Manager::kRequestUIDKey].is_string()) {
                m_lastUID = reply[Manager::kRequestUIDKey].get<std::string>();
            }
            m_out << "watch reply: " << jsonText(reply) << "\n";
            m_out.flush();
        },
        [this](const WCError& e) {
            m_out << "watch error: " << e.code << " " << e.localizedDescription << "\n";
            m_out.flush();
        });
    RunLoop::main().runUntilIdle();
    return true;
}

std::optional<nlohmann::json> WatchDriver::dump(const std::string& what) {
    if (what != "watch") {
        return std::nullopt;
    }
    WatchSimulator& watch = WatchSimulator::shared();
    nlohmann::json doc = {{"supported", watch.isSupported()},
                          {"paired", watch.isPaired()},
                          {"installed", watch.isWatchAppInstalled()},
                          {"reachable", watch.isReachable()}};
    const std::shared_ptr<WCSession> session = WCSession::sharedDefaultSession();
    doc["session"] = {{"activated", session->activationState() == WCSessionActivationState::Activated},
                      {"paired", session->isPaired()},
                      {"installed", session->isWatchAppInstalled()},
                      {"reachable", session->isReachable()}};
    doc["link"] = Manager::exists();
    nlohmann::json kept = nlohmann::json::array();
    if (Manager* link = Manager::exists() ? Manager::sharedManager() : nullptr) {
        for (const std::string& identifier : link->retrievableIdentifiers()) {
            kept.push_back(identifier);
        }
    }
    doc["kept"] = kept;
    // The parts the watch received, and each answer the watch could put together from them.
    nlohmann::json parts = nlohmann::json::array();
    std::map<std::string, std::map<int64_t, std::string>> pieces;
    std::map<std::string, int64_t> totals;
    for (const std::string& data : watch.receivedData()) {
        parts.push_back(partSummary(data, false));
        nlohmann::json part = parseBoundedJSON(data);
        if (part.is_object() && part.value(Manager::kRequestUIDKey, nlohmann::json()).is_string() &&
            part.value(Manager::kPartNumberKey, nlohmann::json()).is_number_integer() &&
            part.value(Manager::kTotalPartsKey, nlohmann::json()).is_number_integer() &&
            part.value(Manager::kContentKey, nlohmann::json()).is_string()) {
            std::string uid = part[Manager::kRequestUIDKey].get<std::string>();
            pieces[uid][part[Manager::kPartNumberKey].get<int64_t>()] =
                part[Manager::kContentKey].get<std::string>();
            totals[uid] = part[Manager::kTotalPartsKey].get<int64_t>();
        }
    }
    doc["parts"] = parts;
    nlohmann::json answers = nlohmann::json::array();
    for (const auto& [uid, byNumber] : pieces) {
        bool complete = static_cast<int64_t>(byNumber.size()) == totals[uid];
        std::string joined;
        for (const auto& [number, piece] : byNumber) {
            joined += piece;
        }
        nlohmann::json routes = complete ? parseBoundedJSON(joined) : nlohmann::json();
        answers.push_back({{"uid", uid},
                           {"complete", complete},
                           {"routes", routes.is_array() ? nlohmann::json(routes.size()) : nlohmann::json()}});
    }
    doc["answers"] = answers;
    return doc;
}
