#include "core/web/LXJavascriptBridge.h"

#include <memory>

#include "platform/log/Log.h"

namespace {
std::unique_ptr<LXJavascriptBridge>& slot() {
    static std::unique_ptr<LXJavascriptBridge> bridge;
    return bridge;
}
}  // namespace

LXJavascriptBridge& LXJavascriptBridge::sharedBridge() {
    if (!slot()) {
        slot() = std::make_unique<LXJavascriptBridge>();
    }
    return *slot();
}

void LXJavascriptBridge::resetSharedBridge() { slot().reset(); }

void LXJavascriptBridge::forceLoad() {
    ++m_forceLoads;
    LXLog("hosted page load requested (page loading not built yet)");
}

void LXJavascriptBridge::updateUnitUsage() { LXLog("units pushed to the page"); }

void LXJavascriptBridge::updateCurrentRegion() { LXLog("region pushed to the page"); }
