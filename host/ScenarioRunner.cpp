#include "host/ScenarioRunner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>

#include <poll.h>
#include <unistd.h>

#include "app/LXProcess.h"
#include "core/settings/LXProjectSettings.h"
#include "core/web/NSString_LX_CoordinateBounds.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "host/HostSignals.h"
#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/intl/ISO8601.h"
#include "platform/intl/NSDate.h"
#include "platform/json/JSONNesting.h"
#include "platform/json/JSONText.h"
#include "platform/log/Log.h"
#include "platform/process/PlatformProcess.h"
#include "platform/settings/Settings.h"
#include "platform/uikit/UIApplication.h"

namespace {

// Seconds of a real-time wait between looks at whether a signal asked the run to stop.
constexpr double kRealWaitSlice = 0.2;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

bool parseNonNegative(std::string_view text, double* out) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0) {
        return false;
    }
    *out = value;
    return true;
}

nlohmann::json coordinateJSON(const CLLocationCoordinate2D& c) {
    return {{"latitude", c.latitude}, {"longitude", c.longitude}};
}

}  // namespace

std::vector<std::string> ScenarioRunner::words(std::string_view line, size_t maxWords, std::string* error) {
    std::vector<std::string> out;
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
    };
    skipSpace();
    while (i < line.size()) {
        if (out.size() + 1 == maxWords) {
            out.emplace_back(trim(line.substr(i)));  // the rest of the line, as it stands
            return out;
        }
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '\\' && i < line.size()) {
                    word += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    word += c;
                }
            }
            if (!closed) {
                *error = "unterminated quote";
                return {};
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                word += line[i++];
            }
        }
        out.push_back(std::move(word));
        skipSpace();
    }
    return out;
}

bool ScenarioRunner::dump(const std::string& what, std::string* error) {
    nlohmann::json doc;
    if (what == "defaults") {
        doc = NSUserDefaults::standardUserDefaults().dictionaryRepresentation();
    } else if (what == "log") {
        doc = Log::lines();
    } else if (what == "clock") {
        RunLoop& loop = RunLoop::main();
        double now = loop.now();
        doc = {{"now", formatISO8601(now)},
               {"timeIntervalSince1970", now},
               {"timeIntervalSinceReferenceDate", now - NSDate::kTimeIntervalSince1970},
               {"mode", loop.clockMode() == RunLoop::ClockMode::Virtual ? "virtual" : "real"},
               {"pending", loop.pendingCount()}};
    } else if (what == "settings") {
        doc = {{"edition", LXProjectSettings::appMode()},
               {"bundleIdentifier", DeviceProfile::current().bundleIdentifier},
               {"appID", LXProjectSettings::appID()},
               {"appName", LXProjectSettings::appName()},
               {"supportEmail", LXProjectSettings::supportEmail()},
               {"shouldUseTranslucentElements", LXProjectSettings::shouldUseTranslucentElements()},
               {"shouldBlurTranslucentElements", LXProjectSettings::shouldBlurTranslucentElements()},
               {"shouldUseExtendedFeatures", LXProjectSettings::shouldUseExtendedFeatures()},
               {"settings", Settings::shared().publicDescription()}};
    } else if (what == "device") {
        doc = DeviceProfile::current().toJSON();
        // The user's settings for background work, as the app reads them.
        const UIApplication& app = UIApplication::sharedApplication();
        static const char* const refresh[] = {"restricted", "denied", "available"};
        doc["backgroundRefresh"] = refresh[static_cast<int>(app.backgroundRefreshStatus())];
        doc["lowPowerMode"] = app.isLowPowerModeEnabled();
    } else if (auto app = m_driver.dump(what)) {
        doc = std::move(*app);
    } else if (auto location = m_location.dump(what)) {
        doc = std::move(*location);
    } else if (auto bridge = m_bridge.dump(what)) {
        doc = std::move(*bridge);
    } else if (auto screen = m_screen.dump(what)) {
        doc = std::move(*screen);
    } else if (auto tools = m_tools.dump(what)) {
        doc = std::move(*tools);
    } else if (auto street = m_street.dump(what)) {
        doc = std::move(*street);
    } else if (auto watch = m_watch.dump(what)) {
        doc = std::move(*watch);
    } else if (auto directions = m_directions.dump(what)) {
        doc = std::move(*directions);
    } else if (auto services = m_services.dump(what)) {
        doc = std::move(*services);
    } else if (auto help = m_help.dump(what)) {
        doc = std::move(*help);
    } else if (auto search = m_search.dump(what)) {
        doc = std::move(*search);
    } else if (auto nearby = m_nearby.dump(what)) {
        doc = std::move(*nearby);
    } else if (auto details = m_details.dump(what)) {
        doc = std::move(*details);
    } else {
        *error =
            "unknown dump \"" + what +
            "\" (defaults, log, clock, settings, device, screen, alerts, notices, opened-urls, analytics, "
            "notifications, page-calls, bridge, bookmarks, map, location, regions, store, standin-requests, "
            "table, editor, statistics, panorama, watch, directions, strip, contacts, composer, rating, "
            "webviewer, hotels, help, whatsnew, nearby, details, gallery, search, recents)";
        return false;
    }
    m_out << "dump " << what << ": " << jsonText(doc) << "\n";
    m_out.flush();
    return true;
}

