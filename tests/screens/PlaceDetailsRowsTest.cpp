// The rows of place details on their own: opening-hours texts, stars,
// aspects, reviews and the picture row.

#include <gtest/gtest.h>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "screens/LXLazyImageView.h"
#include "screens/LXPlaceDetailsAspectView.h"
#include "screens/LXPlaceDetailsLeftRightView.h"
#include "screens/LXPlaceDetailsOpeningHoursView.h"
#include "screens/LXPlaceDetailsReviewsView.h"
#include "screens/LXPlaceDetailsRowDelegate.h"
#include "screens/LXPlaceDetailsSingleReviewView.h"
#include "screens/LXPlaceDetailsStreetViewPhotosView.h"
#include "screens/NSString_PlacesOpeningHours.h"
#include "tests/screens/PlaceDetailsTestSupport.h"

namespace {

using json = nlohmann::json;

// Builds one opening-hours period. Days and times are json so the cases can pass strings, floats
// or numbers where numbers or strings are expected. The close entry is added only when given.
json period(json openDay, json openTime, std::optional<std::pair<json, json>> close) {
    json p = {{"open", {{"day", openDay}, {"time", openTime}}}};
    if (close) {
        p["close"] = {{"day", close->first}, {"time", close->second}};
    }
    return p;
}

// A row delegate that ignores every action, for rows that need a delegate pointer.
struct NoActions : LXPlaceDetailsRowDelegate {
    void layout() override {}
    void fromTapped() override {}
    void toTapped() override {}
    void addBookmarkTapped() override {}
    void removeBookmarkTapped() override {}
    void removePinTapped() override {}
    void clearSearchTapped() override {}
    void alarmsTapped() override {}
    void trackingTapped() override {}
    void streetViewTapped() override {}
    void photosTapped() override {}
};

}  // namespace

using PlaceDetailsRowsTest = PlaceDetailsTest;

