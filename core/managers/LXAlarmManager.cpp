#include "core/managers/LXAlarmManager.h"

#include <memory>

namespace {
std::unique_ptr<LXAlarmManager>& slot() {
    static std::unique_ptr<LXAlarmManager> manager;
    return manager;
}
}  // namespace

LXAlarmManager& LXAlarmManager::sharedManager() {
    if (!slot()) {
        slot() = std::make_unique<LXAlarmManager>();
    }
    return *slot();
}

void LXAlarmManager::resetSharedManager() { slot().reset(); }