bool ScenarioRunner::execute(std::string_view rawLine, std::string* error) {
    std::string_view line = trim(rawLine);
    if (line.empty() || line.front() == '#') {
        return true;
    }
    std::vector<std::string> head = words(line, 2, error);
    if (head.empty()) {
        return false;
    }
    const std::string& command = head[0];
    std::string rest = head.size() > 1 ? head[1] : "";

    if (command == "echo") {
        m_out << rest << "\n";
        return true;
    }
    if (command == "wait") {
        double seconds = 0;
        if (!parseNonNegative(rest, &seconds)) {
            *error = "wait needs a number of seconds (0 or more), not \"" + rest + "\"";
            return false;
        }
        RunLoop& loop = RunLoop::main();
        if (loop.clockMode() == RunLoop::ClockMode::Virtual) {
            loop.runFor(seconds);
            return true;
        }
        // Wall time: in slices, so that a signal need not wait for the end.
        for (double left = seconds; left > 0 && !HostSignals::stopRequested(); left -= kRealWaitSlice) {
            loop.runFor(std::min(left, kRealWaitSlice));
        }
        return true;
    }
    if (command == "dump") {
        return dump(rest, error);
    }
    bool handled = false;
    bool ok = appCommand(command, rest, &handled, error);
    if (handled) {
        return ok;
    }
    if (command == "defaults") {
        std::vector<std::string> args = words(rest, 3, error);
        if (!error->empty()) {
            return false;
        }
        if (args.size() == 3 && args[0] == "set") {
            nlohmann::json value = parseBoundedJSON(args[2]);
            if (value.is_discarded()) {
                *error = "defaults set: the value must be JSON (texts in double quotes), not " + args[2];
                return false;
            }
            if (value.is_null()) {
                *error = "defaults set: null is not a value (use defaults remove)";
                return false;
            }
            NSUserDefaults::standardUserDefaults().setObject(value, args[1]);
            return true;
        }
        if (args.size() == 2 && args[0] == "remove") {
            NSUserDefaults::standardUserDefaults().removeObjectForKey(args[1]);
            return true;
        }
        *error = "usage: defaults set KEY JSON | defaults remove KEY";
        return false;
    }
    if (command == "coordinate") {
        CLLocationCoordinate2D c = coordinateValue(rest);
        nlohmann::json doc = {
            {"text", rest}, {"value", coordinateJSON(c)}, {"written", stringWithCLLocationCoordinate(c)}};
        m_out << "coordinate: " << jsonText(doc) << "\n";
        return true;
    }
    if (command == "bounds") {
        CoordinateBounds b = coordinateBoundsValue(rest);
        nlohmann::json doc = {{"text", rest},
                              {"southWest", coordinateJSON(b.southWest())},
                              {"northEast", coordinateJSON(b.northEast())},
                              {"written", stringWithCoordinateBounds(b)}};
        m_out << "bounds: " << jsonText(doc) << "\n";
        return true;
    }
    if (command == "streetview-url") {
        // streetview-url LAT,LNG WIDTHxHEIGHT: the signed still image URL for the running edition.
        std::vector<std::string> args = words(rest, 2, error);
        size_t x = args.size() == 2 ? args[1].find('x') : std::string::npos;
        double width = 0, height = 0;
        if (x == std::string::npos || !parseNonNegative(std::string_view(args[1]).substr(0, x), &width) ||
            !parseNonNegative(std::string_view(args[1]).substr(x + 1), &height)) {
            *error = "usage: streetview-url LAT,LNG WIDTHxHEIGHT";
            return false;
        }
        std::string url = streetViewURLStringWithSize(CGSize{width, height}, coordinateValue(args[0]),
                                                      LXProjectSettings::googleBrowserKey(),
                                                      LXProjectSettings::googleStreetViewSecret());
        m_out << "streetview url: " << jsonText(url) << "\n";
        return true;
    }
    *error = "unknown command \"" + command + "\"";
    return false;
}

