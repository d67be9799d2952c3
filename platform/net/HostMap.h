#pragma once
// Sends connections for chosen host names to servers on this machine: a
// request for "http://pages.wayfel.test:8123/x" can reach 127.0.0.1:40111
// while its URL text and Host header stay as written. Only loopback targets
// are accepted, so a mapping can never send traffic anywhere else. Host names
// match without regard to case.
//
// Loopback-only mode (tests, and the host's runs against its stand-ins) keeps
// every connection on this machine: URL loading refuses at once, before any
// name is looked up, a host that is neither mapped nor a loopback address,
// whether a load starts there or a redirect leads there; and, as a last
// guard, the transport refuses a connection to any address off the machine.
// Each refusal is kept until taken, so a test can fail for a load that tried
// to leave. The mode is not a mapping: reset() keeps it.
//
// Any thread.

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

    // Whether a numeric address (IPv4, or IPv6 in brackets or not) is on this machine.
    static bool isLoopbackAddress(const std::string& address);

    void setLoopbackOnly(bool on);
    bool isLoopbackOnly() const;
    // Whether a connection to host:port may be made: always, unless the mode
    // is on and it would leave the machine; a refusal is logged and kept.
    bool admits(const std::string& host, int port);
    // For the transport: a connection to an address off the machine was
    // refused; logged and kept.
    void noteRefusedAddress(const std::string& address);
    // The refusals since the last call, oldest first ("host:port" or the
    // address), and forgets them.
    std::vector<std::string> takeRefusals();

private:
    void noteRefusal(std::string what);

    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, int>, std::pair<std::string, int>> m_entries;
    bool m_loopbackOnly = false;
    std::vector<std::string> m_refusals;
};
