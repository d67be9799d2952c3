#include "app/LXApplicationMain.h"

#include <memory>

#include "app/LXAppDelegate.h"
#include "app/LXFilteredStderr.h"
#include "platform/device/DeviceProfile.h"
#include "platform/files/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIApplication.h"

namespace {

// What atomic writes cut short by a kill left in the app's folders goes
// before anything writes there again.
void removeInterruptedWrites() {
    const std::filesystem::path& dataDir = DeviceProfile::current().dataDir;
    if (dataDir.empty()) {
        return;
    }
    size_t removed = 0;
    if (FileStatus swept = FileSystem::current().removeTemporariesUnder(dataDir, &removed); !swept) {
        LXLog("could not remove every file interrupted writes left in {}: {}", dataDir.string(),
              swept.message());
    }
    if (removed > 0) {
        LXLog("removed {} temporary files interrupted writes left in {}", removed, dataDir.string());
    }
}

}  // namespace

int LXApplicationMain(const nlohmann::json& launchOptions, bool inBackground) {
    static bool filtered = LXInstallStderrFilter();  // once per process
    (void)filtered;
    removeInterruptedWrites();
    auto delegate = std::make_shared<LXAppDelegate>();
    UIApplication& application = UIApplication::sharedApplication();
    bool launched = inBackground ? application.launchInBackground(delegate, launchOptions)
                                 : application.launch(delegate, launchOptions);
    return launched ? 0 : 1;
}
