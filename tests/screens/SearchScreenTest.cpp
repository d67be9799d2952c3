#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXSearchManager.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/ui/OrvikNoticeView.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/ui/UIViewController_additions.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXModalSearchNavigationController.h"
#include "screens/LXSearchAutocompleteViewController.h"
#include "screens/LXSearchTextField.h"
#include "tests/screens/ScreensTestSupport.h"

namespace {

nlohmann::json place(const std::string& title, const std::string& key = "") {
    nlohmann::json entry = {{"title", title},
                            {"description", title + " Street, London"},
                            {"position", "51.510000,-0.120000"},
                            {"types", nlohmann::json::array({"cafe"})}};
    if (!key.empty()) {
        entry["placesKey"] = key;
    }
    return entry;
}

nlohmann::json places(int count) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back(place(fmt::format("Place {}", i)));
    }
    return list;
}

class SearchScreenTest : public ScreensTest {
protected:
    // A new process on `device`, with the page loaded, and the search screen made as the map
    // screen makes it: for the owner and the search field in the owner's bar, in its container.
    void open(const std::string& device) {
        endProcess();
        useDevice(device);
        pageReady();
        m_remote = std::make_shared<LXSearchTextField>(CGRectMake(0, 0, 260, 30));
        m_searchItem = std::make_shared<UIBarButtonItem>(std::shared_ptr<UIView>(m_remote));
        owner().navigationItem().setRightBarButtonItem(m_searchItem);
        owner().search = LXSearchAutocompleteViewController::withDelegate(
            std::weak_ptr<LXSearchAutocompleteViewControllerDelegate>(sharedOwner()), m_remote);
        m_container = std::make_shared<LXModalSearchNavigationController>(owner().search);
        configureColourSchemeWithTranslucency(m_container->navigationBar(), false);
        m_container->setModalPresentationStyle(UIModalPresentationStyle::Popover);
        m_container->setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
        owner().onSearchFieldStartedEditing = [this] { presentSearch(); };
        settle();
    }
    // As the map screen presents the search screen when its field starts editing: in
    // its container, a popover from the field's item that adapts to the size classes.
    void presentSearch() {
        if (owner().presentedViewController() == m_container.get()) {
            return;
        }
        UIPopoverPresentationController* popover = m_container->popoverPresentationController();
        owner().searchPopover = popover;
        if (popover) {
            popover->setDelegate(std::weak_ptr<UIPopoverPresentationControllerDelegate>(m_container));
            popover->setBarButtonItem(m_searchItem);
        }
        presentViewController(owner(), m_container, true, true, nullptr);
        search().updateSearchAutocompleteViewController();
    }
    LXSearchAutocompleteViewController& search() { return *owner().search; }
    LXSearchTextField& remote() { return *m_remote; }
    // A finger on the owner's search field, and the presentation it starts.
    void tapSearchField() {
        remote().becomeFirstResponder();
        finishTransitions();
    }
    bool searchShown() { return owner().presentedViewController() == m_container.get(); }
    std::vector<std::string> rowTitles() {
        std::vector<std::string> titles;
        UITableView& table = *search().searchTableView();
        for (long row = 0; row < table.numberOfRowsInSection(0); ++row) {
            auto cell = search().cellForRowAtIndexPath(&table, NSIndexPath::indexPathForRow(row, 0));
            titles.push_back(cell->reuseIdentifier() == "loadingCell" ? "<loading>"
                                                                      : cell->textLabel()->text());
        }
        return titles;
    }
    size_t requestsOf(const std::string& prefix) {
        return static_cast<size_t>(std::count_if(page().scripts.begin(), page().scripts.end(),
                                                 [&](const auto& s) { return s.rfind(prefix, 0) == 0; }));
    }
    void answerLatest(const std::string& kind, const nlohmann::json& payload) {
        auto code = bridge().mostRecentBlockCode(kind);
        ASSERT_TRUE(code) << "no " << kind << " request was sent";
        answer(*code, "SUCCESS", urlEncodeUsingEncoding(payload.dump()));
        settle();
    }

