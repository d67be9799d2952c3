#include "platform/watch/WatchSimulator.h"

#include <memory>

#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"

namespace {

// How long the watch waits for the phone's reply to a message.
constexpr double kReplyTimeout = 120;

WatchSimulator& instance() {
    static WatchSimulator simulator;
    return simulator;
}

// One message's way back: the first reply or error wins, later ones are dropped.
struct PendingReply {
    std::function<void(const nlohmann::json&)> reply;
    std::function<void(const WCError&)> error;
    bool replied = false;  // the phone called its reply handler
    bool settled = false;  // the watch heard the outcome
    RunLoop::ItemId timeout = 0;

    void fail(const WCError& e) {
        if (settled) {
            return;
        }
        settled = true;
        RunLoop::main().cancel(timeout);
        if (error) {
            error(e);
        }
    }
    void succeed(const nlohmann::json& answer) {
        if (settled) {
            return;
        }
        settled = true;
        RunLoop::main().cancel(timeout);
        if (reply) {
            reply(answer);
        }
    }
};

void failLater(const std::shared_ptr<PendingReply>& pending, WCError error) {
    RunLoop::main().post([pending, error] { pending->fail(error); });
}

}  // namespace

WatchSimulator& WatchSimulator::shared() {
    return instance();
}

void WatchSimulator::reset() {
    instance() = WatchSimulator();
}

bool WatchSimulator::isSupported() const {
    if (m_supported) {
        return *m_supported;
    }
    return DeviceProfile::current().idiom == DeviceIdiom::Phone;
}

void WatchSimulator::setPaired(bool paired) {
    bool reachable = isReachable();
    if (paired != m_paired) {
        m_paired = paired;
        announce(true);
    }
    if (reachable != isReachable()) {
        announce(false);
    }
}

void WatchSimulator::setWatchAppInstalled(bool installed) {
    bool reachable = isReachable();
    if (installed != m_installed) {
        m_installed = installed;
        announce(true);
    }
    if (reachable != isReachable()) {
        announce(false);
    }
}

void WatchSimulator::setReachable(bool reachable) {
    bool before = isReachable();
    m_reachable = reachable;
    if (before != isReachable()) {
        announce(false);
    }
}

void WatchSimulator::announce(bool watchState) {
    RunLoop::main().post([watchState] {
        std::shared_ptr<WCSession> session = WCSession::sharedDefaultSession();
        if (session->activationState() != WCSessionActivationState::Activated) {
            return;
        }
        if (auto d = session->delegate()) {
            if (watchState) {
                d->sessionWatchStateDidChange(*session);
            } else {
                d->sessionReachabilityDidChange(*session);
            }
        }
    });
}

bool WatchSimulator::sendMessage(const nlohmann::json& message,
                                 std::function<void(const nlohmann::json&)> replyHandler,
                                 std::function<void(const WCError&)> errorHandler) {
    auto pending = std::make_shared<PendingReply>();
    pending->reply = std::move(replyHandler);
    pending->error = std::move(errorHandler);
    if (!message.is_object() || !WCSession::isPropertyListValue(message)) {
        failLater(pending,
                  {WCErrorCodePayloadUnsupportedTypes, "The message is not a property-list dictionary."});
        return false;
    }
    if (message.dump().size() > WCSession::kMaximumPayloadSize) {
        failLater(pending, {WCErrorCodePayloadTooLarge, "The message is too large to send."});
        return false;
    }
    std::shared_ptr<WCSession> session = WCSession::sharedDefaultSession();
    if (!isReachable() || session->activationState() != WCSessionActivationState::Activated ||
        !session->delegate()) {
        failLater(pending, {WCErrorCodeNotReachable, "The phone is not reachable."});
        return false;
    }
    pending->timeout = RunLoop::main().postAfter(kReplyTimeout, [pending] {
        pending->fail({WCErrorCodeMessageReplyFailed, "The phone did not reply."});
    });
    RunLoop::main().post([message, pending, weak = std::weak_ptr<WCSession>(session)] {
        auto session = weak.lock();
        auto d = session ? session->delegate() : nullptr;
        if (!d) {
            pending->fail({WCErrorCodeNotReachable, "The phone is not reachable."});
            return;
        }
        d->sessionDidReceiveMessage(*session, message, [pending](const nlohmann::json& reply) {
            if (pending->replied || pending->settled) {
                LXLog("watch session: a second reply to one message is dropped");
                return;
            }
            pending->replied = true;
            if (!reply.is_object() || !WCSession::isPropertyListValue(reply)) {
                LXLog("watch session: a reply that is not a property-list dictionary is not sent");
                failLater(pending, {WCErrorCodePayloadUnsupportedTypes,
                                    "The reply is not a property-list dictionary."});
                return;
            }
            if (reply.dump().size() > WCSession::kMaximumPayloadSize) {
                failLater(pending, {WCErrorCodePayloadTooLarge, "The reply is too large to send."});
                return;
            }
            RunLoop::main().post([pending, reply] { pending->succeed(reply); });
        });
    });
    return true;
}

bool WatchSimulator::deliverMessageData(const std::string& data) {
    if (!isReachable()) {
        return false;
    }
    m_receivedData.push_back(data);
    if (onMessageData) {
        auto hook = onMessageData;
        hook(data);
    }
    return true;
}
