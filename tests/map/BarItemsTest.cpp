#include <gtest/gtest.h>

#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXSearchManager.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/ui/UIPopoverPresentationController_LX_PopoverAdditions.h"
#include "core/web/LXJavascriptBridge.h"
#include "platform/addressbook/ABAddressBook.h"
#include "platform/addressbook/ABPeoplePickerNavigationController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXDirectionsViewController.h"
#include "screens/LXModalSearchNavigationController.h"
#include "screens/LXSearchTextField.h"
#include "tests/map/MapScreenTest.h"

namespace {

constexpr const char* kSiblingBundle = "com.Tamsworth.Corvane";

class BarItemsTest : public MapScreenTest {
protected:
    void open(const std::string& device, const std::string& bundle = {}) {
        LXResetProcessState();
        useDevice(device, bundle);
        launch();
        pageReady();
        settle();
    }
    void finishTransitions() {
        loop().advance(1);
        settle();
    }
    std::string names(const std::vector<std::shared_ptr<UIBarButtonItem>>& items) {
        LXMapViewController& s = screen();
        const std::pair<std::shared_ptr<UIBarButtonItem>, const char*> known[] = {
            {s.directionsItem(), "directions"},
            {s.searchItem(), "search"},
            {s.locationItem(), "location"},
            {s.trafficItem(), "traffic"},
            {s.contactsItem(), "contacts"},
            {s.bookmarksItem(), "bookmarks"},
            {s.helpItem(), "help"},
        };
        std::string text;
        for (const auto& item : items) {
            std::string name = item && item->isSpace() ? "|" : "?";
            for (const auto& [candidate, candidateName] : known) {
                if (item && item == candidate) {
                    name = candidateName;
                }
            }
            text += (text.empty() ? "" : " ") + name;
        }
        return text;
    }
    void tap(const std::shared_ptr<LXBarButtonItem>& item) {
        ASSERT_TRUE(item && item->customButton());
        item->customButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        finishTransitions();
    }
    ABPeoplePickerNavigationController* picker() {
        return dynamic_cast<ABPeoplePickerNavigationController*>(screen().presentedViewController());
    }
};

TEST_F(BarItemsTest, EachEditionHasItsItemsInEveryLayout) {
    struct Case {
        const char* device;
        const char* bundle;
        bool landscape;
        const char* left;
        const char* right;  // rightmost first
        const char* toolbar;
    };
    const Case cases[] = {
        {"iphone", "", false, "directions", "search", "| location | traffic | contacts | bookmarks | help |"},
        {"iphone", "", true, "directions", "search help bookmarks contacts traffic location", ""},
        {"iphone-plus", "", false, "directions", "search",
         "| location | traffic | contacts | bookmarks | help |"},
        {"ipad", "", false, "directions", "search help bookmarks contacts traffic location", ""},
        {"ipad", "", true, "directions", "search help bookmarks contacts traffic location", ""},
        {"iphone", kSiblingBundle, false, "", "search", "| location | bookmarks | help |"},
        {"iphone", kSiblingBundle, true, "", "search help bookmarks location", ""},
        {"ipad", kSiblingBundle, false, "", "search help bookmarks location", ""},
        {"ipad", kSiblingBundle, true, "", "search help bookmarks location", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.bundle + (c.landscape ? " landscape" : " portrait"));
        open(c.device, c.bundle);
        ASSERT_TRUE(LXAppDelegate::shared()->window()->rotate(
            c.landscape ? UIInterfaceOrientation::LandscapeLeft : UIInterfaceOrientation::Portrait, false));
        settle();
        EXPECT_EQ(names(screen().navigationItem().leftBarButtonItems()), c.left);
        EXPECT_EQ(names(screen().navigationItem().rightBarButtonItems()), c.right);
        EXPECT_EQ(names(screen().toolbar()->items()), c.toolbar);
        EXPECT_EQ(screen().searchField()->returnKeyType(), UIReturnKeySearch);
        EXPECT_EQ(screen().searchField()->clearButtonMode(), UITextFieldViewModeAlways);
    }
}

TEST_F(BarItemsTest, TheMoreItemsImageSitsAPointLowerThanTheHelpItems) {
    const struct {
        const char* bundle;
        UIEdgeInsets insets;
    } cases[] = {
        {"", UIEdgeInsetsMake(1, 0, -1, 0)},
        {kSiblingBundle, UIEdgeInsetsZero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        open("iphone", c.bundle);
        ASSERT_TRUE(screen().helpItem() && screen().helpItem()->customButton());
        EXPECT_EQ(screen().helpItem()->customButton()->imageEdgeInsets(), c.insets);
    }
}

// The bar lines the field up by its alignment rectangle: its frame reaches
// past the bar's margin by the field's right inset.
TEST_F(BarItemsTest, TheBarPlacesTheSearchFieldByItsAlignmentInsets) {
    for (const char* device : {"ipad", "iphone", "iphone-plus"}) {
        SCOPED_TRACE(device);
        open(device);
        ASSERT_TRUE(LXAppDelegate::shared()->window()->rotate(UIInterfaceOrientation::LandscapeLeft, false));
        settle();
        LXSearchTextField& field = *screen().searchField();
        ASSERT_TRUE(field.superview());
        const double gap = field.superview()->bounds().size.width - CGRectGetMaxX(field.frame());
        EXPECT_EQ(gap, UINavigationBar::itemMargin() - field.alignmentRectInsets().right);
        EXPECT_GE(gap, 0);
    }
}

TEST_F(BarItemsTest, TheSearchFieldStartsWithTheStoredSearchText) {
    NSUserDefaults::standardUserDefaults().setString("Tallow Bank Row", "SearchString");
    open("iphone");
    EXPECT_EQ(screen().searchField()->text(), "Tallow Bank Row");
}

TEST_F(BarItemsTest, DirectionsOpenInAPopoverUnderTheirItemOnAnIPad) {
    open("ipad");
    LXDirectionsManager::sharedManager().setDestination("Home", 0);
    screen().makeDirectionsTo("Café Rouge");
    finishTransitions();
    auto* container = screen().presentedViewController();
    ASSERT_TRUE(container);
    EXPECT_EQ(container->presentedStyle(), UIModalPresentationStyle::Popover);
    ASSERT_TRUE(screen().directionsPopoverController());
    EXPECT_EQ(barItem(*screen().directionsPopoverController()), screen().directionsItem());
    EXPECT_EQ(LXDirectionsManager::sharedManager().destinations(),
              (std::vector<std::string>{"Home", "Café Rouge"}));
}

TEST_F(BarItemsTest, AChosenContactAddressBecomesAOneLineSearch) {
    ASSERT_TRUE(ABAddressBook::setPeopleFromJSON(nlohmann::json::parse(R"({"people": [
        {"firstName": "Ada", "lastName": "Quill", "addresses": [
            {"label": "home", "street": "12 Tallow Bank Row\nFlat 3", "city": "London", "zip": "E1 6AN",
             "countryCode": "gb"}]}]})"),
                                                 nullptr));
    struct Case {
        const char* device;
        UIModalPresentationStyle searchStyle;
    };
    for (const Case& c : {Case{"ipad", UIModalPresentationStyle::Popover},
                          Case{"iphone", UIModalPresentationStyle::FullScreen}}) {
        SCOPED_TRACE(c.device);
        open(c.device);
        tap(screen().contactsItem());
        ASSERT_TRUE(picker());
        EXPECT_EQ(picker()->displayedProperties(), std::vector<ABPropertyID>{kABPersonAddressProperty});
        ASSERT_TRUE(picker()->choosePerson(0));
        finishTransitions();
        ASSERT_TRUE(picker()->chooseAddress(0));
        finishTransitions();
        const std::string text = "12 Tallow Bank Row, Flat 3, London, E1 6AN";
        EXPECT_EQ(screen().searchField()->text(), text);
        EXPECT_EQ(
            std::count_if(page().scripts.begin(), page().scripts.end(),
                          [&](const auto& s) { return s.rfind("textSearchWithBounds(\"" + text, 0) == 0; }),
            1);
        // The search screen opens once the picker has gone.
        ASSERT_EQ(screen().presentedViewController(),
                  screen().searchAutocompleteNavigationController().get());
        EXPECT_EQ(screen().searchAutocompleteNavigationController()->presentedStyle(), c.searchStyle);
    }
    EXPECT_EQ(LXMapViewController::searchTextForAddress("a\nb\n\nc"), "a, b, , c");
}

