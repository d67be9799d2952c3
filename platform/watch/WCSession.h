#pragma once
// The phone's side of the link with a paired watch: whether the device
// supports it, the watch's state (paired, watch app installed, reachable)
// with change calls to the delegate, activation, incoming messages with a
// reply handler, and message data sent to the watch with reply and error
// handlers. The watch itself is played by WatchSimulator (tests and the
// host).
//
// Messages and replies are dictionaries that must survive property-list
// encoding: JSON objects whose values are texts, booleans, numbers, arrays
// and objects (no null). Delivery is asynchronous on the main run loop, in
// the order things were sent. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

enum class WCSessionActivationState { NotActivated = 0, Inactive = 1, Activated = 2 };

// The platform's error codes for the link.
enum WCErrorCode : int {
    WCErrorCodeGenericError = 7001,
    WCErrorCodeSessionNotSupported = 7002,
    WCErrorCodeSessionNotActivated = 7004,
    WCErrorCodeDeviceNotPaired = 7005,
    WCErrorCodeWatchAppNotInstalled = 7006,
    WCErrorCodeNotReachable = 7007,
    WCErrorCodePayloadTooLarge = 7009,
    WCErrorCodePayloadUnsupportedTypes = 7010,
    WCErrorCodeMessageReplyFailed = 7011,
};

struct WCError {
    int code = WCErrorCodeGenericError;
    std::string localizedDescription;
};

class WCSession;

class WCSessionDelegate {
public:
    virtual ~WCSessionDelegate() = default;
    virtual void sessionActivationDidCompleteWithState(WCSession& /*session*/,
                                                       WCSessionActivationState /*state*/,
                                                       const std::optional<WCError>& /*error*/) {}
    // A message from the watch. `replyHandler` takes the reply dictionary;
    // only its first call counts.
    virtual void sessionDidReceiveMessage(WCSession& /*session*/, const nlohmann::json& /*message*/,
                                          std::function<void(const nlohmann::json&)> /*replyHandler*/) {}
    // Paired or watch app installed changed.
    virtual void sessionWatchStateDidChange(WCSession& /*session*/) {}
    virtual void sessionReachabilityDidChange(WCSession& /*session*/) {}
};

class WCSession : public std::enable_shared_from_this<WCSession> {
public:
    using ReplyHandler = std::function<void(const nlohmann::json&)>;
    using DataReplyHandler = std::function<void(const std::string& replyData)>;
    using ErrorHandler = std::function<void(const WCError&)>;

    // The largest message or data the link carries, in bytes.
    static constexpr size_t kMaximumPayloadSize = 65536;

    // Phones support sessions, tablets do not (WatchSimulator may say otherwise).
    static bool isSupported();
    // The process's one session; made on first use.
    static WCSession& defaultSession();
    static std::shared_ptr<WCSession> sharedDefaultSession();
    // The process ends: the next defaultSession() is a new, inactive one.
    static void resetDefaultSession();

    std::shared_ptr<WCSessionDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<WCSessionDelegate> delegate) { m_delegate = std::move(delegate); }

    // Activates the session; the delegate hears the outcome on a later turn.
    // Without a delegate, or on a device without support, it stays inactive.
    void activateSession();
    WCSessionActivationState activationState() const { return m_state; }

    // The watch's state, as the phone sees it: all false until activated.
    bool isPaired() const;
    bool isWatchAppInstalled() const;
    bool isReachable() const;

    // Sends `data` to the watch app. Its reply data, or the error (not
    // activated, not reachable, too large), arrives on a later turn; exactly
    // one of the two handlers is called.
    void sendMessageData(const std::string& data, DataReplyHandler replyHandler, ErrorHandler errorHandler);

    // Whether `value` survives property-list encoding (no null anywhere, texts
    // in UTF-8, finite numbers) and nests no deeper than kMaxNesting.
    static bool isPropertyListValue(const nlohmann::json& value);

private:
    std::weak_ptr<WCSessionDelegate> m_delegate;
    WCSessionActivationState m_state = WCSessionActivationState::NotActivated;
};
