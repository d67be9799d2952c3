#pragma once
// The watch link. So far it only exists and takes requests; answering them
// follows with the link itself. Main thread only.

#include <functional>
#include <nlohmann/json.hpp>

class LXPhoneWatchCommunicationManager {
public:
    using ReplyHandler = std::function<void(const nlohmann::json&)>;

    static LXPhoneWatchCommunicationManager& sharedManager();
    static void resetSharedManager();
    static bool exists();

    void handleMessage(const nlohmann::json& message, ReplyHandler replyHandler);
    int handledCount() const { return m_handled; }

private:
    int m_handled = 0;
};
