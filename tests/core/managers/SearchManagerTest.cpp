/*
 * Tests the search manager singleton, whose loadSearchResponse takes a JSON reply. A list reply is
 * counted as a request, clears the directions and the old markers, keeps the entries that can be
 * placed, and shows a marker for each. Any other reply is logged and changes nothing. The fixture
 * counts directions-cleared notifications and clears the log, so each test sees only its own
 * lines. place() and places() build records that differ only in title and key, so places(n) built
 * twice compares equal.
 */
#include <string>
#include <vector>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXSearchManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/log/Log.h"
#include "tests/support/CoreTest.h"

namespace {

// The "lodging" type is what ADetailsRecord... relies on for isHotel. The position is the same
// string for every place.
nlohmann::json place(const std::string& title) {
    return {{"title", title},
            {"description", title + " Street"},
            {"position", "51.507351,-0.127758"},
            {"types", {"lodging", "point_of_interest"}},
            {"placesKey", "key-" + title}};
}

// Titles run from "Place 0" to "Place count−1".
nlohmann::json places(int count) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back(place("Place " + std::to_string(i)));
    }
    return list;
}

// Titles of the search markers the overlay manager holds, in order.
std::vector<std::string> markerTitles() {
    std::vector<std::string> titles;
    for (const auto& marker : LXMapOverlayManager::sharedManager().searchMarkers()) {
        titles.push_back(marker->title());
    }
    return titles;
}

int countLines(const std::string& fragment) {
    int found = 0;
    for (const std::string& line : Log::lines()) {
        // A line counts once, however often the fragment appears in it.
        found += line.find(fragment) != std::string::npos ? 1 : 0;
    }
    return found;
}

}  // namespace

class SearchManagerTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Counts notifications, so a test can tell whether a load cleared the directions.
        NSNotificationCenter::defaultCenter().addObserverForName(
            kDirectionsManagerDidClearRoutesNotification, nullptr,
            [this](const NSNotification&) { ++directionsCleared; });
        Log::clear();
    }
    static LXSearchManager& manager() { return LXSearchManager::sharedManager(); }

    int directionsCleared = 0;
};

TEST_F(SearchManagerTest, StartsEmpty) {
    EXPECT_FALSE(manager().searchResults());
    EXPECT_EQ(manager().numberOfRequestsMade(), 0);
}

TEST_F(SearchManagerTest, ALoadClearsThenKeepsAndHandsOnInOrder) {
    // Directions and a tracking mode are set beforehand, so the test can see the load clear both.
    LXDirectionsManager::sharedManager().setDirectionsSteps(nlohmann::json::array({{{"summary", "old"}}}));
    LXLocationManager::sharedManager().setCurrentLocationTrackingMode(1);
    const nlohmann::json list = places(3);
    manager().loadSearchResponse(list);

    EXPECT_EQ(manager().searchResults(), list);
    EXPECT_EQ(manager().numberOfRequestsMade(), 1);
    EXPECT_FALSE(LXDirectionsManager::sharedManager().directionsSteps());
    EXPECT_EQ(directionsCleared, 1);

    // The old markers went before the new ones came.
    EXPECT_EQ(markerTitles(), (std::vector<std::string>{"Place 0", "Place 1", "Place 2"}));
    // The map stops following the user.
    EXPECT_EQ(LXLocationManager::sharedManager().currentLocationTrackingMode(), 0);

    // A second load replaces the markers rather than adding to them.
    manager().loadSearchResponse(nlohmann::json::array({place("Other")}));
    EXPECT_EQ(markerTitles(), std::vector<std::string>{"Other"});
}

TEST_F(SearchManagerTest, FromTheThirdListOnEachIsASignificantEvent) {
    // Empty lists are included: they count toward the third request and log the event like any
    // other list.
    const int sizes[] = {2, 0, 5, 0, 1};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        Log::clear();
        manager().loadSearchResponse(places(sizes[i]));
        EXPECT_EQ(manager().numberOfRequestsMade(), i + 1);
        // i ≥ 2 means the third and later calls.
        EXPECT_EQ(countLines("significant event (may prompt: true)"), i >= 2 ? 1 : 0);
    }
}

TEST_F(SearchManagerTest, AnEmptyListStillClearsAndCounts) {
    manager().loadSearchResponse(places(2));
    Log::clear();
    manager().loadSearchResponse(nlohmann::json::array());
    // The results become an empty array, not null.
    EXPECT_EQ(manager().searchResults(), nlohmann::json::array());
    EXPECT_EQ(manager().numberOfRequestsMade(), 2);
    // Two loads give two notifications.
    EXPECT_EQ(directionsCleared, 2);
    EXPECT_TRUE(markerTitles().empty());
}

