#pragma once
// Command-line options of the wayfel host.

#include <optional>
#include <string>
#include <vector>

struct HostOptions {
    std::optional<std::string> device;  // bundled device name or device file
    std::optional<std::string> bundleId;
    std::optional<std::string> dataDir;
    std::optional<std::string> locale;
    std::optional<std::string> timeZone;
    std::optional<std::string> systemVersion;
    std::optional<std::string> now;  // ISO 8601 start of the clock
    std::optional<std::string> settings;
    std::optional<std::string> snapshots;  // folder for snapshot PNGs
    // The CPU seconds a hosted page's scripts may spend (the device's ten
    // when unset). Instruction counters run scripts tens of times slower.
    std::optional<double> scriptSeconds;
    bool interactive = false;
    bool verbose = false;
    bool keep = false;  // keep the temporary data folder at exit
    bool help = false;
    std::optional<std::string> scenario;  // a file, or "-" for standard input; none runs the demo

    // nullopt with a message naming the offending argument.
    static std::optional<HostOptions> parse(const std::vector<std::string>& args, std::string* error);
    static std::string usage();
};
