#include "host/Host.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "host/DemoScenario.h"
#include "host/ScenarioRunner.h"
#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/intl/ISO8601.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"

bool Host::boot(const HostOptions& options, std::string* error) {
    DeviceProfile device;
    if (options.device) {
        auto loaded = DeviceProfile::load(*options.device, error);
        if (!loaded) {
            return false;
        }
        device = *loaded;
    }
    if (options.bundleId) {
        device.bundleIdentifier = *options.bundleId;
    }
    if (options.locale) {
        device.localeIdentifier = *options.locale;
    }
    if (options.timeZone) {
        device.timeZone = *options.timeZone;
    }
    if (options.systemVersion) {
        device.systemVersion = *options.systemVersion;
    }
    if (options.dataDir) {
        device.dataDir = *options.dataDir;
    } else if (device.dataDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "wayfel-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            *error = "cannot create a temporary data folder";
            return false;
        }
        device.dataDir = pattern;
    }
    m_dataDir = device.dataDir.string();
    m_out << "data folder: " << m_dataDir << "\n";
    DeviceProfile::setCurrent(device);
    if (!device.createFolders()) {
        *error = "cannot create the device's folders under " + m_dataDir;
        return false;
    }

    double start = RunLoop::kDefaultStartTime;
    m_realTime = options.interactive;
    if (options.now) {
        auto parsed = parseISO8601(*options.now);
        if (!parsed) {
            *error = "--now needs an ISO 8601 time such as 2015-06-01T12:00:00Z, not \"" + *options.now + "\"";
            return false;
        }
        start = *parsed;
    } else if (m_realTime) {
        start = RunLoop::wallClockNow();
    }
    RunLoop::resetMain(m_realTime ? RunLoop::ClockMode::Real : RunLoop::ClockMode::Virtual, start);

    Settings& settings = Settings::shared();
    if (!options.scenario && !options.interactive) {
        // The demo brings its own test values; a settings file or the environment still wins.
        for (const auto& [key, value] : DemoScenario::generatedSettings()) {
            settings.set(key, value);
        }
    }
    if (options.settings && !settings.loadFile(*options.settings, error)) {
        return false;
    }
    settings.loadEnvironment();

    NSBundle::resetMainBundle();
    NSUserDefaults::resetStandardUserDefaults();
    NSNotificationCenter::resetDefaultCenter();
    LXLog("booted {} ({}), bundle {}, data folder {}", device.name, device.systemVersion,
          device.bundleIdentifier.empty() ? "(none)" : device.bundleIdentifier, m_dataDir);
    return true;
}

int Host::run(const HostOptions& options) {
    ScenarioRunner runner(m_out, m_err);
    runner.driver().setSnapshotFolder(options.snapshots ? std::filesystem::path(*options.snapshots)
                                                        : std::filesystem::path(m_dataDir) / "snapshots");
    int code = 0;
    if (options.interactive) {
        code = runner.runInteractive(STDIN_FILENO);
    } else if (!options.scenario) {
        std::istringstream demo(DemoScenario::script());
        code = runner.runScript(demo, "demo");
    } else if (*options.scenario == "-") {
        code = runner.runScript(std::cin, "stdin");
    } else {
        std::ifstream file(*options.scenario);
        if (!file) {
            m_err << "wayfel: cannot read scenario " << *options.scenario << "\n";
            return 2;
        }
        code = runner.runScript(file, *options.scenario);
    }
    shutdown();
    return code;
}

void Host::shutdown() {
    RunLoop::main().runUntilIdle();
    if (!NSUserDefaults::standardUserDefaults().synchronize()) {
        m_err << "wayfel: could not write the user defaults (see the log)\n";
    }
}
