/*
 * Records analytics events in memory and appends each one as a JSON line to a file in the caches
 * directory. A single shared client is made on first use. startSession must come first: before it,
 * events are dropped and the first is logged, and an empty key leaves recording off. Each event
 * goes into a bounded in-memory list and into a bounded list of unwritten lines. Every log tries
 * to append all unwritten lines, clearing them only when the write succeeds, so a failed write is
 * retried with the next event.
 */
#include "platform/analytics/AnalyticsClient.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/files/FileSystem.h"
#include "platform/intl/ISO8601.h"
#include "platform/json/JSONText.h"
#include "platform/log/Log.h"

namespace {
// This guards only the making and resetting of the shared client; each client's members use its
// own m_mutex.
std::mutex g_sharedMutex;
std::unique_ptr<AnalyticsClient> g_shared;

std::string lineFor(const AnalyticsEvent& event) {
    nlohmann::json json;
    json["name"] = event.name;
    json["parameters"] = event.parameters;
    json["time"] = formatISO8601(event.time);
    if (event.location) {
        // With no location, the key is still written as null, so every line has the same keys.
        json["location"] = {{"latitude", event.location->latitude},
                            {"longitude", event.location->longitude},
                            {"horizontalAccuracy", event.location->horizontalAccuracy},
                            {"verticalAccuracy", event.location->verticalAccuracy}};
    } else {
        json["location"] = nullptr;
    }
    // Invalid UTF-8 in a name or parameter is replaced rather than lost.
    return jsonText(json);
}
}  // namespace

AnalyticsClient& AnalyticsClient::sharedClient() {
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared) {
        g_shared.reset(new AnalyticsClient);
    }
    return *g_shared;
}

// Destroys the client: references that sharedClient returned earlier must not be used afterwards.
void AnalyticsClient::resetSharedClient() {
    std::lock_guard lock(g_sharedMutex);
    g_shared.reset();
}

void AnalyticsClient::startSession(const std::string& appKey) {
    std::lock_guard lock(m_mutex);
    m_started = true;
    // An empty key still marks the session as started, so later events are dropped without any
    // log.
    m_recording = !appKey.empty();
    m_path = DeviceProfile::current().cachesDir() / "analytics" / "events.jsonl";
    if (!m_recording) {
        LXLog("no analytics application key: events are not recorded");
    }
}

bool AnalyticsClient::isRecording() const {
    std::lock_guard lock(m_mutex);
    return m_recording;
}

void AnalyticsClient::logEvent(const std::string& name) {
    logEvent(name, {});
}

void AnalyticsClient::logEvent(const std::string& name,
                               const std::map<std::string, std::string>& parameters) {
    std::lock_guard lock(m_mutex);
    if (!m_recording) {
        // Only the first event before startSession is logged. Drops after an empty-key session are
        // not.
        if (!m_started && !m_loggedDropped) {
            m_loggedDropped = true;
            LXLog("analytics event \"{}\" before the session started: dropped", name);
        }
        return;
    }
    // The event is stamped with the main run loop's time and the last location set, however old it
    // is.
    AnalyticsEvent event{name, parameters, RunLoop::main().now(), m_location};
    m_unwritten.push_back(lineFor(event));
    m_events.push_back(std::move(event));
    // The oldest entry goes once the limit is passed. Unwritten lines are bounded too, so during a
    // long write failure the oldest lines are lost for good.
    if (m_events.size() > kMemoryLimit) {
        m_events.pop_front();
    }
    if (m_unwritten.size() > kMemoryLimit) {
        m_unwritten.pop_front();
    }
    writePendingLocked();
}

// The caller holds m_mutex. All pending lines are sent in one append, so a retry after a failure
// rewrites them in order.
void AnalyticsClient::writePendingLocked() {
    std::string lines;
    for (const auto& line : m_unwritten) {
        lines += line;
        lines += '\n';
    }
    FileStatus written = FileSystem::current().appendToFile(m_path, lines);
    if (written) {
        m_unwritten.clear();
        m_loggedWriteFailure = false;
        return;
    }
    // The failure is logged once; a later success resets the flag, so the next failure is logged
    // again.
    if (!m_loggedWriteFailure) {
        m_loggedWriteFailure = true;
        LXLog("could not write analytics events ({}); keeping them in memory", written.message());
    }
}

void AnalyticsClient::setLatestLocation(double latitude, double longitude, float horizontalAccuracy,
                                        float verticalAccuracy) {
    std::lock_guard lock(m_mutex);
    // This applies only to events logged afterwards.
    m_location = AnalyticsLocation{latitude, longitude, horizontalAccuracy, verticalAccuracy};
}

std::vector<AnalyticsEvent> AnalyticsClient::events() const {
    std::lock_guard lock(m_mutex);
    return {m_events.begin(), m_events.end()};
}

std::vector<std::string> AnalyticsClient::eventNames() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& event : m_events) {
        names.push_back(event.name);
    }
    return names;
}

size_t AnalyticsClient::unwrittenCount() const {
    std::lock_guard lock(m_mutex);
    return m_unwritten.size();
}

std::filesystem::path AnalyticsClient::filePath() const {
    std::lock_guard lock(m_mutex);
    return m_path;
}