bool ScenarioRunner::appCommand(const std::string& command, const std::string& rest, bool* handled,
                                std::string* error) {
    *handled = true;
    if (ServicesDriver::handles(command, rest)) {
        return m_services.execute(command, rest, m_out, error);
    }
    if (command == "launch") {
        if (!rest.empty() && rest != "location") {
            *error = "usage: launch [location]";
            return false;
        }
        return m_driver.launch(rest == "location", error);
    }
    if (command == "relaunch") {
        return m_driver.relaunch(error);
    }
    if (command == "resign" || command == "activate" || command == "background" || command == "foreground") {
        return m_driver.lifeCycle(command, error);
    }
    if (command == "shake") {
        return m_driver.shake(error);
    }
    if (command == "memory-warning") {
        return m_driver.memoryWarning(error);
    }
    if (command == "network") {
        if (rest != "on" && rest != "off") {
            *error = "usage: network on|off";
            return false;
        }
        return m_driver.network(rest == "on", error);
    }
    if (command == "rotate") {
        return m_driver.rotate(rest, error);
    }
    if (command == "background-refresh") {
        return m_driver.backgroundRefresh(rest, error);
    }
    if (command == "low-power") {
        if (rest != "on" && rest != "off") {
            *error = "usage: low-power on|off";
            return false;
        }
        return m_driver.lowPowerMode(rest == "on", error);
    }
    if (command == "tap") {
        return m_driver.tap(rest, error);
    }
    if (command == "type") {
        std::vector<std::string> text = words(rest, 1, error);
        return m_driver.type(text.empty() ? "" : text[0], error);
    }
    if (command == "key") {
        return m_driver.key(rest, error);
    }
    if (command == "alert") {
        std::string button = rest;
        if (button.size() >= 2 && button.front() == '"' && button.back() == '"') {
            button = button.substr(1, button.size() - 2);
        }
        return m_driver.alert(button, error);
    }
    if (command == "snapshot") {
        auto file = m_driver.snapshot(rest, error);
        if (!file) {
            return false;
        }
        m_out << "snapshot: " << file->string() << "\n";
        return true;
    }
    if (command == "open-url") {
        auto taken = m_driver.openURL(rest, error);
        if (!taken) {
            return false;
        }
        m_out << "open-url: " << (*taken ? "true" : "false") << "\n";
        return true;
    }
    if (command == "device") {
        return changeDevice(rest, error);
    }
    if (command == "edition") {
        return changeEdition(rest, error);
    }
    if (MapDriver::handles(command)) {
        std::vector<std::string> args = words(rest, 16, error);
        if (!error->empty()) {
            return false;
        }
        return m_map.execute(command, args, error).value_or(false);
    }
    if (BridgeDriver::handles(command)) {
        return m_bridge.execute(command, rest, error).value_or(false);
    }
    if (HelpDriver::handles(command)) {
        return m_help.execute(command, rest, error).value_or(false);
    }
    if (SearchDriver::handles(command)) {
        std::vector<std::string> args = words(rest, 16, error);
        return error->empty() && m_search.execute(command, args, error).value_or(false);
    }
    if (PlaceDetailsDriver::handles(command)) {
        return m_details.execute(command, rest, error).value_or(false);
    }
    if (SystemDriver::handles(command)) {
        return m_system.execute(command, rest, error).value_or(false);
    }
    if (ScreenDriver::handles(command)) {
        return m_screen.execute(command, rest, error).value_or(false);
    }
    if (ToolsDriver::handles(command)) {
        std::vector<std::string> args = words(rest, 16, error);
        return error->empty() && m_tools.execute(command, args, error).value_or(false);
    }
    if (StreetViewDriver::handles(command)) {
        std::vector<std::string> args = words(rest, 16, error);
        return error->empty() && m_street.execute(command, args, error).value_or(false);
    }
    if (WatchDriver::handles(command)) {
        std::vector<std::string> args = words(rest, 2, error);  // "send" keeps its JSON whole
        return error->empty() && m_watch.execute(args, error);
    }
    if (DirectionsDriver::handles(command)) {
        std::vector<std::string> args = words(rest, 16, error);
        return error->empty() && m_directions.execute(command, args, error).value_or(false);
    }
    if (LocationDriver::handles(command)) {
        std::vector<std::string> args = words(rest, 16, error);
        if (!error->empty()) {
            return false;
        }
        return m_location.execute(command, args, error).value_or(false);
    }
    *handled = false;
    return false;
}

