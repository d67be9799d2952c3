#include "core/companion/LXPhoneWatchCommunicationManager.h"

#include <memory>

#include "platform/log/Log.h"

namespace {
std::unique_ptr<LXPhoneWatchCommunicationManager>& slot() {
    static std::unique_ptr<LXPhoneWatchCommunicationManager> manager;
    return manager;
}
}  // namespace

LXPhoneWatchCommunicationManager& LXPhoneWatchCommunicationManager::sharedManager() {
    if (!slot()) {
        slot() = std::make_unique<LXPhoneWatchCommunicationManager>();
        LXLog("watch link created");
    }
    return *slot();
}

void LXPhoneWatchCommunicationManager::resetSharedManager() {
    slot().reset();
}

bool LXPhoneWatchCommunicationManager::exists() {
    return slot() != nullptr;
}

void LXPhoneWatchCommunicationManager::handleMessage(const nlohmann::json& message,
                                                     ReplyHandler replyHandler) {
    ++m_handled;
    LXLog("request of type {} taken (answers not built yet)",
          message.value("LXWCCRequestType", std::string("?")));
    (void)replyHandler;
}
