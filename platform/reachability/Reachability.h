#pragma once
// Network reachability of the simulated device: one network, whose status
// tests and the host set. A monitor that is notifying posts
// kReachabilityChangedNotification (object: the monitor) on the main run
// loop after each change, one post per change.
//
// Threads: the status may be read and set from any thread; startNotifier,
// stopNotifier and resetShared belong to the main thread.

#include <atomic>
#include <memory>

enum NetworkStatus {
    NotReachable = 0,
    ReachableViaWiFi = 1,
    ReachableViaWWAN = 2,
};

inline constexpr const char* kReachabilityChangedNotification = "kReachabilityChangedNotification";

class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    // The monitor of the general internet connection; every caller gets the same one.
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();
    static Reachability& shared();
    // Tests: a fresh monitor (reachable over Wi-Fi, not notifying).
    static void resetShared();

    Reachability() = default;
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    NetworkStatus currentReachabilityStatus() const { return m_status.load(); }
    bool isReachable() const { return currentReachabilityStatus() != NotReachable; }

    // Always succeeds here; true as the platform answers when the notifier runs.
    bool startNotifier();
    void stopNotifier();
    bool isNotifying() const { return m_notifying.load(); }

    // Tests and the host: the network changes.
    void setSimulatedStatus(NetworkStatus status);

private:
    std::atomic<NetworkStatus> m_status{ReachableViaWiFi};
    std::atomic<bool> m_notifying{false};
};