TEST_F(PlaceDetailsRowsTest, OpeningHoursTexts) {
    struct Case {
        const char* name;
        json periods;
        int64_t day;
        std::string text;
    };
    // "Open 24 hours" comes from a single period that opens on day 0 at 0000 with no close,
    // whatever the day asked. Periods on the same day are joined by newlines. Four-digit times are
    // shown as HH:MM, and other lengths are passed through unchanged, as "930" is.
    const std::vector<Case> cases = {
        {"open at all times", json::array({period(0, "0000", std::nullopt)}), 3, "Open 24 hours"},
        {"split day", json::array({period(1, "0900", {{1, "1230"}}), period(1, "1400", {{1, "1800"}})}), 1,
         "09:00 - 12:30\n14:00 - 18:00"},
        {"closed day", json::array({period(1, "0900", {{1, "1230"}})}), 2, "Closed"},
        {"other length", json::array({period(4, "930", {{4, "1700"}})}), 4, "930 - 17:00"},
        {"past midnight, opening day", json::array({period(5, "2200", {{6, "0200"}})}), 5, "22:00 - 02:00"},
        {"past midnight, next day", json::array({period(5, "2200", {{6, "0200"}})}), 6, "Closed"},
        {"day as text", json::array({period("2", "0800", {{"2", "1600"}})}), 2, "08:00 - 16:00"},
        {"day as a whole float", json::array({period(2.0, "0800", {{2, "1600"}})}), 2, "08:00 - 16:00"},
        {"open without close among others",
         json::array({period(3, "0800", std::nullopt), period(3, "1900", {{3, "2200"}})}), 3,
         "From 08:00\n19:00 - 22:00"},
        {"malformed periods skipped",
         json::array({"x", json{{"open", "0900"}}, period("monday", "0900", {{1, "1000"}}),
                      period(1, 900, {{1, "1000"}}), period(1, "1100", {{1, 1200}}),
                      period(1, "1300", {{1, "1400"}})}),
         1, "13:00 - 14:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openingHoursStringForDictionary({{"periods", c.periods}}, c.day), c.text);
    }
    // A record that is not an object, or whose periods are not an array, shows Closed.
    EXPECT_EQ(openingHoursStringForDictionary(json("not a record"), 1), "Closed");
    EXPECT_EQ(openingHoursStringForDictionary(json{{"periods", 7}}, 1), "Closed");
}

// Tapping today's hours shows the week from Sunday below, and the screen lays out again.
TEST_F(PlaceDetailsRowsTest, OpeningHoursOpenAndClose) {
    UIView container(CGRect{CGPoint{0, 0}, CGSize{320, 600}});
    auto row = LXPlaceDetailsOpeningHoursView::initWithSuperView(container);
    int layouts = 0;
    // The expand delegate counts its calls, so the test can see that the tap asks the screen to
    // lay out exactly once.
    row->setExpandDelegate([&layouts] { ++layouts; });
    row->setOpeningHours({{"periods", json::array({period(1, "0900", {{1, "1700"}})})}});
    row->resizeInCurrentSuperView();
    const double collapsed = row->frame().size.height;
    // Collapsed, the row is only as tall as today's line.
    EXPECT_EQ(collapsed, row->todayView()->frame().size.height);
    row->todayView()->button()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(layouts, 1);
    row->resizeInCurrentSuperView();
    // Expanded, the row lists seven days from Sunday. Monday, at index 1, carries the day-1
    // period.
    ASSERT_EQ(row->allViews().size(), 7u);
    EXPECT_EQ(row->allViews()[0]->leftLabel()->text(), "Sunday");
    EXPECT_EQ(row->allViews()[1]->rightLabel()->text(), "09:00 - 17:00");
    EXPECT_GT(row->frame().size.height, collapsed);
    // A day row sits in a container 10 narrower than the row: its labels share (x - 10) as 3 to 7.
    const double x = row->allViews()[0]->frame().size.width;
    // Example: with a 300-point day row, 290 is split into 87 and 203.
    EXPECT_DOUBLE_EQ(row->allViews()[0]->leftLabel()->frame().size.width, (x - 10) * 3 / 10);
    EXPECT_DOUBLE_EQ(row->allViews()[0]->rightLabel()->frame().size.width, (x - 10) * 7 / 10);
    // A second expand tap collapses the row back to its original height.
    row->expandTapped();
    row->resizeInCurrentSuperView();
    EXPECT_EQ(row->frame().size.height, collapsed);
}

TEST_F(PlaceDetailsRowsTest, RatingStarsAndNumber) {
    struct Case {
        json rating;
        std::string detail;
    };
    // The number is shown as given, and stars round half up (4.5 gets five, 4.49 gets four). A
    // value above 5, such as 7, keeps its number but gets no stars. Null, text and 1e300 show 0
    // with no stars.
    const std::vector<Case> cases = {
        {4.5, "4.5 ★★★★★"}, {4.49, "4.49 ★★★★☆"}, {3, "3 ★★★☆☆"},   {nullptr, "0 ☆☆☆☆☆"},
        {0.4, "0.4 ☆☆☆☆☆"}, {7, "7 ☆☆☆☆☆"},       {"4", "0 ☆☆☆☆☆"}, {1e300, "0 ☆☆☆☆☆"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rating.dump());
        UIView container(CGRect{CGPoint{0, 0}, CGSize{320, 600}});
        auto row = LXPlaceDetailsReviewsView::initWithSuperView(container);
        row->setReviews(json::array(), c.rating);
        EXPECT_EQ(row->overviewView()->rightLabel()->text(), c.detail);
    }
}

TEST_F(PlaceDetailsRowsTest, ReviewsOpenInReplyOrderWithTextsDecodedOnce) {
    UIView container(CGRect{CGPoint{0, 0}, CGSize{320, 600}});
    auto row = LXPlaceDetailsReviewsView::initWithSuperView(container);
    // Each text is decoded one level only: "&amp;amp;" becomes "&amp;" and "&lt;" becomes "<". The
    // second review has a non-string author, an array text and a string aspects field.
    const json reviews = json::array({{{"author_name", "Rosa W."}, {"text", "fish &amp;amp; chips &lt;3"}},
                                      {{"author_name", 42}, {"text", json::array()}, {"aspects", "none"}}});
    row->setReviews(reviews, 4);
    row->expandTapped();
    row->resizeInCurrentSuperView();
    ASSERT_EQ(row->allViews().size(), 2u);
    const auto& first = *row->allViews()[0];
    EXPECT_EQ(first.userNameLabel()->text(), "Rosa W.");
    EXPECT_EQ(first.reviewTextLabel()->text(), "fish &amp; chips <3");
    EXPECT_LT(first.userNameLabel()->frame().origin.x, first.reviewTextLabel()->frame().origin.x);
    const auto& second = *row->allViews()[1];
    // A non-string author gives an empty name.
    EXPECT_EQ(second.userNameLabel()->text(), "");
    // Without aspects the review is its taller label plus 15.
    EXPECT_EQ(second.aspectsView()->frame().size.height, 0);
    EXPECT_EQ(second.frame().size.height, std::max(second.userNameLabel()->frame().size.height,
                                                   second.reviewTextLabel()->frame().size.height) +
                                              15);
    EXPECT_LT(second.frame().origin.y, row->frame().size.height);
    // The same list again changes nothing.
    row->setReviews(reviews, 1);
    EXPECT_EQ(row->overviewView()->rightLabel()->text(), "4 ★★★★☆");
}

TEST_F(PlaceDetailsRowsTest, AspectsOnOneLineOrTwo) {
    UIView review(CGRect{CGPoint{0, 0}, CGSize{320, 200}});
    auto aspects = LXPlaceDetailsAspectView::initWithSuperView(review);
    // The aspect with a non-string type is dropped. Titles are capitalised and end with a colon,
    // ratings are shown out of 3, and the float 3.0 is printed as 3.
    aspects->loadAspects(json::array({{{"type", "quality"}, {"rating", 2}},
                                      {{"type", "service"}, {"rating", 3.0}},
                                      {{"type", 5}, {"rating", 1}}}));
    ASSERT_EQ(aspects->titleViews().size(), 2u);
    EXPECT_EQ(aspects->titleViews()[0]->text(), "Quality:");
    EXPECT_EQ(aspects->ratingViews()[0]->text(), "2/3");
    EXPECT_EQ(aspects->ratingViews()[1]->text(), "3/3");

    aspects->resizeForWidth(400);
    // With room for everything, the aspects take one 40-point line, with each title and its rating
    // centred on the same y.
    EXPECT_EQ(aspects->frame().size.height, 40);
    EXPECT_EQ(aspects->titleViews()[0]->center().y, aspects->ratingViews()[0]->center().y);

    // tw is the fitted width of both titles together. At tw + 60 the aspects wrap to two lines, 60
    // points tall, with each rating below its title.
    const double tw = aspects->titleViews()[0]->sizeThatFits({130, 40}).width +
                      aspects->titleViews()[1]->sizeThatFits({130, 40}).width;
    aspects->resizeForWidth(tw + 60);
    EXPECT_EQ(aspects->frame().size.height, 60);
    EXPECT_LT(aspects->titleViews()[0]->frame().origin.y, aspects->ratingViews()[0]->frame().origin.y);

    // Too narrow for either: the frame stays as it was.
    aspects->resizeForWidth(20);
    // At 20 points there is no room for either layout, so the previous 60-point frame is kept.
    EXPECT_EQ(aspects->frame().size.height, 60);
}

TEST_F(PlaceDetailsRowsTest, PictureRowByWhatIsAvailable) {
    NoActions actions;
    UIView container(CGRect{CGPoint{0, 0}, CGSize{320, 600}});
    auto row = LXPlaceDetailsStreetViewPhotosView::initWithSuperView(container, &actions);
    // Three entries, including one with a numeric url and one empty object. The label counts all
    // three.
    const json photos = json::array({{{"url", "http://127.0.0.1:9/a.jpg"}}, {{"url", 3}}, json{}});
    // The expected frames assume a 310-point width for the row's contents.
    const double w = 310;

    row->setStreetViewAvaliable(false, {51.5, -0.1});
    row->setPhotosAvaliable(true, photos);
    row->resizeInCurrentSuperView();
    EXPECT_EQ(row->photoLabel()->text(), "Photos (3)");
    EXPECT_FALSE(row->photoThumb()->isHidden());
    EXPECT_TRUE(row->streetViewThumb()->isHidden());
    // With photos only, the photo thumb spans the width less 4 points on each side and is 106
    // points tall.
    EXPECT_EQ(row->photoThumb()->frame(), (CGRect{CGPoint{4, 4}, CGSize{w - 8, 106}}));

    row->setStreetViewAvaliable(true, {51.5, -0.1});
    row->resizeInCurrentSuperView();
    // With both available, each thumb takes half the width, and the photo label sits under the
    // photo half.
    EXPECT_EQ(row->streetViewThumb()->frame(), (CGRect{CGPoint{4, 4}, CGSize{w / 2 - 8, 106}}));
    EXPECT_EQ(row->photoLabel()->frame(), (CGRect{CGPoint{w / 2 + 4, 110}, CGSize{w / 2 - 8, 20}}));

    row->setStreetViewAvaliable(false, {51.5, -0.1});
    row->setPhotosAvaliable(false, nullptr);
    row->resizeInCurrentSuperView();
    // With neither available, the row collapses to zero height.
    EXPECT_EQ(row->frame().size.height, 0);
    // A non-string url gives an empty thumb URL.
    EXPECT_EQ(LXPlaceDetailsStreetViewPhotosView::thumbURLForPhotoDetails(json::array({{{"url", 3}}})), "");
}
