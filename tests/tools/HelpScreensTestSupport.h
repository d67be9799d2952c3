#pragma once
// Help, what's new and the more-tools screen as a user meets them: the app
// launched on the current device over a scripted page, the screens presented
// the way the app presents them. Main thread only.

#include <string>

#include "app/LXAppDelegate.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/UIWindow.h"
#include "tests/map/MapScreenTest.h"
#include "tests/support/TestFiles.h"

class HelpScreensTest : public MapScreenTest {
protected:
    UINavigationController& navigation() { return *LXAppDelegate::shared()->navigationController(); }
    UIWindow& window() { return *LXAppDelegate::shared()->window(); }

    // The root of the sheet over the map when it is a T, else null.
    template <class T>
    T* presented() {
        auto* sheet = dynamic_cast<UINavigationController*>(navigation().presentedViewController());
        return sheet && !sheet->viewControllers().empty()
                   ? dynamic_cast<T*>(sheet->viewControllers().front().get())
                   : nullptr;
    }
    UINavigationController* sheet() {
        return dynamic_cast<UINavigationController*>(navigation().presentedViewController());
    }
    // Lets animated presentations, dismissals and pushes end.
    void finishTransitions() {
        loop().advance(1);
        settle();
    }
    // A finger taps the middle of `view`, as on the glass.
    void tapView(UIView& view) {
        const CGRect bounds = view.bounds();
        const CGPoint centre =
            view.convertPointToView({CGRectGetMidX(bounds), CGRectGetMidY(bounds)}, &window());
        ASSERT_TRUE(UIGestureEnvironment::tap(window(), centre));
        settle();
    }
    void useDevice(const std::string& name) {
        std::string error;
        auto device = DeviceProfile::load(name, &error);
        ASSERT_TRUE(device) << error;
        changeDevice([&](DeviceProfile& d) {
            const std::string bundle = d.bundleIdentifier;
            d = *device;
            d.bundleIdentifier = bundle;
        });
    }
    static void expectLayoutMatches(UIView& view, const std::string& golden) {
        expectMatchesGolden(dumpViewTree(view, {.skipHidden = true}), testData() / golden);
    }
};
