#pragma once
// The simulated watch: the device's support for watch sessions, whether a
// watch is paired, has the watch app and is within reach, and the watch app's
// side of the link. Tests and the host drive it; the phone's WCSession asks
// it. Changes reach the session's delegate on later run-loop turns, in order.
// Main thread only.
//
// A fresh simulator has its watch paired, with the app installed and within
// reach; support follows the device (phones yes, tablets no) unless set.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/watch/WCSession.h"

class WatchSimulator {
public:
    static WatchSimulator& shared();
    // A fresh watch (tests): the state above, nothing received.
    static void reset();

    // --- The device and the watch ---
    // nullopt: as the device's idiom says.
    void setSupported(std::optional<bool> supported) { m_supported = supported; }
    bool isSupported() const;
    void setPaired(bool paired);
    bool isPaired() const { return m_paired; }
    void setWatchAppInstalled(bool installed);
    bool isWatchAppInstalled() const { return m_installed; }
    void setReachable(bool reachable);
    // Reachable only while paired with the app installed.
    bool isReachable() const { return m_reachable && m_paired && m_installed; }

    // --- The watch app ---
    // Sends a message to the phone's session. The reply, or the error (the
    // phone's session is not active, the phone is out of reach, the message
    // or the reply is not a property-list dictionary, the phone never
    // replied), comes to one of the handlers on a later turn; false when the
    // message was refused at once (its error has been handed over too).
    bool sendMessage(const nlohmann::json& message, std::function<void(const nlohmann::json&)> replyHandler,
                     std::function<void(const WCError&)> errorHandler);

    // What the watch app received as message data, oldest first.
    const std::vector<std::string>& receivedData() const { return m_receivedData; }
    // Told of every piece of message data as it arrives (after it is recorded).
    std::function<void(const std::string&)> onMessageData;

    // Used by WCSession: the watch takes `data`; false when it is out of reach.
    bool deliverMessageData(const std::string& data);

private:
    void announce(bool watchState);

    std::optional<bool> m_supported;
    bool m_paired = true;
    bool m_installed = true;
    bool m_reachable = true;
    std::vector<std::string> m_receivedData;
};
