#include "core/web/LXBridgeBlockCodes.h"

namespace {

uint32_t freshSeed() {
    std::random_device device;
    return device();
}

}  // namespace

LXBridgeBlockCodes::LXBridgeBlockCodes(std::optional<uint32_t> seed) : m_engine(seed ? *seed : freshSeed()) {}

std::string LXBridgeBlockCodes::draw(const std::function<bool(const std::string&)>& inUse) {
    // 89^5 codes: a busy table of a few dozen entries is redrawn rarely.
    std::string code = drawOne();
    while (inUse && inUse(code)) {
        code = drawOne();
    }
    return code;
}

std::string LXBridgeBlockCodes::drawOne() {
    std::string code;
    code.reserve(10);
    for (int i = 0; i < 5; ++i) {
        code += std::to_string(m_engine() % 89 + 10);
    }
    return code;
}
