/*
 * Holds one process-wide identity (UUID, process identifier, counter) behind a single mutex. It is
 * built lazily from system randomness and the real pid on first use. setSeed overwrites it
 * deterministically. globallyUniqueString formats it with a counter that is bumped on every call.
 */
#include "platform/foundation/NSProcessInfo.h"

#include <mutex>
#include <random>

#include <fmt/format.h>
#include <unistd.h>

namespace {

struct Identity {
    std::string uuid;
    int processIdentifier = 0;
    uint64_t counter = 0;
};

std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}

std::string uuidFrom(std::mt19937_64& random) {
    uint64_t high = random();
    uint64_t low = random();
    // Forces the version nibble to 4 and the top two bits of the low half to binary 10, so the
    // text has the form of a random UUID.
    high = (high & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;  // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;    // RFC 4122 variant
    return fmt::format("{:08X}-{:04X}-{:04X}-{:04X}-{:012X}", high >> 32, (high >> 16) & 0xFFFF,
                       high & 0xFFFF, low >> 48, low & 0xFFFFFFFFFFFFULL);
}

Identity& identity() {
    static Identity self = [] {
        std::random_device source;
        std::mt19937_64 random(static_cast<uint64_t>(source()) << 32 | source());
        return Identity{uuidFrom(random), static_cast<int>(::getpid()), 0};
    }();
    return self;
}

}  // namespace

NSProcessInfo& NSProcessInfo::processInfo() {
    static NSProcessInfo info;
    return info;
}

std::string NSProcessInfo::globallyUniqueString() {
    std::lock_guard<std::mutex> guard(lock());
    Identity& self = identity();
    // The counter is pre-incremented, so the first text ends in 0000000000000001; it is printed as
    // 16 uppercase hex digits.
    return fmt::format("{}-{}-{:016X}", self.uuid, self.processIdentifier, ++self.counter);
}

int NSProcessInfo::processIdentifier() const {
    std::lock_guard<std::mutex> guard(lock());
    return identity().processIdentifier;
}

void NSProcessInfo::setSeed(uint64_t seed) {
    std::lock_guard<std::mutex> guard(lock());
    std::mt19937_64 random(seed);
    Identity& self = identity();
    self.uuid = uuidFrom(random);
    // A seeded identifier lies in 1000..90999, so it is always positive.
    self.processIdentifier = 1000 + static_cast<int>(random() % 90000);
    self.counter = 0;
}
