#pragma once
// Base fixture: every test gets a fresh simulated device with its own data
// folder, a virtual main run loop, and fresh singletons. Nothing leaves this
// machine: URL loading runs in loopback-only mode (HostMap), the outside
// hosts the app reaches by default are set to stand-in names, and a test
// that tries to reach any other host fails. relaunch() simulates
// quitting and starting the app again on the same device. Which singletons a
// process holds depends on the layer under test: endProcess() drops the
// platform's, and the fixtures of higher layers (CoreTest, the app's) drop
// theirs too.

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"

class WayfelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& dataDir() const { return m_dataDir; }
    RunLoop& loop() { return RunLoop::main(); }
    // Changes the current device (keeping the data folder) and drops the singletons that read it.
    void changeDevice(const std::function<void(DeviceProfile&)>& edit);
    // Flushes what a running app would have written, then drops every
    // singleton; files in the data folder stay.
    void relaunch();
    // Every singleton of the simulated process goes, as when the app quits;
    // what the device keeps stays.
    virtual void endProcess();
    // The outside hosts with built-in defaults ("hosts.mapVendorWebServices",
    // "hosts.networkTest") set to stand-in names ("maps.wayfel.test",
    // "www.wayfel.test", port 80), which are mapped to a loopback port that
    // refuses every connection at once. SetUp does it; call it again after
    // clearing the settings or the host map. A test that wants answers maps
    // the names to its own server.
    static void pointOutsideHostsAtLoopback();
    // Folder of this test binary's fixtures (tests/<area>/data): the
    // environment's WAYFEL_TEST_DATA, else the folder the binary was built for,
    // so a binary run by hand finds its files too.
    static std::filesystem::path testData() {
        const char* dir = std::getenv("WAYFEL_TEST_DATA");
        if (dir != nullptr && *dir != '\0') {
            return dir;
        }
#ifdef WAYFEL_TEST_DATA_DIR
        return WAYFEL_TEST_DATA_DIR;
#else
        return "data";
#endif
    }

private:
    void resetSingletons();
    void resetDeviceSingletons();
    std::filesystem::path m_dataDir;
};
