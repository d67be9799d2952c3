#pragma once
// Block codes: the ten-digit texts that pair a request with the page's answer,
// five numbers from 10 to 98 written one after another. Drawn from a
// random_device-seeded engine; tests give a seed to get a known sequence.
// Not thread-safe: the bridge draws on the main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>

class LXBridgeBlockCodes {
public:
    explicit LXBridgeBlockCodes(std::optional<uint32_t> seed = std::nullopt);

    // A code for which `inUse` answers false, drawn again until one is free.
    std::string draw(const std::function<bool(const std::string&)>& inUse);

private:
    std::string drawOne();

    std::mt19937 m_engine;
};
