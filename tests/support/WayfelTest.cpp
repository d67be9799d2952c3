#include "tests/support/WayfelTest.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/addressbook/ABAddressBook.h"
#include "platform/location/LocationSimulator.h"
#include "platform/log/Log.h"
#include "platform/messageui/MFMailComposeViewController.h"
#include "platform/messageui/MFMessageComposeViewController.h"
#include "platform/net/HeldLoads.h"
#include "platform/net/HostMap.h"
#include "platform/process/PlatformProcess.h"
#include "platform/settings/Settings.h"
#include "platform/social/SLComposeViewController.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/watch/WatchSimulator.h"
#include "tests/support/RefusingPort.h"

namespace {

// The outside hosts the app reaches by default, and the names they answer to
// in tests: names of this machine's stand-ins, never the real services.
const std::pair<const char*, const char*> kOutsideHosts[] = {
    {"hosts.mapVendorWebServices", "http://maps.wayfel.test"},
    {"hosts.networkTest", "http://www.wayfel.test/"},
};
const char* const kStandInNames[] = {"maps.wayfel.test", "www.wayfel.test"};

}  // namespace

void WayfelTest::pointOutsideHostsAtLoopback() {
    for (const auto& [key, value] : kOutsideHosts) {
        Settings::shared().set(key, value);
    }
    // A test that needs an answer maps the name to its own server.
    static const RefusingPort refusing;  // for the whole process
    if (const int port = refusing.port(); port > 0) {
        for (const char* name : kStandInNames) {
            HostMap::shared().map(name, 80, "127.0.0.1", port);
        }
    }
}

void WayfelTest::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "wayfel-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    ASSERT_NE(made, nullptr);
    m_dataDir = made;
    Log::setSyslogEnabled(false);
    Log::clear();
    UIImage::forgetMissingImageNames();
    DeviceProfile device;
    device.dataDir = m_dataDir;
    DeviceProfile::setCurrent(device);
    ASSERT_TRUE(device.createFolders());
    RunLoop::resetMain(RunLoop::ClockMode::Virtual);
    Settings::resetShared();
    HostMap::shared().reset();  // part of the machine, so it survives relaunch()
    // Nothing a test does leaves this machine: a load that tries fails at
    // once, and the test with it (TearDown).
    HostMap::shared().setLoopbackOnly(true);
    HostMap::shared().takeRefusals();
    pointOutsideHostsAtLoopback();
    HeldLoads::hold(nullptr);    // a service that does not answer is the machine's, like the host map
    LocationSimulator::reset();  // the device's, so relaunch() only makes it re-read what it keeps
    WatchSimulator::reset();     // the device's watch
    // The device's address book, mail, messaging and social accounts, which a relaunch keeps too.
    ABAddressBook::resetSimulation();
    MFMailComposeViewController::resetSimulation();
    MFMessageComposeViewController::resetSimulation();
    SLComposeViewController::resetSimulation();
    resetSingletons();
}

void WayfelTest::TearDown() {
    // An image the code names must be among the app's resources: a miss would only show as a default look.
    for (const std::string& name : UIImage::missingImageNames()) {
        ADD_FAILURE() << "no image named \"" << name << "\" among the app's images";
    }
    UIImage::forgetMissingImageNames();
    resetSingletons();
    for (const std::string& refused : HostMap::shared().takeRefusals()) {
        ADD_FAILURE() << "the test tried to reach " << refused
                      << ", beyond this machine (map the host to a loopback server)";
    }
    HostMap::shared().reset();
    LocationSimulator::reset();
    RunLoop::resetMain(RunLoop::ClockMode::Virtual);
    std::error_code ec;
    std::filesystem::remove_all(m_dataDir, ec);
}

void WayfelTest::endProcess() {
    resetPlatformProcessState();
}

void WayfelTest::resetSingletons() {
    endProcess();
    resetDeviceSingletons();
}

void WayfelTest::resetDeviceSingletons() {
    resetPlatformDeviceState();
    UIPasteboard::resetGeneralPasteboard();
}

void WayfelTest::changeDevice(const std::function<void(DeviceProfile&)>& edit) {
    DeviceProfile device = DeviceProfile::current();
    edit(device);
    device.dataDir = m_dataDir;
    DeviceProfile::setCurrent(device);
    // The platform's singletons read the device; the services above keep running.
    resetPlatformProcessState();
    resetDeviceSingletons();
}

void WayfelTest::relaunch() {
    loop().runUntilIdle();
    resetSingletons();
    LocationSimulator::appRelaunched();
    RunLoop::resetMain(RunLoop::ClockMode::Virtual, loop().now());
}
