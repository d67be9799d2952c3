/*
 * Tests the what's-new feature list: which rows count as new for a running version and a last-seen
 * version, when the news is offered, how the seen version is stored, and how the screen looks and
 * behaves. The fixture adds two helpers on top of HelpScreensTest. relevantRows turns the
 * controller's relevant items into table positions, so each case can be written as a short list of
 * row numbers. The openWhatsNew overload stores a last-seen version before opening the screen, so
 * a test can show the screen as it looks after an update. The phone and tablet tests also compare
 * the screen's layout against stored layout files.
 */
#include <optional>
#include <string>
#include <vector>

#include "core/settings/LXProjectSettings.h"
#include "tests/tools/HelpScreensTestSupport.h"
#include "tools/LXMajorFeatureTile.h"
#include "tools/LXWhatsNewViewController.h"

namespace {

class WhatsNewTest : public HelpScreensTest {
protected:
    // The rows' places in the table (from 1) that are newer than `lastSeen` for a running version.
    static std::vector<int> relevantRows(const std::string& running,
                                         const std::optional<std::string>& lastSeen) {
        // The full table for this running version is the reference that each relevant item is
        // looked up in.
        const std::vector<LXFeatureItem> all = LXWhatsNewViewController::allFeatureItems(running);
        std::vector<int> rows;
        // Rows come out in the order relevantFeatureItems returns them. An item is matched on both
        // text and firstVersion, so an item that matches two table entries adds both positions.
        for (const LXFeatureItem& item : LXWhatsNewViewController::relevantFeatureItems(running, lastSeen)) {
            for (size_t i = 0; i < all.size(); ++i) {
                if (all[i].text == item.text && all[i].firstVersion == item.firstVersion) {
                    rows.push_back(static_cast<int>(i) + 1);
                }
            }
        }
        return rows;
    }
    using HelpScreensTest::openWhatsNew;
    // What's new after `lastSeen`, as the app shows it.
    LXWhatsNewViewController& openWhatsNew(const std::string& lastSeen) {
        // Writing straight to user defaults under kLastVersionKey sets the state that the screen
        // reads when it opens. This overload hides the base one, which is why the base name is
        // brought back in just above.
        NSUserDefaults::standardUserDefaults().setString(lastSeen, LXWhatsNewViewController::kLastVersionKey);
        return HelpScreensTest::openWhatsNew();
    }
};

TEST_F(WhatsNewTest, RowsNewerThanTheLastVersionSeenAreRelevantComparingVersionsAsNumbers) {
    struct Case {
        const char* running;
        std::optional<std::string> lastSeen;
        std::vector<int> rows;
    };
    // Fifteen rows is the whole table. It is the same count the tablet test expects when nothing
    // has been seen.
    const std::vector<int> everyRow = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const Case cases[] = {
        {"4.1.0.1", "4.0", {1, 2, 3, 14, 15}},
        {"4.1.0.1", "4.1", {1, 14, 15}},
        {"4.1.0.1", "4.1.0.1", {}},
        // Never closed help or what's new: everything is newer than 2.9.
        {"4.1.0.1", std::nullopt, everyRow},
        {"4.1.0.1", "3.0", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15}},
        // Numbers, not letters: 4.10 follows 4.9, and an update always brings its own two rows.
        {"4.10", "4.9", {14, 15}},
        {"4.9", "4.10", {}},
        {"10.0", "9.2", {14, 15}},
        // A bundle without a version has no news (nothing could ever mark them seen).
        {"", std::nullopt, {}},
        {"", "4.0", {}},
    };
    for (const Case& c : cases) {
        // Labels any failure with its case, printing "-" when no version was seen, so a failing
        // entry in the loop can be told apart.
        SCOPED_TRACE(testing::Message() << c.running << " after " << c.lastSeen.value_or("-"));
        EXPECT_EQ(relevantRows(c.running, c.lastSeen), c.rows);
    }
}

// For each case the device's bundle identifier is changed, the stored version is cleared, the
// case's version is stored if it has one, and then the test checks whether news is offered. Only
// the first bundle offers news. It stops offering once the stored version equals 4.1.0.1.
TEST_F(WhatsNewTest, OnlyTheMainEditionOffersTheNewsAndOnlyAVersionIsStored) {
    struct Case {
        const char* bundle;
        std::optional<std::string> lastSeen;
        bool offered;
    };
    const Case cases[] = {
        {"com.Tamsworth.Wayfel-", "4.0", true},         {"com.Tamsworth.Wayfel-", std::nullopt, true},
        {"com.Tamsworth.Wayfel-", "4.1.0.1", false},    {"com.Tamsworth.Corvane", "4.0", false},
        {"com.Tamsworth.Corvane", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bundle << " " << c.lastSeen.value_or("-"));
        changeDevice([&](DeviceProfile& d) { d.bundleIdentifier = c.bundle; });
        // Clears what the previous case stored, so that a case with no lastSeen really starts with
        // nothing stored.
        NSUserDefaults::standardUserDefaults().removeObjectForKey(LXWhatsNewViewController::kLastVersionKey);
        if (c.lastSeen) {
            LXWhatsNewViewController::setFeaturesSeenUntilVersion(*c.lastSeen);
        }
        EXPECT_EQ(LXWhatsNewViewController::newFeaturesAvaliable(), c.offered);
    }
    // An empty version is not a version: what was stored stays.
    LXWhatsNewViewController::setFeaturesSeenUntilVersion("4.0");
    // Storing an empty string right after "4.0" must leave "4.0" in place, as the check below
    // shows.
    LXWhatsNewViewController::setFeaturesSeenUntilVersion("");
    EXPECT_EQ(LXWhatsNewViewController::lastVersionSeen(), "4.0");
}

TEST_F(WhatsNewTest, AfterAnUpdateTheScreenShowsTheNewRowsAndClosingMarksThemSeen) {
    // Last seen 4.0, so this should show the same five rows as the first case above: 1, 2, 3, 14
    // and 15.
    LXWhatsNewViewController& screen = openWhatsNew("4.0");
    EXPECT_EQ(screen.title(), "What's New in 4.1.0.1");
    ASSERT_EQ(screen.featureInformationTiles().size(), 5u);
    // The first tile must be a major-feature tile. The checks below depend on that type for its
    // title and image mode.
    auto* hotels = dynamic_cast<LXMajorFeatureTile*>(screen.featureInformationTiles().front().get());
    ASSERT_NE(hotels, nullptr);
    EXPECT_EQ(hotels->titleLabel()->text(), "Hotels at a Glance");
    EXPECT_EQ(hotels->imageView()->contentMode(), UIViewContentMode::ScaleAspectFit);
    expectLayoutMatches(*screen.view(), "whatsnew-iphone.txt");

    // Closing must record the running version straight away, before any transition finishes. After
    // finishTransitions nothing is left presented.
    screen.close();
    EXPECT_EQ(LXWhatsNewViewController::lastVersionSeen(), "4.1.0.1");
    finishTransitions();
    EXPECT_EQ(navigation().presentedViewController(), nullptr);
}

TEST_F(WhatsNewTest, EveryRowLaysOutOnATabletSheet) {
    useDevice("ipad");
    // With no stored version, every one of the 15 rows is shown, as in the std::nullopt case
    // above.
    NSUserDefaults::standardUserDefaults().removeObjectForKey(LXWhatsNewViewController::kLastVersionKey);
    LXWhatsNewViewController& screen = openWhatsNew();
    EXPECT_EQ(screen.featureInformationTiles().size(), 15u);
    expectLayoutMatches(*screen.view(), "whatsnew-ipad.txt");
}

}  // namespace
