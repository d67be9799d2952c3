/*
 * Keeps the handed-in map screen in a function-local weak slot, so shared() returns null once it
 * dies.
 */
#include "core/managers/LXMapScreen.h"

namespace {

std::weak_ptr<LXMapScreen>& slot() {
    static std::weak_ptr<LXMapScreen> screen;
    return screen;
}

}  // namespace

std::shared_ptr<LXMapScreen> LXMapScreen::shared() {
    return slot().lock();
}

void LXMapScreen::setShared(std::weak_ptr<LXMapScreen> screen) {
    slot() = std::move(screen);
}