TEST_F(SearchManagerTest, ADetailsRecordIsShownLikeAResult) {
    nlohmann::json details = place("Savoy");
    // Extra keys are kept unchanged in the results.
    details["place_id"] = "key-Savoy";
    details["website"] = "https://savoy.example";
    details["reviews"] = nlohmann::json::array({{{"author_name", "A"}, {"text", "fine"}}});
    manager().loadSearchResponse(nlohmann::json::array({details}));
    EXPECT_EQ(manager().searchResults(), nlohmann::json::array({details}));
    ASSERT_EQ(markerTitles(), std::vector<std::string>{"Savoy"});
    const auto& marker = LXMapOverlayManager::sharedManager().searchMarkers()[0];
    EXPECT_EQ(marker->placesKey(), "key-Savoy");
    EXPECT_TRUE(marker->isHotel());
}

TEST_F(SearchManagerTest, ClearingKeepsTheResults) {
    manager().loadSearchResponse(places(2));
    manager().clearCurrentSearch();
    EXPECT_TRUE(markerTitles().empty());
    // Only the markers go. The held results stay.
    EXPECT_EQ(manager().searchResults(), places(2));
}

TEST_F(SearchManagerTest, AnythingButAListIsIgnoredAndNothingHeldIsLost) {
    manager().loadSearchResponse(places(2));
    // A lone place object is also refused, because only a JSON array counts as a list.
    const nlohmann::json notLists[] = {
        nullptr, nlohmann::json::object(),       place("Alone"), "results", 42,
        true,    nlohmann::json::binary({1, 2}),
    };
    for (const nlohmann::json& reply : notLists) {
        SCOPED_TRACE(reply.type_name());
        Log::clear();
        manager().loadSearchResponse(reply);
        EXPECT_EQ(manager().searchResults(), places(2));
        EXPECT_EQ(manager().numberOfRequestsMade(), 1);
        EXPECT_TRUE(Log::contains("search response ignored"));
        EXPECT_EQ(markerTitles(), (std::vector<std::string>{"Place 0", "Place 1"}));
    }
    // Only the first load cleared the directions.
    EXPECT_EQ(directionsCleared, 1);
}

TEST_F(SearchManagerTest, EntriesThatCannotBePlacedAreDropped) {
    nlohmann::json noPosition = place("Nowhere");
    noPosition.erase("position");
    nlohmann::json numericPosition = place("Numbers");
    numericPosition["position"] = nlohmann::json::array({51.5, -0.12});
    // Only "position" is needed to place a record; the other keys are read where they are used.
    const nlohmann::json bare = {{"position", "1.000000,2.000000"}};
    // 9 entries: strings, numbers, null, nested arrays, objects without a position and a position
    // given as an array are dropped. That leaves 2.
    const nlohmann::json list =
        nlohmann::json::array({"text", place("Kept"), 7, nullptr, nlohmann::json::array({place("Nested")}),
                               noPosition, numericPosition, bare, nlohmann::json::object()});
    manager().loadSearchResponse(list);
    EXPECT_EQ(manager().searchResults(), nlohmann::json::array({place("Kept"), bare}));
    EXPECT_EQ(manager().numberOfRequestsMade(), 1);
    EXPECT_TRUE(Log::contains("7 of 9 search results dropped"));
    // The bare record has no title, so its marker's title is empty.
    EXPECT_EQ(markerTitles(), (std::vector<std::string>{"Kept", ""}));
}

TEST_F(SearchManagerTest, AListOfNothingPlaceableIsShownAsEmpty) {
    manager().loadSearchResponse(places(2));
    manager().loadSearchResponse(nlohmann::json::array({1, "two", nullptr}));
    // Every entry was dropped, so the held results become an empty list, and the reply still
    // counts as a request.
    EXPECT_EQ(manager().searchResults(), nlohmann::json::array());
    EXPECT_EQ(manager().numberOfRequestsMade(), 2);
}

TEST_F(SearchManagerTest, TheSharedManagerLastsUntilReset) {
    LXSearchManager* first = &manager();
    manager().loadSearchResponse(places(1));
    EXPECT_EQ(&manager(), first);
    // After a reset, sharedManager() gives a manager that starts from nothing.
    LXSearchManager::resetSharedManager();
    EXPECT_EQ(manager().numberOfRequestsMade(), 0);
    EXPECT_FALSE(manager().searchResults());
}