// The page may answer a contact's search while the search screen is still
// coming in: one place still closes the screen once it is in, and the place
// is on the map.
TEST_F(BarItemsTest, AContactSearchAnsweredWhileTheScreenComesInStillClosesIt) {
    ASSERT_TRUE(ABAddressBook::setPeopleFromJSON(
        nlohmann::json::parse(R"({"people": [{"firstName": "Ada", "addresses": [{"street": "1 Row"}]}]})"),
        nullptr));
    for (const char* device : {"ipad", "iphone"}) {
        SCOPED_TRACE(device);
        open(device);
        tap(screen().contactsItem());
        ASSERT_TRUE(picker() && picker()->choosePerson(0));
        finishTransitions();
        ASSERT_TRUE(picker()->chooseAddress(0));
        // The picker's dismissal, then the search screen's presentation begins.
        loop().advance(UIViewController::kTransitionDuration + 0.05);
        settle();
        auto container = screen().searchAutocompleteNavigationController();
        ASSERT_EQ(screen().presentedViewController(), container.get());
        ASSERT_TRUE(container->isBeingPresented());
        auto code = bridge().mostRecentBlockCode(kSearchMethodIdentifier);
        ASSERT_TRUE(code);
        answer(*code, "SUCCESS",
               urlEncodeUsingEncoding(
                   R"([{"title": "1 Row", "description": "London", "position": "51.510000,-0.120000"}])"));
        settle();
        finishTransitions();
        EXPECT_EQ(screen().presentedViewController(), nullptr);
        ASSERT_TRUE(LXSearchManager::sharedManager().searchResults());
        EXPECT_EQ(LXSearchManager::sharedManager().searchResults()->size(), 1u);
    }
}

TEST_F(BarItemsTest, AContactWhoseAddressIsGoneSearchesForNothing) {
    ASSERT_TRUE(ABAddressBook::setPeopleFromJSON(
        nlohmann::json::parse(R"({"people": [{"firstName": "Ada", "addresses": [{"street": "1 Row"}]}]})"),
        nullptr));
    open("ipad");
    tap(screen().contactsItem());
    ASSERT_TRUE(picker());
    ABRecordRef person = picker()->people().at(0);
    screen().peoplePickerNavigationControllerDidSelectPerson(*picker(), person, kABPersonAddressProperty,
                                                             999);
    finishTransitions();
    EXPECT_EQ(screen().presentedViewController(), nullptr);
    EXPECT_TRUE(std::none_of(page().scripts.begin(), page().scripts.end(),
                             [](const auto& s) { return s.rfind("textSearchWithBounds", 0) == 0; }));
}

}  // namespace
