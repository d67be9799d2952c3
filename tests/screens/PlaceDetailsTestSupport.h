#pragma once
// Place details as a user meets them: the app launched with its map screen,
// the scripted hosted page answering place-details requests as the test
// says, and markers of every kind to show. Main thread only.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/managers/LXMarker.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "screens/LXPlaceDetailsRowView.h"
#include "screens/LXPlaceDetailsViewController.h"
#include "tests/map/MapScreenTest.h"

class PlaceDetailsTest : public MapScreenTest {
protected:
    void SetUp() override {
        MapScreenTest::SetUp();
        launch();
        pageReady();
        settle();
    }

    LXPlaceDetailsViewController& details() { return *screen().detailViewController(); }

    static std::shared_ptr<LXMarker> place(const std::string& key,
                                           const std::string& title = "The Hidden Magpie",
                                           LXMarkerType type = LXMarkerTypeSearchResult) {
        auto marker = LXMarker::markerWithPosition({51.5405, -0.1524}, type);
        marker->setTitle(title);
        marker->setAddress("47 Cobbler Row, London NW1");
        if (!key.empty()) {
            marker->setPlacesKey(key);
        }
        return marker;
    }

    // The disclosure of the marker's info window: details load and show.
    void open(const std::shared_ptr<LXMarker>& marker) {
        screen().mapViewDidTapExpandForMarker(map(), *marker);
        finishTransitions();
    }
    void finishTransitions() {
        loop().advance(1);
        settle();
        details().layout();
    }

    // Place-details requests sent to the page so far.
    size_t detailsRequests() {
        return static_cast<size_t>(
            std::count_if(page().scripts.begin(), page().scripts.end(),
                          [](const auto& s) { return s.rfind("getDetailsForPlaceWithKey", 0) == 0; }));
    }
    std::string latestDetailsCode() {
        auto code = bridge().mostRecentBlockCode(kPlaceDetailsMethodIdentifier);
        EXPECT_TRUE(code);
        return code.value_or("");
    }
    void answerDetails(const std::string& code, const nlohmann::json& payload) {
        answer(code, "SUCCESS", urlEncodeUsingEncoding(payload.dump()));
        settle();
    }
    void failDetails(const std::string& code, const std::string& errorCode) {
        answer(code, "ERROR", errorCode);
        settle();
    }

    // The container's rows, top to bottom (rows of no height by their tag's place).
    std::vector<int> rowTags() {
        std::vector<std::pair<double, int>> found;
        for (const auto& child : details().containerScrollView()->subviews()) {
            if (dynamic_cast<LXPlaceDetailsRowView*>(child.get())) {
                found.emplace_back(child->frame().origin.y, child->tag());
            }
        }
        std::stable_sort(found.begin(), found.end());
        std::vector<int> tags;
        for (const auto& [y, tag] : found) {
            tags.push_back(tag);
        }
        return tags;
    }
    CGRect rowFrame(int tag) {
        LXPlaceDetailsRowView* row = details().rowWithTag(tag);
        EXPECT_TRUE(row) << "no row " << tag;
        return row ? row->frame() : CGRect{};
    }
};