bool ScenarioRunner::changeDevice(const std::string& name, std::string* error) {
    const std::string usage = "usage: device " + DeviceProfile::bundledDeviceNames("|") + "|FILE";
    if (name.empty()) {
        *error = usage;
        return false;
    }
    std::string why;
    std::optional<DeviceProfile> loaded = DeviceProfile::load(name, &why);
    if (!loaded) {
        *error = usage + " (" + why + ")";
        return false;
    }
    if (!UIApplication::sharedApplication().isLaunched()) {
        *error = "device: the app is not running (launch first)";
        return false;
    }
    // Only the hardware changes: the system, the locale, the edition and the
    // data folder stay as the host's options set them.
    DeviceProfile device = DeviceProfile::current();
    device.name = loaded->name;
    device.idiom = loaded->idiom;
    device.screenWidth = loaded->screenWidth;
    device.screenHeight = loaded->screenHeight;
    device.scale = loaded->scale;
    RunLoop::main().runUntilIdle();
    LXResetProcessState();
    DeviceProfile::setCurrent(device);
    // What the platform keeps per device (the screen follows the profile by itself).
    resetPlatformDeviceState();
    LXLog("device changed to {} ({:g} x {:g} at {:g}x)", device.name, device.screenWidth, device.screenHeight,
          device.scale);
    return m_driver.launch(false, error);
}

bool ScenarioRunner::changeEdition(const std::string& name, std::string* error) {
    if (name != "main" && name != "sibling") {
        *error = "usage: edition main|sibling";
        return false;
    }
    if (!UIApplication::sharedApplication().isLaunched()) {
        *error = "edition: the app is not running (launch first)";
        return false;
    }
    // The sibling edition has one bundle identifier; any other runs the main
    // edition, so "main" goes back to the one the run began with.
    constexpr const char* kSiblingIdentifier = "com.Tamsworth.Corvane";
    DeviceProfile device = DeviceProfile::current();
    if (device.bundleIdentifier != kSiblingIdentifier) {
        m_mainBundleIdentifier = device.bundleIdentifier;
    }
    const std::string identifier = name == "sibling" ? kSiblingIdentifier : m_mainBundleIdentifier;
    device.bundleIdentifier = identifier;
    RunLoop::main().runUntilIdle();
    LXResetProcessState();
    DeviceProfile::setCurrent(device);
    resetPlatformDeviceState();
    LXLog("edition changed to {} ({})", name, identifier);
    return m_driver.launch(false, error);
}

int ScenarioRunner::runScript(std::istream& in, const std::string& name) {
    // What is printed reaches whoever drives the host through a pipe before it
    // waits for their next line (the boot's lines before the first), as
    // std::cin does for std::cout.
    std::ostream* const previousTie = in.tie(&m_out);
    std::string line;
    int number = 0;
    int code = 0;
    while (!HostSignals::stopRequested() && std::getline(in, line)) {
        ++number;
        std::string error;
        const bool ok = execute(line, &error);
        // Each command's output as soon as it is done, for whoever drives the host through a pipe.
        m_out.flush();
        if (!ok) {
            m_err << "wayfel: " << name << ":" << number << ": " << error << "\n";
            code = 2;
            break;
        }
    }
    in.tie(previousTie);
    if (code == 0) {
        RunLoop::main().runUntilIdle();
    }
    return code;
}

int ScenarioRunner::runInteractive(int inputFd) {
    RunLoop& loop = RunLoop::main();
    std::string buffer;
    bool prompt = true;
    for (;;) {
        if (HostSignals::stopRequested()) {
            m_out << "\n";
            return 0;
        }
        if (prompt) {
            m_out << "wayfel> " << std::flush;
            prompt = false;
        }
        // Keep the run loop going while waiting for the next line.
        std::optional<double> due = loop.nextDueTime();
        int timeoutMs = 200;
        if (due) {
            timeoutMs = static_cast<int>(std::clamp((*due - loop.now()) * 1000.0, 0.0, 200.0));
        }
        pollfd pfd{inputFd, POLLIN, 0};
        int ready = ::poll(&pfd, 1, timeoutMs);
        loop.runOnce(0);
        if (ready <= 0) {
            continue;
        }
        char chunk[4096];
        ssize_t n = ::read(inputFd, chunk, sizeof chunk);
        if (n <= 0) {
            m_out << "\n";
            return 0;
        }
        buffer.append(chunk, static_cast<size_t>(n));
        size_t newline;
        while (!HostSignals::stopRequested() && (newline = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, newline);
            buffer.erase(0, newline + 1);
            if (trim(line) == "quit" || trim(line) == "exit") {
                return 0;
            }
            std::string error;
            if (!execute(line, &error)) {
                m_err << "wayfel: " << error << "\n";
            }
            m_out.flush();
            prompt = true;
        }
    }
}
