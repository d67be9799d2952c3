#include "host/HostOptions.h"

#include <charconv>
#include <cmath>
#include <map>

#include "platform/device/DeviceProfile.h"

namespace {

using Field = std::optional<std::string> HostOptions::*;

const std::map<std::string, Field>& valueOptions() {
    static const std::map<std::string, Field> options = {
        {"--device", &HostOptions::device},
        {"--bundle-id", &HostOptions::bundleId},
        {"--data-dir", &HostOptions::dataDir},
        {"--locale", &HostOptions::locale},
        {"--time-zone", &HostOptions::timeZone},
        {"--system-version", &HostOptions::systemVersion},
        {"--now", &HostOptions::now},
        {"--settings", &HostOptions::settings},
        {"--snapshots", &HostOptions::snapshots},
    };
    return options;
}

// A positive number of seconds, as written in full.
std::optional<double> parseSeconds(const std::string& text) {
    double seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) || !(seconds > 0)) {
        return std::nullopt;
    }
    return seconds;
}

}  // namespace

std::optional<HostOptions> HostOptions::parse(const std::vector<std::string>& args, std::string* error) {
    HostOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--interactive") {
            options.interactive = true;
            continue;
        }
        if (arg == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (arg == "--keep") {
            options.keep = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        const bool seconds = name == "--script-seconds";
        auto it = valueOptions().find(name);
        if (seconds || it != valueOptions().end()) {
            if (!value) {
                if (i + 1 >= args.size()) {
                    *error = "option " + name + " needs a value";
                    return std::nullopt;
                }
                value = args[++i];
            }
            if (!seconds) {
                options.*(it->second) = *value;
                continue;
            }
            options.scriptSeconds = parseSeconds(*value);
            if (!options.scriptSeconds) {
                *error = name + " needs a number of seconds above 0, not \"" + *value + "\"";
                return std::nullopt;
            }
            continue;
        }
        if (arg.rfind("--", 0) == 0) {
            *error = "unknown option " + arg;
            return std::nullopt;
        }
        if (options.scenario) {
            *error = "only one scenario may be given (" + *options.scenario + ", " + arg + ")";
            return std::nullopt;
        }
        options.scenario = arg;
    }
    if (options.bundleId && !DeviceProfile::isValidBundleIdentifier(*options.bundleId)) {
        *error = std::string("--bundle-id ") + DeviceProfile::kBundleIdentifierRule;
        return std::nullopt;
    }
    if (options.interactive && options.scenario) {
        *error = "--interactive reads commands from the terminal; give no scenario with it";
        return std::nullopt;
    }
    return options;
}

std::string HostOptions::usage() {
    return "usage: wayfel [options] [SCENARIO]\n"
           "  SCENARIO              a file of commands, one per line ('-' reads standard input);\n"
           "                        none runs the built-in demo\n"
           "  --interactive         read commands at a prompt, with the clock on real time\n"
           "  --device NAME|FILE    bundled device (" +
           DeviceProfile::bundledDeviceNames(", ") +
           ") or a device file\n"
           "  --bundle-id ID        the application's bundle identifier (chooses the edition)\n"
           "  --data-dir DIR        the device's data folder (default: a fresh temporary folder,\n"
           "                        removed at exit but for the snapshots taken into it)\n"
           "  --keep                keep the temporary data folder at exit\n"
           "  --locale ID           locale identifier, e.g. en_GB\n"
           "  --time-zone NAME      IANA time zone, e.g. Europe/London\n"
           "  --system-version V    system version text, e.g. 8.4\n"
           "  --now TIME            ISO 8601 start of the clock, e.g. 2015-06-01T12:00:00Z\n"
           "  --settings FILE       settings file (JSON object of texts); see docs/settings.md\n"
           "  --snapshots DIR       where snapshot PNGs go (default: snapshots/ in the data folder)\n"
           "  --script-seconds S    CPU seconds a hosted page's scripts may spend (default 10)\n"
           "  --verbose             copy log lines to standard error\n"
           "Commands are listed in docs/host.md.\n";
}
