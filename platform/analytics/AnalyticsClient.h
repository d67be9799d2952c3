#pragma once
// The analytics service's client, simulated: events are kept in memory for
// tests and the host and appended, one JSON object per line, to
// <caches>/analytics/events.jsonl:
//   {"name": ..., "parameters": {...}, "time": "2015-06-01T12:00:00Z",
//    "location": {"latitude", "longitude", "horizontalAccuracy", "verticalAccuracy"} or null}
// Nothing is recorded before a session has started, nor after a session
// started with an empty application key. A line that cannot be written is
// kept and written with the next event that can be; the failure is logged
// once until a write succeeds again. The application key is never logged.
//
// Threads: every member may be called from any thread.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct AnalyticsLocation {
    double latitude = 0;
    double longitude = 0;
    float horizontalAccuracy = 0;
    float verticalAccuracy = 0;
};

struct AnalyticsEvent {
    std::string name;
    std::map<std::string, std::string> parameters;
    double time = 0;  // seconds since 1970, from the main run loop's clock
    std::optional<AnalyticsLocation> location;
};

class AnalyticsClient {
public:
    static AnalyticsClient& sharedClient();
    // Tests: forget the session, the events and the location (the file stays).
    static void resetSharedClient();

    // The memory keeps this many of the newest events (and unwritten lines).
    static constexpr size_t kMemoryLimit = 10000;

    void startSession(const std::string& appKey);
    bool isRecording() const;

    void logEvent(const std::string& name);
    void logEvent(const std::string& name, const std::map<std::string, std::string>& parameters);
    void setLatestLocation(double latitude, double longitude, float horizontalAccuracy,
                           float verticalAccuracy);

    // The recorded events, oldest first.
    std::vector<AnalyticsEvent> events() const;
    // Names only, for quick checks.
    std::vector<std::string> eventNames() const;
    // Lines not yet written to the file.
    size_t unwrittenCount() const;
    std::filesystem::path filePath() const;

private:
    AnalyticsClient() = default;
    void writePendingLocked();

    mutable std::mutex m_mutex;
    bool m_started = false;
    bool m_recording = false;
    bool m_loggedDropped = false;
    bool m_loggedWriteFailure = false;
    std::filesystem::path m_path;
    std::optional<AnalyticsLocation> m_location;
    std::deque<AnalyticsEvent> m_events;
    std::deque<std::string> m_unwritten;
};
