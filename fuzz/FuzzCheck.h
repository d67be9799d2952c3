#pragma once
// What every fuzz target shares: a property check that stops the run with
// the property's name, a log that stays off the system log, a data folder
// that goes when the run ends, and the input length for nested data.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/log/Log.h"

// Aborts (so the fuzzer keeps the input) when `holds` is false.
inline void check(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

// Once per process: the targets' own log lines go to the capture only.
inline void quietFuzzLog() {
    static const bool quiet = [] {
        Log::setSyslogEnabled(false);
        return true;
    }();
    (void)quiet;
}

// A folder of the process's own under the temporary folder, made on first
// use and removed with what it holds when the process exits.
inline const std::filesystem::path& fuzzDataFolder() {
    struct Folder {
        Folder() {
            std::string pattern = (std::filesystem::temp_directory_path() / "wayfel-fuzz-XXXXXX").string();
            check(mkdtemp(pattern.data()) != nullptr, "a data folder can be made");
            path = pattern;
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
    static const Folder folder;
    return folder.path;
}

// The current device, keeping its data in fuzzDataFolder() (call once per process).
inline void useFuzzDevice() {
    DeviceProfile device;
    device.dataDir = fuzzDataFolder();
    DeviceProfile::setCurrent(device);
    check(device.createFolders(), "the device's folders can be made");
}

// Inputs long enough to nest well past every reader's bound (JSON one byte
// a level, property-list XML a few): libFuzzer's own limit, 4 KB or the
// largest seed, stops short of what would exhaust the stack were a bound
// missing.
constexpr size_t kNestedInputLength = 128 * 1024;

// For a target's LLVMFuzzerInitialize: -max_len=kNestedInputLength unless
// the command line gives one.
inline int allowNestedInputs(int* argc, char*** argv) {
    constexpr std::string_view kFlag = "-max_len=";
    for (int i = 1; i < *argc; ++i) {
        if (std::string_view((*argv)[i]).starts_with(kFlag)) {
            return 0;
        }
    }
    static std::string flag = std::string(kFlag) + std::to_string(kNestedInputLength);
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(flag.data());
    arguments.push_back(nullptr);
    *argv = arguments.data();
    *argc += 1;
    return 0;
}
