#pragma once
// A device of its own in a fresh temporary folder, as on a fresh install, for
// the benches that open the store or the location platform: the log stays off
// the system log and the main loop is a fresh virtual one. When it goes, the
// user defaults write what they hold for it and forget it (a relaunch: the
// next device's are read afresh, and no late write can bring its folder
// back), the main loop is fresh again and the folder is removed, so a bench
// resets its own singletons before that. Main thread.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"

class BenchDevice {
public:
    BenchDevice() {
        Log::setSyslogEnabled(false);
        std::string pattern = (std::filesystem::temp_directory_path() / "wayfel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        DeviceProfile device;
        device.dataDir = pattern;
        DeviceProfile::setCurrent(device);
        device.createFolders();
        m_dataDir = device.dataDir;
        RunLoop::resetMain(RunLoop::ClockMode::Virtual);
    }
    ~BenchDevice() {
        if (m_dataDir.empty()) {
            return;
        }
        NSUserDefaults::resetStandardUserDefaults();
        RunLoop::resetMain(RunLoop::ClockMode::Virtual);
        std::error_code ec;
        std::filesystem::remove_all(m_dataDir, ec);
    }
    BenchDevice(const BenchDevice&) = delete;
    BenchDevice& operator=(const BenchDevice&) = delete;

    // The data folder; empty when none could be made.
    const std::filesystem::path& dataDir() const { return m_dataDir; }

private:
    std::filesystem::path m_dataDir;
};
