#pragma once
// Place details as the map screen shows them: made once with the owner as
// their delegate, in a sheet over it for each marker, the scripted hosted
// page answering place-details requests as the test says, and markers of
// every kind to show. Main thread only.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/managers/LXMarker.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIViewController_additions.h"
#include "screens/LXPlaceDetailsRowView.h"
#include "screens/LXPlaceDetailsViewController.h"
#include "tests/screens/ScreensTestSupport.h"

// A place at Cobbler Row with `title`, of `type`, carrying the place key `key` unless it is empty.
inline std::shared_ptr<LXMarker> placeMarker(const std::string& key, const std::string& title,
                                             LXMarkerType type) {
    auto marker = LXMarker::markerWithPosition({51.5405, -0.1524}, type);
    marker->setTitle(title);
    marker->setAddress("47 Cobbler Row, London NW1");
    if (!key.empty()) {
        marker->setPlacesKey(key);
    }
    return marker;
}

// The tags of the details' rows, top to bottom (rows of no height by their tag's place).
inline std::vector<int> rowTagsOf(LXPlaceDetailsViewController& details) {
    std::vector<std::pair<double, int>> found;
    for (const auto& child : details.containerScrollView()->subviews()) {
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

class PlaceDetailsTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        pageReady();
        m_details = std::make_shared<LXPlaceDetailsViewController>(&owner());
        m_details->view()->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
        m_wrapper = std::make_shared<LXModalNavigationController>(m_details);
        configureColourSchemeWithTranslucency(m_wrapper->navigationBar(), true);
        m_wrapper->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
        settle();
    }

    LXPlaceDetailsViewController& details() { return *m_details; }

    static std::shared_ptr<LXMarker> place(const std::string& key,
                                           const std::string& title = "The Hidden Magpie",
                                           LXMarkerType type = LXMarkerTypeSearchResult) {
        return placeMarker(key, title, type);
    }

    // As the disclosure of the marker's info window: details load and show in their sheet.
    void open(const std::shared_ptr<LXMarker>& marker) {
        m_details->loadDetailsForMarker(marker);
        presentViewController(owner(), m_wrapper, true, true, nullptr);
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

    std::vector<int> rowTags() { return rowTagsOf(details()); }
    CGRect rowFrame(int tag) {
        LXPlaceDetailsRowView* row = details().rowWithTag(tag);
        EXPECT_TRUE(row) << "no row " << tag;
        return row ? row->frame() : CGRect{};
    }

private:
    std::shared_ptr<LXPlaceDetailsViewController> m_details;
    std::shared_ptr<LXModalNavigationController> m_wrapper;
};
