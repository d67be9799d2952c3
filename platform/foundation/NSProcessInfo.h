#pragma once
// What the process knows about itself: its identifier and texts that are
// unique across every process (globallyUniqueString). Any thread.

#include <cstdint>
#include <string>

class NSProcessInfo {
public:
    static NSProcessInfo& processInfo();

    // "<UUID>-<process>-<counter>": a random UUID drawn once per process, the
    // process identifier and a count of the texts handed out, so no two calls
    // ever give the same text, in this process or another.
    std::string globallyUniqueString();
    int processIdentifier() const;

    // --- For tests and the host ---
    // Draws the UUID and the process identifier from `seed` instead of the
    // system's randomness and starts counting again, so a scripted run writes
    // the same texts every time.
    static void setSeed(uint64_t seed);
};
