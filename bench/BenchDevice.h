#pragma once
// A device of its own in a fresh temporary folder, as on a fresh install, for
// the benches that open the store or the location platform. Main thread.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/device/DeviceProfile.h"

// Its data folder (the caller removes it); empty when none could be made.
inline std::filesystem::path makeBenchDevice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wayfel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    DeviceProfile device;
    device.dataDir = pattern;
    DeviceProfile::setCurrent(device);
    device.createFolders();
    return device.dataDir;
}
