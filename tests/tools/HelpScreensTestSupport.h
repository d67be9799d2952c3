#pragma once
// Help, what's new and the more-tools screen as their owners meet them: each
// presented as the app presents it (a form sheet over the main stack), with
// the app's services a fake that counts the help it was asked for. Main
// thread only.

#include <memory>
#include <string>

#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIViewController_additions.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/PresentedSheets.h"
#include "tests/support/ScreenTest.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Touches.h"
#include "tools/LXHelpViewController.h"
#include "tools/LXMoreToolsViewController.h"
#include "tools/LXWhatsNewViewController.h"

class HelpScreensTest : public ScreenTest {
protected:
    // The root of the sheet over the main stack when it is a T, else null.
    template <class T>
    T* presented() {
        return presentedSheetRoot<T>(navigation());
    }
    UINavigationController* sheet() { return presentedSheet(navigation()); }
    // Help or what's new as the app shows them: the root of a 320 x 540 form
    // sheet over the main stack, which they know as their delegate.
    template <class T>
    T& presentAsTheAppDoes(std::shared_ptr<T> screen) {
        auto wrapper = std::make_shared<UINavigationController>(screen);
        wrapper->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
        setSizeForModalPresentation(*wrapper, {320, 540});
        presentViewController(navigation(), wrapper, true, true, nullptr);
        finishTransitions();
        return *screen;
    }
    LXHelpViewController& openHelp(bool firstLaunch = false) {
        auto help = std::make_shared<LXHelpViewController>(app().navigationController());
        help->setFirstLaunch(firstLaunch);
        return presentAsTheAppDoes(help);
    }
    LXWhatsNewViewController& openWhatsNew() {
        return presentAsTheAppDoes(std::make_shared<LXWhatsNewViewController>(app().navigationController()));
    }
    // The more-tools screen as the map's more item opens it: a 320 x 480 form sheet with an opaque bar.
    LXMoreToolsViewController& openMoreTools() {
        auto container =
            std::make_shared<UINavigationController>(std::make_shared<LXMoreToolsViewController>());
        container->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
        configureColourSchemeWithTranslucency(container->navigationBar(), false);
        setSizeForModalPresentation(*container, {320, 480});
        presentViewController(navigation(), container, true, true, nullptr);
        finishTransitions();
        LXMoreToolsViewController* tools = presented<LXMoreToolsViewController>();
        EXPECT_NE(tools, nullptr);
        return *tools;
    }
    // A finger taps the middle of `view`, as on the glass.
    void tapView(UIView& view) {
        ASSERT_TRUE(tapMiddle(view, window()));
        settle();
    }
    static void expectLayoutMatches(UIView& view, const std::string& golden) {
        expectMatchesGolden(dumpViewTree(view, {.skipHidden = true}), testData() / golden);
    }
};
