/*
 * Keeps one process-wide monitor, created on first request under a mutex and dropped by
 * resetShared. A change of status is logged, then announced by a task on the main run loop that
 * checks, when it runs, that the monitor still exists and is notifying. The raw flags are rebuilt
 * on each read from the current status and the three simulated flag settings.
 */
#include "platform/reachability/Reachability.h"

#include <mutex>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/log/Log.h"

namespace {
std::mutex g_sharedMutex;
std::shared_ptr<Reachability> g_shared;

const char* statusName(NetworkStatus status) {
    switch (status) {
        case NotReachable:
            return "not reachable";
        case ReachableViaWiFi:
            return "reachable via Wi-Fi";
        case ReachableViaWWAN:
            return "reachable via WWAN";
    }
    return "unknown";
}
}  // namespace

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared) {
        g_shared = std::make_shared<Reachability>();
    }
    return g_shared;
}

Reachability& Reachability::shared() {
    return *reachabilityForInternetConnection();
}

// The pointer is taken out under the lock and stopped outside it; the next request builds a fresh
// monitor, while holders of the old one keep an object that posts nothing unless started again.
void Reachability::resetShared() {
    std::shared_ptr<Reachability> old;
    {
        std::lock_guard lock(g_sharedMutex);
        old = std::move(g_shared);
    }
    if (old) {
        old->stopNotifier();
    }
}

bool Reachability::startNotifier() {
    m_notifying = true;
    return true;
}

void Reachability::stopNotifier() {
    m_notifying = false;
}

void Reachability::setSimulatedStatus(NetworkStatus status) {
    // exchange sets and compares in one step, so setting the status the monitor already has logs
    // and posts nothing, and of two threads making the same change only one posts.
    if (m_status.exchange(status) == status) {
        return;
    }
    LXLog("network now {}", statusName(status));
    // The task holds only a weak reference, so a monitor dropped before the task runs posts
    // nothing.
    std::weak_ptr<Reachability> weak = weak_from_this();
    RunLoop::main().post([weak] {
        auto self = weak.lock();
        if (self && self->isNotifying()) {
            NSNotificationCenter::defaultCenter().postNotificationName(kReachabilityChangedNotification,
                                                                       self.get());
        }
    });
}

// Unreadable wins over everything else. Example: WWAN with connection required gives 2 | 262144 |
// 4 = 262150.
std::optional<uint32_t> Reachability::reachabilityFlags() const {
    if (m_flagsUnreadable) {
        return std::nullopt;
    }
    uint32_t flags = 0;
    NetworkStatus status = currentReachabilityStatus();
    if (status != NotReachable) {
        flags |= kSCNetworkReachabilityFlagsReachable;
    }
    if (status == ReachableViaWWAN) {
        flags |= kSCNetworkReachabilityFlagsIsWWAN;
    }
    if (m_connectionRequired) {
        flags |= kSCNetworkReachabilityFlagsConnectionRequired;
    }
    if (m_transientConnection) {
        flags |= kSCNetworkReachabilityFlagsTransientConnection;
    }
    return flags;
}

void Reachability::setSimulatedFlags(SimulatedFlags flags) {
    m_connectionRequired = flags.connectionRequired;
    m_transientConnection = flags.transientConnection;
    m_flagsUnreadable = flags.unreadable;
}
