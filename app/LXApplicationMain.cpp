#include "app/LXApplicationMain.h"

#include <memory>

#include "app/LXAppDelegate.h"
#include "app/LXFilteredStderr.h"
#include "platform/uikit/UIApplication.h"

int LXApplicationMain(const nlohmann::json& launchOptions, bool inBackground) {
    static bool filtered = LXInstallStderrFilter();  // once per process
    (void)filtered;
    auto delegate = std::make_shared<LXAppDelegate>();
    UIApplication& application = UIApplication::sharedApplication();
    bool launched = inBackground ? application.launchInBackground(delegate, launchOptions)
                                 : application.launch(delegate, launchOptions);
    return launched ? 0 : 1;
}
