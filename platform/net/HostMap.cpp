#include "platform/net/HostMap.h"

#include <algorithm>
#include <cctype>

#include <arpa/inet.h>

#include "platform/log/Log.h"

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Literal addresses only: a name (even "localhost") is resolved elsewhere and
// could lead off the machine.
bool isLoopback(const std::string& address) {
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool validPort(int port) {
    return port > 0 && port <= 65535;
}

}  // namespace

HostMap& HostMap::shared() {
    static HostMap map;
    return map;
}

bool HostMap::map(const std::string& host, int port, const std::string& targetHost, int targetPort) {
    std::string target = targetHost;
    if (target.size() > 2 && target.front() == '[' && target.back() == ']') {
        target = target.substr(1, target.size() - 2);
    }
    if (!isLoopback(target)) {
        LXLog("refusing to map {}:{} to {}: only loopback addresses are allowed", host, port, targetHost);
        return false;
    }
    if (host.empty() || host.find_first_of(":/[] ") != std::string::npos || !validPort(port) ||
        !validPort(targetPort)) {
        LXLog("refusing to map {}:{} to {}:{}: not a host name and ports", host, port, targetHost,
              targetPort);
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_entries[{lowered(host), port}] = {target, targetPort};
    return true;
}

bool HostMap::isLoopbackAddress(const std::string& address) {
    if (address.size() > 2 && address.front() == '[' && address.back() == ']') {
        return isLoopback(address.substr(1, address.size() - 2));
    }
    return isLoopback(address);
}

bool HostMap::reachesLoopback(const std::string& host, int port) const {
    return isLoopbackAddress(host) || lookup(host, port).has_value();
}

void HostMap::unmap(const std::string& host, int port) {
    std::lock_guard lock(m_mutex);
    m_entries.erase({lowered(host), port});
}

void HostMap::reset() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

std::optional<std::pair<std::string, int>> HostMap::lookup(const std::string& host, int port) const {
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find({lowered(host), port});
    if (it == m_entries.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::vector<std::string> HostMap::connectToEntries() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& [from, to] : m_entries) {
        bool v6 = to.first.find(':') != std::string::npos;
        out.push_back(fmt::format("{}:{}:{}{}{}:{}", from.first, from.second, v6 ? "[" : "", to.first,
                                  v6 ? "]" : "", to.second));
    }
    return out;
}

void HostMap::setLoopbackOnly(bool on) {
    std::lock_guard lock(m_mutex);
    m_loopbackOnly = on;
}

bool HostMap::isLoopbackOnly() const {
    std::lock_guard lock(m_mutex);
    return m_loopbackOnly;
}

bool HostMap::admits(const std::string& host, int port) {
    if (!isLoopbackOnly() || reachesLoopback(host, port)) {
        return true;
    }
    noteRefusal(fmt::format("{}:{}", host, port));
    return false;
}

void HostMap::noteRefusedAddress(const std::string& address) {
    noteRefusal(address);
}

void HostMap::noteRefusal(std::string what) {
    LXLog("refusing a connection to {}: only this machine is reachable", what);
    std::lock_guard lock(m_mutex);
    m_refusals.push_back(std::move(what));
}

std::vector<std::string> HostMap::takeRefusals() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_refusals, {});
}