    std::shared_ptr<LXSearchTextField> m_remote;
    std::shared_ptr<UIBarButtonItem> m_searchItem;
    std::shared_ptr<LXModalSearchNavigationController> m_container;
};

TEST_F(SearchScreenTest, ModeFollowsTypingTheListAndLoading) {
    LXRecentSearches recents;
    recents.addSearch("older query");
    open("iphone");
    struct Case {
        bool suggestionsMode;
        int listSize;
        bool loading;
        int mode;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {true, 0, false, 0, {"older query"}},
        {true, 0, true, 0, {"older query"}},
        {true, 2, false, 1, {"Place 0", "Place 1"}},
        {false, 0, true, 2, {"<loading>"}},
        {false, 0, false, 2, {}},
        {false, 2, true, 2, {"Place 0", "Place 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            fmt::format("suggestions {} list {} loading {}", c.suggestionsMode, c.listSize, c.loading));
        search().setStateForTesting(c.suggestionsMode, c.loading);
        search().setSearchAutocomplete(places(c.listSize));
        search().updateSearchAutocompleteViewController();
        EXPECT_EQ(search().mode(), c.mode);
        // Shown or closed, the list holds the results: reopened, it shows them, never a loading row.
        EXPECT_EQ(rowTitles(), c.rows);
    }
    EXPECT_EQ(LXSearchAutocompleteViewController::titleForMode(0), "Recent Searches");
    EXPECT_EQ(LXSearchAutocompleteViewController::titleForMode(1), "Suggestions");
    EXPECT_EQ(LXSearchAutocompleteViewController::titleForMode(2), "Results");
    EXPECT_EQ(LXSearchAutocompleteViewController::titleForMode(3), "");
}

// Presented as a popover, the screen adapts to the size classes: full screen where the width
// or the height is compact, with its own field in its bar.
TEST_F(SearchScreenTest, ThePresentationFollowsTheSizeClasses) {
    struct Case {
        const char* device;
        bool landscape;
        bool full;
    };
    const Case cases[] = {
        {"iphone", false, true},
        {"iphone-plus", true, true},  // regular width, compact height
        {"ipad", false, false},
        {"ipad", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + (c.landscape ? " landscape" : " portrait"));
        open(c.device);
        if (c.landscape) {
            ASSERT_TRUE(window().rotate(UIInterfaceOrientation::LandscapeLeft, false));
            settle();
        }
        tapSearchField();
        ASSERT_TRUE(searchShown());
        EXPECT_EQ(m_container->presentedStyle(),
                  c.full ? UIModalPresentationStyle::FullScreen : UIModalPresentationStyle::Popover);
        EXPECT_EQ(search().isFullScreen(), c.full);
        // Full screen, the screen's own field edits in its bar beside a done button.
        UINavigationItem& item = search().navigationItem();
        EXPECT_EQ(item.leftBarButtonItem() != nullptr, c.full);
        EXPECT_EQ(
            item.rightBarButtonItem() && item.rightBarButtonItem()->customView() == search().localTextField(),
            c.full);
        EXPECT_TRUE(c.full ? search().localTextField()->isEditing() : remote().isEditing());
        EXPECT_EQ(search().title(), c.full ? "" : "Recent Searches");
        // Full screen, the list ends above the keyboard; the popover keeps clear of it by itself.
        EXPECT_EQ(search().searchTableView()->contentInset().bottom, c.full ? UIKeyboard::height() : 0);
    }
}

TEST_F(SearchScreenTest, TypingAsksForSuggestionsAndClearingDropsALateReply) {
    open("ipad");
    tapSearchField();
    for (const char* key : {"c", "a", "f"}) {
        ASSERT_TRUE(UIKeyboard::shared().typeText(key));
    }
    EXPECT_EQ(search().localTextField()->text(), "caf");  // copied into the other field
    loop().advance(0.019);
    EXPECT_EQ(requestsOf("autocompleteForQuery"), 0u);
    loop().advance(0.002);
    // One keystroke, one request, each reading the field when it runs.
    EXPECT_EQ(requestsOf("autocompleteForQuery"), 3u);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().stringForKey("SearchString"), "caf");
    answerLatest("AUTOCOMPLETE_M_ID", nlohmann::json::array({place("Café Rouge", "key-1"), {{"title", 5}}}));
    EXPECT_EQ(search().mode(), 1);
    EXPECT_EQ(rowTitles(),
              std::vector<std::string>{"Café Rouge"});  // the row without a text title is left out

    // A reply that is not a list leaves the list as it was.
    ASSERT_TRUE(UIKeyboard::shared().typeText("e"));
    loop().advance(0.05);
    answerLatest("AUTOCOMPLETE_M_ID", nlohmann::json{{"title", "not a list"}});
    EXPECT_EQ(rowTitles(), std::vector<std::string>{"Café Rouge"});

    ASSERT_TRUE(UIKeyboard::shared().typeText("s"));
    loop().advance(0.05);
    auto pending = bridge().mostRecentBlockCode("AUTOCOMPLETE_M_ID");
    ASSERT_TRUE(pending);
    ASSERT_TRUE(remote().simulateClearButton());
    EXPECT_EQ(search().localTextField()->text(), "");
    EXPECT_EQ(search().mode(), 0);
    answer(*pending, "SUCCESS", urlEncodeUsingEncoding(places(3).dump()));
    settle();
    EXPECT_EQ(search().mode(), 0);
    EXPECT_TRUE(search().searchAutocomplete().empty());
}

TEST_F(SearchScreenTest, ACompletedSearchShowsItsResultsOrClosesTheScreen) {
    struct Case {
        const char* name;
        const char* status;
        std::string payload;
        bool shown;
        std::vector<std::string> rows;
        size_t onMap;
        bool notice;
    };
    const Case cases[] = {
        {"error", "ERROR", "ZERO_RESULTS", true, {}, 0, true},
        {"no places", "SUCCESS", "[]", false, {}, 0, false},
        {"one place", "SUCCESS", places(1).dump(), false, {"Place 0"}, 1, false},
        {"several places", "SUCCESS", places(3).dump(), true, {"Place 0", "Place 1", "Place 2"}, 3, false},
        {"not a list", "SUCCESS", place("Lonely").dump(), false, {}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open("ipad");
        tapSearchField();
        ASSERT_TRUE(UIKeyboard::shared().typeText("coffee"));
        ASSERT_TRUE(UIKeyboard::shared().pressReturn());
        settle();
        EXPECT_EQ(rowTitles(), std::vector<std::string>{"<loading>"});
        EXPECT_TRUE(search().isLoadingForSearch());
        auto code = bridge().mostRecentBlockCode("SEARCH_M_ID");
        ASSERT_TRUE(code);
        answer(*code, c.status, urlEncodeUsingEncoding(c.payload));
        finishTransitions();
        EXPECT_FALSE(search().isLoadingForSearch());
        EXPECT_EQ(searchShown(), c.shown);
        EXPECT_EQ(search().mode(), 2);
        EXPECT_EQ(search().searchAutocomplete().size(), c.rows.size());
        // Shown or closed, the list holds the results: reopened, it shows them, never a loading row.
        EXPECT_EQ(rowTitles(), c.rows);
        const auto& results = LXSearchManager::sharedManager().searchResults();
        EXPECT_EQ(results ? results->size() : 0u, c.onMap);
        EXPECT_EQ(notificationShown(*m_container->topViewController()), c.notice);
        EXPECT_EQ(search().recentsAutocomplete().front()["title"], "coffee");
    }
}

TEST_F(SearchScreenTest, APlaceChosenByItsKeyIsAppliedOnlyWhileItIsTheLatestSearch) {
    open("ipad");
    tapSearchField();
    ASSERT_TRUE(UIKeyboard::shared().typeText("rou"));
    loop().advance(0.05);
    answerLatest("AUTOCOMPLETE_M_ID",
                 nlohmann::json::array({place("Café Rouge", "key-1"), place("Rouge Hall")}));
    search().searchTableView()->simulateTapRow(NSIndexPath::indexPathForRow(0, 0));
    settle();
    EXPECT_EQ(requestsOf("getDetailsForPlaceWithKey(\"key-1\""), 1u);
    EXPECT_EQ(remote().text(), "Café Rouge");
    EXPECT_EQ(search().recentsAutocomplete().front()["title"], "Café Rouge");
    auto details = bridge().mostRecentBlockCode("PLACE_DETAILS_M_ID");
    ASSERT_TRUE(details);

    // A text search overtakes it: the late details reply is dropped.
    search().programaticallySearchWithString("tea");
    answer(*details, "SUCCESS", urlEncodeUsingEncoding(place("Café Rouge", "key-1").dump()));
    settle();
    EXPECT_TRUE(search().isLoadingForSearch());
    EXPECT_FALSE(LXSearchManager::sharedManager().searchResults());

    // A details reply that answers the latest request becomes a list of one and closes the screen.
    search().programaticallySearchWithDeterminedPlaceID("key-2", "Rouge Hall");
    answerLatest("PLACE_DETAILS_M_ID", place("Rouge Hall", "key-2"));
    finishTransitions();
    EXPECT_FALSE(searchShown());
    ASSERT_TRUE(LXSearchManager::sharedManager().searchResults());
    EXPECT_EQ((*LXSearchManager::sharedManager().searchResults())[0]["title"], "Rouge Hall");
}

TEST_F(SearchScreenTest, SuggestionsStillOnTheirWayNeverReplaceResults) {
    open("ipad");
    tapSearchField();
    ASSERT_TRUE(UIKeyboard::shared().typeText("tea"));
    loop().advance(0.05);
    auto suggestions = bridge().mostRecentBlockCode("AUTOCOMPLETE_M_ID");
    ASSERT_TRUE(UIKeyboard::shared().typeText("s"));  // scheduled, not yet run
    search().searchWithString("teas");
    loop().advance(0.05);
    EXPECT_EQ(requestsOf("autocompleteForQuery(\"teas\""), 0u);
    answer(*suggestions, "SUCCESS", urlEncodeUsingEncoding(places(4).dump()));
    answerLatest("SEARCH_M_ID", nlohmann::json::array({place("Tea House"), place("Tea Room")}));
    EXPECT_EQ(search().mode(), 2);
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Tea House", "Tea Room"}));
}

TEST_F(SearchScreenTest, APhoneSearchClosesAsItStartsAndItsFailureShowsOnTheMap) {
    // The failure may come while the screen is still sliding away, or after.
    for (bool whileClosing : {true, false}) {
        SCOPED_TRACE(whileClosing ? "while closing" : "after closing");
        open("iphone");
        tapSearchField();
        ASSERT_TRUE(search().isFullScreen());
        ASSERT_TRUE(UIKeyboard::shared().typeText("coffee"));
        ASSERT_TRUE(UIKeyboard::shared().pressReturn());
        auto fail = [&] {
            answer(*bridge().mostRecentBlockCode("SEARCH_M_ID"), "ERROR", "ZERO_RESULTS");
            settle();
        };
        if (whileClosing) {
            settle();
            ASSERT_TRUE(m_container->isBeingDismissed());
            fail();
        }
        finishTransitions();
        EXPECT_FALSE(searchShown());
        EXPECT_FALSE(remote().isEditing());
        EXPECT_FALSE(search().localTextField()->isEditing());
        if (!whileClosing) {
            fail();
        }
        EXPECT_TRUE(notificationShown(owner()));
    }

    // Reopening shows the (empty) results until the user types.
    tapSearchField();
    EXPECT_EQ(search().mode(), 2);
    // The done button closes the screen once, both fields done editing.
    auto done =
        std::dynamic_pointer_cast<UIControl>(search().navigationItem().leftBarButtonItem()->customView());
    ASSERT_TRUE(done);
    done->sendActionsForControlEvents(UIControlEventTouchUpInside);
    finishTransitions();
    EXPECT_FALSE(searchShown());
    EXPECT_EQ(owner().presentedViewController(), nullptr);
    EXPECT_FALSE(search().localTextField()->isEditing());
}

TEST_F(SearchScreenTest, RecentSearchesRunAsTextSearchesAndOnlyTheyCanBeDeleted) {
    open("ipad");
    search().programaticallySearchWithString("first");
    search().programaticallySearchWithDeterminedPlaceID("key-9", "Chosen Place");
    tapSearchField();
    ASSERT_TRUE(remote().simulateClearButton());
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Chosen Place", "first"}));
    UITableView& table = *search().searchTableView();
    EXPECT_TRUE(search().canEditRowAtIndexPath(&table, NSIndexPath::indexPathForRow(1, 0)));
    ASSERT_TRUE(table.simulateSwipeToDelete(NSIndexPath::indexPathForRow(1, 0)));
    ASSERT_TRUE(table.simulateCommitDelete(NSIndexPath::indexPathForRow(1, 0)));
    EXPECT_EQ(rowTitles(), std::vector<std::string>{"Chosen Place"});
    EXPECT_EQ(LXRecentSearches().list().size(), 1u);  // written at once

    table.simulateTapRow(NSIndexPath::indexPathForRow(0, 0));
    settle();
    EXPECT_EQ(requestsOf("textSearchWithBounds(\"Chosen Place\""), 1u);
    EXPECT_EQ(search().mode(), 2);
    EXPECT_FALSE(search().canEditRowAtIndexPath(&table, NSIndexPath::indexPathForRow(0, 0)));

    // Empty queries and titles do nothing.
    const size_t before = page().scripts.size();
    search().searchWithString("");
    search().searchWithDeterminedPlaceID("key", "");
    EXPECT_EQ(page().scripts.size(), before);
}

TEST_F(SearchScreenTest, ATapOutsideThePopoverClosesTheScreenAMomentLater) {
    open("ipad");
    tapSearchField();
    UIPopoverPresentationController* popover = owner().searchPopoverController();
    ASSERT_TRUE(popover);
    popover->handleTapOutside();
    EXPECT_TRUE(searchShown());  // the screen closes itself, after the fields
    finishTransitions();
    EXPECT_FALSE(searchShown());
    EXPECT_FALSE(remote().isEditing());
}

// Row i is marker i: a place the map can't show is neither listed nor marked.
TEST_F(SearchScreenTest, TheRowsAreTheMarkers) {
    open("ipad");
    tapSearchField();
    nlohmann::json nowhere = place("Nowhere");
    nowhere.erase("position");
    search().programaticallySearchWithString("tea");
    answerLatest("SEARCH_M_ID",
                 nlohmann::json::array({place("Tea House"), nowhere, place("Tea Room"), place("Tea Bar")}));
    const std::vector<std::string> listed = {"Tea House", "Tea Room", "Tea Bar"};
    EXPECT_EQ(rowTitles(), listed);
    LXMapOverlayManager& overlays = LXMapOverlayManager::sharedManager();
    for (size_t i = 0; i < listed.size(); ++i) {
        auto marker = overlays.searchMarkerAtIndex(static_cast<int64_t>(i));
        ASSERT_TRUE(marker) << i;
        EXPECT_EQ(marker->title(), listed[i]);
    }
    search().searchTableView()->simulateTapRow(NSIndexPath::indexPathForRow(2, 0));
    finishTransitions();
    ASSERT_TRUE(mapScreen().map->selectedMarker());
    EXPECT_EQ(mapScreen().map->selectedMarker()->title(), "Tea Bar");
}

}  // namespace
