#pragma once
// A small HTTP server on 127.0.0.1 at a port the system picks, for tests of
// URL loading and the web view. Routes are added before start(); every
// request is recorded as it arrives. A handler may hold its answer until
// release() (or the server's end), so a test can keep a transfer in flight
// without sleeping.
//
// start() returns once the server runs: the server's stop() only reaches a
// server that is already listening, so a stop() that came first would leave
// the listening thread, and the join() after it, waiting forever.

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

class LoopbackServer {
public:
    struct Seen {
        std::string target;  // path and query
        httplib::Headers headers;
        std::string header(const std::string& name) const {
            auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
        bool has(const std::string& name) const { return headers.count(name) > 0; }
    };

    LoopbackServer() {
        // One request per connection: a kept-alive connection would hold the
        // server's worker (and its stop) until the keep-alive timeout.
        m_server.set_keep_alive_max_count(1);
        m_server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            std::lock_guard lock(m_mutex);
            m_seen.push_back({request.target, request.headers});
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    ~LoopbackServer() { stop(); }

    httplib::Server& routes() { return m_server; }

    // The port, or 0 when no loopback port could be bound.
    int start() {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0) {
            return 0;
        }
        // The socket listens from here on; connections wait in its backlog.
        m_thread = std::thread([this] {
            m_server.listen_after_bind();
            std::lock_guard lock(m_mutex);
            m_listenEnded = true;
            m_stateChanged.notify_all();
        });
        // Nothing signals the start of the server's loop, so this looks again
        // every millisecond; it is a matter of the thread being scheduled.
        std::unique_lock lock(m_mutex);
        while (!m_server.is_running() && !m_listenEnded) {
            m_stateChanged.wait_for(lock, std::chrono::milliseconds(1));
        }
        return m_port;
    }
    void stop() {
        release();
        if (m_thread.joinable()) {
            m_server.stop();
            m_thread.join();
        }
    }

    int port() const { return m_port; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    std::vector<Seen> seen() const {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

    // For handlers: tell the test the request is here, then wait for release().
    void arriveAndHold() {
        {
            std::lock_guard lock(m_mutex);
            if (!m_arrivedSet) {
                m_arrivedSet = true;
                m_arrived.set_value();
            }
        }
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_isReleased; });
    }
    // For the test: blocks until a held handler has been reached.
    void waitForArrival() { m_arrivedFuture.wait(); }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_isReleased = true;
        }
        m_released.notify_all();
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::promise<void> m_arrived;
    std::future<void> m_arrivedFuture = m_arrived.get_future();
    bool m_arrivedSet = false;
    std::condition_variable m_released;
    bool m_isReleased = false;
    std::condition_variable m_stateChanged;
    bool m_listenEnded = false;
};
