#pragma once
// Boots the simulated device for the wayfel host: device profile, data
// folder, settings, clock and the process-wide services, then hands commands
// to a ScenarioRunner. Main thread only.

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "host/HostOptions.h"

class StandInServer;

class Host {
public:
    Host(std::ostream& out, std::ostream& err);
    ~Host();

    // false with a message when an option names something unusable.
    bool boot(const HostOptions& options, std::string* error);
    // Runs the scenario the options name (or the demo, or the prompt); the process's exit code.
    int run(const HostOptions& options);
    // Lets due work finish and writes what a running app would have written.
    void shutdown();

    const std::string& dataDir() const { return m_dataDir; }

    // The stand-ins for the maker's services, when the host started them.
    StandInServer* standIns() const { return m_standIns.get(); }

private:
    bool startStandIns(std::string* error);
    // Opens the scenario file the options name (none for the demo, the
    // prompt or standard input); false with the reason when it can't be read.
    bool openScenario(const HostOptions& options, std::string* error);
    // A data folder the host made for this run goes at exit, except the
    // snapshots taken into it: their paths were printed for the user.
    void removeTemporaryDataFolder();

    std::ostream& m_out;
    std::ostream& m_err;
    std::string m_dataDir;
    bool m_temporaryDataDir = false;  // made by the host and not kept
    std::filesystem::path m_snapshots;
    bool m_realTime = false;
    std::unique_ptr<StandInServer> m_standIns;
    int m_scenario = -1;  // the scenario file, opened before the boot and read by the run
};
