#include "platform/watch/WCSession.h"

#include <cmath>
#include <utility>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/UTF8.h"
#include "platform/json/JSONNesting.h"
#include "platform/log/Log.h"
#include "platform/watch/WatchSimulator.h"

namespace {

std::shared_ptr<WCSession>& slot() {
    static std::shared_ptr<WCSession> session;
    return session;
}

}  // namespace

bool WCSession::isSupported() {
    return WatchSimulator::shared().isSupported();
}

WCSession& WCSession::defaultSession() {
    return *sharedDefaultSession();
}

std::shared_ptr<WCSession> WCSession::sharedDefaultSession() {
    if (!slot()) {
        slot() = std::make_shared<WCSession>();
    }
    return slot();
}

void WCSession::resetDefaultSession() {
    slot().reset();
}

void WCSession::activateSession() {
    if (!isSupported()) {
        LXLog("watch session: this device does not support watch sessions");
        return;
    }
    if (!delegate()) {
        LXLog("watch session: activation needs a delegate");
        return;
    }
    m_state = WCSessionActivationState::Activated;
    RunLoop::main().post([weak = weak_from_this()] {
        auto session = weak.lock();
        if (!session) {
            return;
        }
        if (auto d = session->delegate()) {
            d->sessionActivationDidCompleteWithState(*session, session->m_state, std::nullopt);
        }
    });
}

bool WCSession::isPaired() const {
    return m_state == WCSessionActivationState::Activated && WatchSimulator::shared().isPaired();
}

bool WCSession::isWatchAppInstalled() const {
    return m_state == WCSessionActivationState::Activated && WatchSimulator::shared().isWatchAppInstalled();
}

bool WCSession::isReachable() const {
    return m_state == WCSessionActivationState::Activated && WatchSimulator::shared().isReachable();
}

void WCSession::sendMessageData(const std::string& data, DataReplyHandler replyHandler,
                                ErrorHandler errorHandler) {
    std::optional<WCError> refusal;
    if (m_state != WCSessionActivationState::Activated) {
        refusal = WCError{WCErrorCodeSessionNotActivated, "The session has not been activated."};
    } else if (!isReachable()) {
        refusal = WCError{WCErrorCodeNotReachable, "The watch is not reachable."};
    } else if (data.size() > kMaximumPayloadSize) {
        refusal = WCError{WCErrorCodePayloadTooLarge, "The data is too large to send."};
    }
    RunLoop::main().post(
        [data, refusal, replyHandler = std::move(replyHandler), errorHandler = std::move(errorHandler)] {
            std::optional<WCError> error = refusal;
            // The watch may have gone out of reach since the data was handed over.
            if (!error && !WatchSimulator::shared().deliverMessageData(data)) {
                error = WCError{WCErrorCodeNotReachable, "The watch is not reachable."};
            }
            if (error) {
                if (errorHandler) {
                    errorHandler(*error);
                }
            } else if (replyHandler) {
                replyHandler(std::string());
            }
        });
}

bool WCSession::isPropertyListValue(const nlohmann::json& value) {
    // Walked without recursion: a message is outside input, and may nest as deep as its size allows.
    std::vector<std::pair<const nlohmann::json*, size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        auto [item, depth] = pending.back();
        pending.pop_back();
        switch (item->type()) {
            case nlohmann::json::value_t::null:
            case nlohmann::json::value_t::discarded:
                return false;
            case nlohmann::json::value_t::string:
                if (!isValidUTF8(item->get_ref<const std::string&>())) {
                    return false;
                }
                break;
            case nlohmann::json::value_t::number_float:
                if (!std::isfinite(item->get<double>())) {
                    return false;
                }
                break;
            case nlohmann::json::value_t::array:
                if (depth >= kMaxNesting) {
                    return false;
                }
                for (const auto& member : *item) {
                    pending.emplace_back(&member, depth + 1);
                }
                break;
            case nlohmann::json::value_t::object:
                if (depth >= kMaxNesting) {
                    return false;
                }
                for (const auto& [key, member] : item->items()) {
                    if (!isValidUTF8(key)) {
                        return false;
                    }
                    pending.emplace_back(&member, depth + 1);
                }
                break;
            default:
                break;
        }
    }
    return true;
}
