#pragma once
// Boots the simulated device for the wayfel host: device profile, data
// folder, settings, clock and the process-wide services, then hands commands
// to a ScenarioRunner. Main thread only.

#include <ostream>
#include <string>

#include "host/HostOptions.h"

class Host {
public:
    Host(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    // false with a message when an option names something unusable.
    bool boot(const HostOptions& options, std::string* error);
    // Runs the scenario the options name (or the demo, or the prompt); the process's exit code.
    int run(const HostOptions& options);
    // Lets due work finish and writes what a running app would have written.
    void shutdown();

    const std::string& dataDir() const { return m_dataDir; }

private:
    std::ostream& m_out;
    std::ostream& m_err;
    std::string m_dataDir;
    bool m_realTime = false;
};
