#include "host/Host.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/LXProcess.h"
#include "core/settings/LXGeneratedSettings.h"
#include "host/DemoScenario.h"
#include "host/HostSignals.h"
#include "host/ScenarioRunner.h"
#include "host/standins/StandInServer.h"
#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/intl/ISO8601.h"
#include "platform/location/LocationSimulator.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapViewPainter.h"
#include "platform/net/HostMap.h"
#include "platform/settings/Settings.h"
#include "platform/watch/WatchSimulator.h"
#include "platform/web/JSContextHost.h"

namespace {

// The names the stand-ins answer to: configured like the maker's hosts, and
// mapped to loopback so that the URLs the app writes stay as they are.
constexpr const char* kStandInPageHost = "pages.wayfel.test";
constexpr const char* kStandInDomain = "wayfel.test";
constexpr const char* kStandInHotelHost = "hotels.wayfel.test";
// The map vendor's web services (street-level stills).
constexpr const char* kStandInMapVendorHost = "maps.wayfel.test";
// The well-known web server of the rating prompt's network test.
constexpr const char* kStandInWellKnownHost = "www.wayfel.test";

// A fresh password for this run's stand-ins: 32 letters and digits.
std::string generatedPassword() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::string password;
    for (int i = 0; i < 32; ++i) {
        password += alphabet[device() % (sizeof alphabet - 1)];
    }
    return password;
}

}  // namespace

Host::Host(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

Host::~Host() {
    // The app goes down in order while the platform under it is still there.
    LXResetProcessState();
    if (m_standIns) {
        m_standIns->stop();
    }
    if (m_temporaryDataDir) {
        if (HostSignals::installed()) {
            HostSignals::runCleanup();  // once, whichever end comes first
        } else {
            removeTemporaryDataFolder();
        }
    }
    if (m_scenario >= 0) {
        ::close(m_scenario);
    }
}

bool Host::openScenario(const HostOptions& options, std::string* error) {
    if (!options.scenario || *options.scenario == "-" || m_scenario >= 0) {
        return true;
    }
    const std::string& path = *options.scenario;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot read scenario " + path + ": " + std::strerror(errno);
        return false;
    }
    // A folder opens but reads as nothing at all: a run of no commands that seems to succeed.
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(fd);
        *error = "cannot read scenario " + path + ": " + std::strerror(EISDIR);
        return false;
    }
    m_scenario = fd;
    return true;
}

void Host::removeTemporaryDataFolder() {
    namespace fs = std::filesystem;
    const fs::path root = m_dataDir;
    const fs::path snapshots = root / "snapshots";
    std::error_code ec;
    const bool keepSnapshots =
        m_snapshots == snapshots && fs::is_directory(snapshots, ec) && !fs::is_empty(snapshots, ec);
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, ec)) {
        if (!(keepSnapshots && entry.path() == snapshots)) {
            entries.push_back(entry.path());
        }
    }
    // remove_all takes symbolic links themselves, never what they point to.
    for (const fs::path& entry : entries) {
        if (fs::remove_all(entry, ec) == static_cast<std::uintmax_t>(-1) || ec) {
            m_err << "wayfel: could not remove " << entry.string() << ": " << ec.message() << "\n";
            return;
        }
    }
    if (!keepSnapshots && !fs::remove(root, ec)) {
        m_err << "wayfel: could not remove " << root.string() << ": " << ec.message() << "\n";
    }
}

bool Host::startStandIns(std::string* error) {
    Settings& settings = Settings::shared();
    std::string password = settings.valueOr("page.password", "");
    if (password.empty()) {
        password = generatedPassword();
        settings.set("page.password", password);
    }
    StandInServer::Options options;
    options.password = password;
    options.hotelSecret = settings.valueOr("hotels.signingSecret", "");
    options.wellKnownHost = kStandInWellKnownHost;
    for (const char* secret : {"edition0.googleStreetViewSecret", "edition1.googleStreetViewSecret"}) {
        if (std::string value = settings.valueOr(secret, ""); !value.empty()) {
            options.streetViewSecrets.push_back(value);
        }
    }
    m_standIns = std::make_unique<StandInServer>(options);
    int port = m_standIns->start();
    if (port <= 0) {
        *error = "cannot start the stand-in services on loopback";
        return false;
    }
    // A run against the stand-ins stays on this machine: any other host is refused.
    HostMap::shared().setLoopbackOnly(true);
    HostMap::shared().map(kStandInPageHost, port, "127.0.0.1", port);
    settings.set("hosts.page", "http://" + std::string(kStandInPageHost) + ":" + std::to_string(port));
    settings.set("hosts.pageDomain", kStandInDomain);
    // These answer on the ordinary port, so scenarios can name their pages
    // and print the same addresses every run: the maker's domain (its
    // "/redirect"), the hotel service, the well-known web server and the map
    // vendor's web services.
    HostMap::shared().map(kStandInDomain, 80, "127.0.0.1", port);
    HostMap::shared().map(kStandInHotelHost, 80, "127.0.0.1", port);
    settings.set("hosts.hotels", "http://" + std::string(kStandInHotelHost));
    HostMap::shared().map(kStandInWellKnownHost, 80, "127.0.0.1", port);
    settings.set("hosts.networkTest", "http://" + std::string(kStandInWellKnownHost) + "/");
    HostMap::shared().map(kStandInMapVendorHost, 80, "127.0.0.1", port);
    settings.set("hosts.mapVendorWebServices", "http://" + std::string(kStandInMapVendorHost));
    m_out << "stand-ins: " << settings.valueOr("hosts.page", "") << "\n";
    return true;
}

