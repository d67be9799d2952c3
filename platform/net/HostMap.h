#pragma once
// Sends connections for chosen host names to servers on this machine: a
// request for "http://pages.wayfel.test:8123/x" can reach 127.0.0.1:40111
// while its URL text and Host header stay as written. Only loopback targets
// are accepted, so a mapping can never send traffic anywhere else. Host names
// match without regard to case. Any thread.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class HostMap {
public:
    static HostMap& shared();

    // false (with a log line) when the target is not a loopback address
    // (127.x.x.x or ::1) or a port is outside 1..65535.
    bool map(const std::string& host, int port, const std::string& targetHost, int targetPort);
    void unmap(const std::string& host, int port);
    void reset();

    // Where a connection to host:port goes instead, if mapped.
    std::optional<std::pair<std::string, int>> lookup(const std::string& host, int port) const;
    // Whether a connection to host:port stays on this machine: it is mapped, or
    // the host is a loopback address (IPv6 in brackets or not).
    bool reachesLoopback(const std::string& host, int port) const;
    // Every mapping as "host:port:target:targetPort" (curl's connect-to form).
    std::vector<std::string> connectToEntries() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, int>, std::pair<std::string, int>> m_entries;
};
