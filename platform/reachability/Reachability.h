#pragma once
// Network reachability of the simulated device: one network, whose status
// tests and the host set. A monitor that is notifying posts
// kReachabilityChangedNotification (object: the monitor) on the main run
// loop after each change, one post per change.
//
// Beside the status, the platform's raw flags for the zero address (the
// general internet connection): reachable (and over WWAN) follow the status;
// "connection required" and "transient connection" are set by tests and the
// host, and so is a failure to read the flags at all.
//
// Threads: the status may be read and set from any thread; startNotifier,
// stopNotifier and resetShared belong to the main thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

enum NetworkStatus {
    NotReachable = 0,
    ReachableViaWiFi = 1,
    ReachableViaWWAN = 2,
};

// The platform's reachability flags (the bits this layer sets).
enum SCNetworkReachabilityFlags : uint32_t {
    kSCNetworkReachabilityFlagsTransientConnection = 1u << 0,
    kSCNetworkReachabilityFlagsReachable = 1u << 1,
    kSCNetworkReachabilityFlagsConnectionRequired = 1u << 2,
    kSCNetworkReachabilityFlagsIsWWAN = 1u << 18,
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

    // The flags for the zero address; nullopt when they cannot be read.
    std::optional<uint32_t> reachabilityFlags() const;

    // Tests and the host: the network changes.
    void setSimulatedStatus(NetworkStatus status);
    // Tests and the host: the flags beside the status (kept across changes of the status).
    struct SimulatedFlags {
        bool connectionRequired = false;
        bool transientConnection = false;
        bool unreadable = false;
    };
    void setSimulatedFlags(SimulatedFlags flags);

private:
    std::atomic<NetworkStatus> m_status{ReachableViaWiFi};
    std::atomic<bool> m_notifying{false};
    std::atomic<bool> m_connectionRequired{false};
    std::atomic<bool> m_transientConnection{false};
    std::atomic<bool> m_flagsUnreadable{false};
};