bool Host::boot(const HostOptions& options, std::string* error) {
    // What the user named is checked before anything is made or started.
    DeviceProfile device;
    if (options.device) {
        auto loaded = DeviceProfile::load(*options.device, error);
        if (!loaded) {
            return false;
        }
        device = *loaded;
    }
    if (!openScenario(options, error)) {
        return false;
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
        m_temporaryDataDir = !options.keep;
        // It holds the stand-ins' password: it goes however the run ends.
        if (m_temporaryDataDir && HostSignals::installed()) {
            HostSignals::setCleanup([this] { removeTemporaryDataFolder(); });
        }
    }
    m_dataDir = device.dataDir.string();
    m_out << "data folder: " << m_dataDir << "\n";
    DeviceProfile::setCurrent(device);
    if (!device.createFolders()) {
        *error = "cannot create the device's folders under " + m_dataDir;
        return false;
    }
    // The location platform keeps its state in the device's folder: read it now the device is known.
    LocationSimulator::reset();
    WatchSimulator::reset();

    double start = RunLoop::kDefaultStartTime;
    m_realTime = options.interactive;
    if (options.now) {
        auto parsed = parseISO8601(*options.now);
        if (!parsed) {
            *error =
                "--now needs an ISO 8601 time such as 2015-06-01T12:00:00Z, not \"" + *options.now + "\"";
            return false;
        }
        start = *parsed;
    } else if (m_realTime) {
        start = RunLoop::wallClockNow();
    }
    RunLoop::resetMain(m_realTime ? RunLoop::ClockMode::Real : RunLoop::ClockMode::Virtual, start);
    if (!m_realTime) {
        // A scripted run hands out the same unique texts (the watch's identifiers) every time.
        NSProcessInfo::setSeed(static_cast<uint64_t>(start));
    }

    Settings& settings = Settings::shared();
    // Without deployment settings, the maker's services are the stand-ins.
    const bool againstStandIns = !options.settings && !std::getenv("WAYFEL_SETTINGS");
    if ((!options.scenario && !options.interactive) || againstStandIns) {
        // The demo, and every run against the stand-ins, brings its own test
        // values; a settings file or the environment still wins.
        for (const auto& [key, value] : LXGeneratedSettings()) {
            settings.set(key, value);
        }
    }
    if (options.settings && !settings.loadFile(*options.settings, error)) {
        return false;
    }
    settings.loadEnvironment();
    if (againstStandIns && !startStandIns(error)) {
        return false;
    }

    if (options.scriptSeconds) {
        JSContextHost::ScriptLimits limits = JSContextHost::scriptLimits();
        limits.seconds = *options.scriptSeconds;
        JSContextHost::setScriptLimits(limits);
    }
    registerMapViewPainter();
    NSBundle::resetMainBundle();
    NSUserDefaults::resetStandardUserDefaults();
    NSNotificationCenter::resetDefaultCenter();
    LXLog("booted {} ({}), bundle {}, data folder {}", device.name, device.systemVersion,
          device.bundleIdentifier.empty() ? "(none)" : device.bundleIdentifier, m_dataDir);
    return true;
}

int Host::run(const HostOptions& options) {
    ScenarioRunner runner(m_out, m_err);
    m_snapshots = options.snapshots ? std::filesystem::path(*options.snapshots)
                                    : std::filesystem::path(m_dataDir) / "snapshots";
    runner.driver().setSnapshotFolder(m_snapshots);
    runner.setStandIns(m_standIns.get());
    int code = 0;
    if (options.interactive) {
        code = runner.runInteractive(STDIN_FILENO);
    } else if (!options.scenario) {
        std::istringstream demo(DemoScenario::script());
        code = runner.runScript(demo, "demo");
    } else if (*options.scenario == "-") {
        // Read past std::cin's buffer, so that a signal stops the wait for the next line.
        StoppableInput input(STDIN_FILENO);
        std::istream in(&input);
        code = runner.runScript(in, "stdin");
    } else {
        std::string error;
        if (!openScenario(options, &error)) {
            m_err << "wayfel: " << error << "\n";
            return 2;
        }
        StoppableInput input(m_scenario);
        std::istream in(&input);
        code = runner.runScript(in, *options.scenario);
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
