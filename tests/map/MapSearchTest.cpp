// The search screen as the map screen presents it: its search field starts
// the presentation, a popover that adapts to the size classes (what the
// screen shows in each style is tested with the screen), and reloading the
// list reopens the screen only with something to list.

#include <string>

#include <gtest/gtest.h>

#include "platform/uikit/UIWindow.h"
#include "screens/LXModalSearchNavigationController.h"
#include "screens/LXSearchAutocompleteViewController.h"
#include "screens/LXSearchTextField.h"
#include "tests/map/MapScreenTest.h"

namespace {

class MapSearchTest : public MapScreenTest {
protected:
    void open(const std::string& device) {
        LXResetProcessState();
        useDevice(device);
        launch();
        pageReady();
        settle();
    }
    LXSearchAutocompleteViewController& search() { return *screen().searchAutocompleteViewController(); }
    // A finger on the map screen's search field, and the presentation it starts.
    void tapSearchField() {
        screen().searchField()->becomeFirstResponder();
        finishTransitions();
    }
    void finishTransitions() {
        loop().advance(1);
        settle();
    }
    bool searchShown() {
        return screen().presentedViewController() == screen().searchAutocompleteNavigationController().get();
    }
};

TEST_F(MapSearchTest, ThePresentationFollowsTheSizeClasses) {
    struct Case {
        const char* device;
        bool landscape;
        UIModalPresentationStyle style;
    };
    const Case cases[] = {
        {"iphone", false, UIModalPresentationStyle::FullScreen},
        {"iphone-plus", true, UIModalPresentationStyle::FullScreen},  // regular width, compact height
        {"ipad", false, UIModalPresentationStyle::Popover},
        {"ipad", true, UIModalPresentationStyle::Popover},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + (c.landscape ? " landscape" : " portrait"));
        open(c.device);
        if (c.landscape) {
            ASSERT_TRUE(
                LXAppDelegate::shared()->window()->rotate(UIInterfaceOrientation::LandscapeLeft, false));
            settle();
        }
        tapSearchField();
        ASSERT_TRUE(searchShown());
        EXPECT_EQ(screen().searchAutocompleteNavigationController()->presentedStyle(), c.style);
        // Starting to edit again while it shows presents nothing new.
        tapSearchField();
        EXPECT_TRUE(searchShown());
    }
}

TEST_F(MapSearchTest, ReloadingReopensTheScreenOnlyWithSomethingToList) {
    open("ipad");
    tapSearchField();
    screen().reloadAutocomplete();  // the popover shows: it only reloads
    finishTransitions();
    EXPECT_TRUE(searchShown());

    search().dismiss();
    finishTransitions();
    ASSERT_FALSE(searchShown());
    screen().reloadAutocomplete();  // nothing to list: it stays closed
    finishTransitions();
    EXPECT_FALSE(searchShown());

    search().programaticallySearchWithString("tea");
    screen().reloadAutocomplete();
    finishTransitions();
    EXPECT_TRUE(searchShown());
}

}  // namespace
