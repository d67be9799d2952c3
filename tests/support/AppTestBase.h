#pragma once
// Base fixture of the app's own layers (the tools, the screens, the map
// screen and the app itself): the scripted hosted page that the test
// answers, the editions' keys, help and the news already seen, a frame's work
// on demand, and the banners a screen shows. Main thread only.

#include <string>
#include <vector>

#include "core/settings/LXGeneratedSettings.h"
#include "core/ui/OrvikNoticeView.h"
#include "platform/settings/Settings.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "tests/core/web/BridgeTestSupport.h"
#include "tests/support/AppDefaults.h"

class AppTestBase : public BridgeTestBase {
protected:
    void SetUp() override {
        BridgeTestBase::SetUp();
        // The editions' keys (analytics records only with one); the page's hosts stay the scripted page's.
        for (const auto& [key, value] : LXGeneratedSettings()) {
            if (!Settings::shared().value(key)) {
                Settings::shared().set(key, value);
            }
        }
        markHelpSeen();
    }

    // Runs the run loop and the layout pass a frame would run.
    void settle() {
        loop().runUntilIdle();
        UIView::layoutPendingViews();
    }
    // The banners `controller` has on screen or waiting, oldest first.
    static std::vector<std::string> banners(UIViewController& controller) {
        std::vector<std::string> titles;
        for (const auto& view : controller.view()->subviews()) {
            if (auto* notice = dynamic_cast<OrvikNoticeView*>(view.get())) {
                titles.push_back(notice->title());
            }
        }
        return titles;
    }
};
