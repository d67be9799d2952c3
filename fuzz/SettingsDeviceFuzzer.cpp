// Feeds arbitrary bytes as a settings file and as a device file. Checks
// what must hold for any input: nothing throws or crashes, a refused file
// says why, and a device read is written back to a file that reads the same.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/device/DeviceProfile.h"
#include "platform/settings/Settings.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return allowNestedInputs(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string why;
    auto settings = Settings::parseFile(bytes, &why);
    check(settings.has_value() || !why.empty(), "a refused settings file says why");

    std::string whyDevice;
    std::optional<DeviceProfile> device = DeviceProfile::parse(bytes, &whyDevice);
    check(device.has_value() || !whyDevice.empty(), "a refused device file says why");
    if (device) {
        nlohmann::json written = device->toJSON();
        std::string whyAgain;
        std::optional<DeviceProfile> again = DeviceProfile::parse(written.dump(), &whyAgain);
        check(again.has_value(), "a device written back reads again");
        check(again->toJSON() == written, "a device reads back the same");
    }
    return 0;
}
