/*
 * Tests how each marker kind chooses its icon image by name and its ground anchor, and how the
 * info-window hash is built and compared. The fixture writes one small red PNG per icon name, each
 * with its own width, into a temporary resources folder, points WAYFEL_RESOURCES at it and empties
 * the image cache. An icon's width then shows which name was loaded, and TearDown puts the
 * variable back. A second fixture keeps the app's real resources to check that every kind with an
 * icon finds one.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/managers/LXMarker.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIImage.h"
#include "tests/support/WayfelTest.h"

namespace {

// Each pin image gets its own width, so an icon's size tells which name was looked up.
struct NamedIcon {
    const char* name;
    double width;
};
// Widths 11 to 15 are all different and match the iconWidth column of the kind cases below.
constexpr NamedIcon kIcons[] = {
    {"red_marker", 11},          {"grey_marker", 12},   {"orange_marker", 13},
    {"directions_step_dot", 14}, {"purple_marker", 15},
};

}  // namespace

class MarkerTest : public WayfelTest {
protected:
    // Keeps the old WAYFEL_RESOURCES value for TearDown. The image cache is emptied last, so names
    // cached from another folder are looked up again here.
    void SetUp() override {
        WayfelTest::SetUp();
        if (const char* old = std::getenv("WAYFEL_RESOURCES")) {
            m_previousResources = old;
        }
        const std::filesystem::path images = dataDir() / "resources" / "images";
        std::filesystem::create_directories(images);
        for (const NamedIcon& icon : kIcons) {
            const std::vector<uint8_t> png =
                UIImage::imageWithColor(UIColor::redColor(), {icon.width, 20})->pngData();
            std::ofstream(images / (std::string(icon.name) + ".png"), std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        setenv("WAYFEL_RESOURCES", (dataDir() / "resources").c_str(), 1);
        UIImage::resetImageCache();
    }
    // Puts the variable back as it was, removing it if it had not been set.
    void TearDown() override {
        if (m_previousResources) {
            setenv("WAYFEL_RESOURCES", m_previousResources->c_str(), 1);
        } else {
            unsetenv("WAYFEL_RESOURCES");
        }
        WayfelTest::TearDown();
    }

    // Six decimals, so the hash text prints this position back exactly.
    static constexpr CLLocationCoordinate2D kHere{51.507351, -0.127758};

private:
    // Empty when WAYFEL_RESOURCES was not set before the test.
    std::optional<std::string> m_previousResources;
};

TEST_F(MarkerTest, EachKindGetsItsIconAndAnchor) {
    struct Case {
        int32_t type;
        std::optional<double> iconWidth;  // none: the icon is left as it was
        CGPoint anchor;
    };
    // Pins are anchored at bottom centre, while the current location, panorama and step kinds are
    // anchored at the centre. The current location, panorama and unknown kinds (7, -1) set no
    // icon.
    const Case cases[] = {
        {LXMarkerTypeSearchResult, 11, {0.5, 1.0}},
        {LXMarkerTypeBookmark, 12, {0.5, 1.0}},
        {LXMarkerTypeDroppedPin, 13, {0.5, 1.0}},
        {LXMarkerTypeCurrentLocation, std::nullopt, {0.5, 0.5}},
        {LXMarkerTypePanorama, std::nullopt, {0.5, 0.5}},
        {LXMarkerTypeDirectionsStep, 14, {0.5, 0.5}},
        {LXMarkerTypeRouteEnd, 15, {0.5, 1.0}},
        {7, std::nullopt, {0.5, 1.0}},
        {-1, std::nullopt, {0.5, 1.0}},
    };
    const std::shared_ptr<UIImage> previous = UIImage::imageWithColor(UIColor::blueColor(), {3, 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A marker made by the factory starts with no icon, so kinds that set none leave it null.
        const auto made = LXMarker::markerWithPosition(kHere, static_cast<LXMarkerType>(c.type));
        EXPECT_EQ(made->markerType(), c.type);
        EXPECT_EQ(made->position(), kHere);
        EXPECT_EQ(made->groundAnchor(), c.anchor);
        EXPECT_EQ(made->map(), nullptr);
        // No kind is flat, turned, draggable or raised.
        EXPECT_FALSE(made->isFlat());
        EXPECT_EQ(made->rotation(), 0);
        EXPECT_FALSE(made->isDraggable());
        EXPECT_EQ(made->zIndex(), 0);

        // Retyping a marker that already has an icon shows which kinds leave it alone.
        LXMarker marker;
        marker.setIcon(previous);
        marker.setGroundAnchor({0.1, 0.2});
        marker.setMarkerType(static_cast<LXMarkerType>(c.type));
        EXPECT_EQ(marker.groundAnchor(), c.anchor);
        if (c.iconWidth) {
            ASSERT_NE(marker.icon(), nullptr);
            EXPECT_EQ(marker.icon()->size().width, *c.iconWidth);
            // The factory and the setter get the same image object for a name.
            EXPECT_EQ(made->icon(), marker.icon());
        } else {
            EXPECT_EQ(marker.icon(), previous);
            EXPECT_EQ(made->icon(), nullptr);
        }
    }
}

TEST_F(MarkerTest, UnknownKindIsStoredAndLogged) {
    Log::clear();
    // An unknown value is kept as given and logged with the method name and the value.
    const auto marker = LXMarker::markerWithPosition(kHere, static_cast<LXMarkerType>(42));
    EXPECT_EQ(marker->markerType(), 42);
    EXPECT_TRUE(Log::contains("LXMarker::setMarkerType [Line "));
    EXPECT_TRUE(Log::contains("UNKNOWN TYPE FOR LXMARKER: 42"));
}

TEST_F(MarkerTest, MissingIconImageLeavesTheDefaultPinAndLogs) {
    // Points resources at a folder that does not exist, so the red pin image cannot be found.
    setenv("WAYFEL_RESOURCES", (dataDir() / "nothing-here").c_str(), 1);
    Log::clear();
    const auto marker = LXMarker::markerWithPosition(kHere, LXMarkerTypeSearchResult);
    EXPECT_EQ(marker->icon(), nullptr);
    EXPECT_EQ(marker->iconSize(), MapMarker::kDefaultIconSize);
    EXPECT_TRUE(Log::contains("no image named \"red_marker\""));
    EXPECT_EQ(UIImage::missingImageNames(), std::vector<std::string>{"red_marker"});
    UIImage::forgetMissingImageNames();  // missed on purpose
}

// The app's own images, not the test's.
class MarkerImagesTest : public WayfelTest {};

TEST_F(MarkerImagesTest, EveryKindsIconIsAmongTheAppsImages) {
    for (LXMarkerType type : {LXMarkerTypeSearchResult, LXMarkerTypeBookmark, LXMarkerTypeDroppedPin,
                              LXMarkerTypeDirectionsStep, LXMarkerTypeRouteEnd}) {
        // Current location and panorama are left out because they set no icon.
        EXPECT_NE(LXMarker::markerWithPosition({51.5, -0.12}, type)->icon(), nullptr) << type;
    }
}

TEST_F(MarkerTest, FreshMarkerHoldsNothing) {
    for (const auto& marker :
         {std::make_shared<LXMarker>(), LXMarker::markerWithPosition(kHere, LXMarkerTypeRouteEnd)}) {
        EXPECT_EQ(marker->streetViewStatus(), LXStreetViewStatusUnknown);
        EXPECT_EQ(marker->index(), 0);
        EXPECT_EQ(marker->count(), 0);
        EXPECT_FALSE(marker->address());
        EXPECT_FALSE(marker->isHotel());
        EXPECT_FALSE(marker->placesKey());
        EXPECT_FALSE(marker->bounds());
        EXPECT_EQ(marker->directionsStep(), nullptr);
        EXPECT_EQ(marker->title(), "");
    }
    // A default-made marker is a search result.
    EXPECT_EQ(LXMarker().markerType(), LXMarkerTypeSearchResult);
}

TEST_F(MarkerTest, HashTextFollowsTheFormat) {
    LXMarker marker;
    marker.setPosition(kHere);
    // The text is "lat,lng" with six decimals, then the address, the street-view status number and
    // the title, with no separators. An absent address or title gives the placeholder.
    EXPECT_EQ(marker.markerHash().text(), "51.507351,-0.127758(null)0(null)");
    marker.setAddress("1 Strand");
    marker.setStreetViewStatus(LXStreetViewStatusAvailable);
    marker.setTitle("Charing Cross");
    EXPECT_EQ(marker.markerHash().text(),
              "51.507351,-0.127758"
              "1 Strand"
              "2"
              "Charing Cross");
    // An empty address is an address; an empty platform title is none.
    marker.setAddress("");
    marker.setTitle("");
    EXPECT_EQ(marker.markerHash().text(),
              "51.507351,-0.127758"
              "2(null)");
}

TEST_F(MarkerTest, HashChangesOnlyWithWhatTheInfoWindowShows) {
    const auto base = [] {
        auto marker = LXMarker::markerWithPosition(kHere, LXMarkerTypeSearchResult);
        marker->setAddress("1 Strand");
        marker->setTitle("Charing Cross");
        return marker;
    };
    const LXMarker::MarkerHash before = base()->markerHash();

    struct Change {
        const char* what;
        void (*apply)(LXMarker&);
        bool changesHash;
    };
    const Change changes[] = {
        {"status", [](LXMarker& m) { m.setStreetViewStatus(LXStreetViewStatusUnavailable); }, true},
        {"address", [](LXMarker& m) { m.setAddress("2 Strand"); }, true},
        {"no address", [](LXMarker& m) { m.setAddress(std::nullopt); }, true},
        {"title", [](LXMarker& m) { m.setTitle("Trafalgar"); }, true},
        {"position",
         [](LXMarker& m) {
             m.setPosition({51.507352, -0.127758});
         },
         true},
        {"position, same text",
         [](LXMarker& m) {
             m.setPosition({51.5073511, -0.1277582});
         },
         false},
        {"index", [](LXMarker& m) { m.setIndex(4); }, false},
        {"count", [](LXMarker& m) { m.setCount(9); }, false},
        {"hotel", [](LXMarker& m) { m.setIsHotel(true); }, false},
        {"places key", [](LXMarker& m) { m.setPlacesKey("ChIJ"); }, false},
        {"bounds",
         [](LXMarker& m) {
             m.setBounds(CoordinateBounds({51, -1}, {52, 0}));
         },
         false},
        {"step",
         [](LXMarker& m) {
             m.setDirectionsStep(std::make_shared<const nlohmann::json>(nlohmann::json{{"a", 1}}));
         },
         false},
        {"kind", [](LXMarker& m) { m.setMarkerType(LXMarkerTypeBookmark); }, false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const auto marker = base();
        change.apply(*marker);
        // The comparison and the text must agree about each change.
        EXPECT_EQ(marker->markerHash() != before, change.changesHash);
        EXPECT_EQ(marker->markerHash().text() != before.text(), change.changesHash);
    }
}

TEST_F(MarkerTest, HashValuesCompareFieldByFieldWhereTextsCollide) {
    LXMarker first;
    first.setAddress("a0");
    first.setTitle("x");
    LXMarker second;
    second.setAddress("a");
    second.setTitle("0x");
    // The address "a0" with title "x" and the address "a" with title "0x" print the same, since
    // status 0 sits between them, but the fields still differ.
    EXPECT_EQ(first.markerHash().text(), second.markerHash().text());
    EXPECT_NE(first.markerHash(), second.markerHash());

    // The placeholder text as an address is still not an absent address.
    LXMarker placeholder;
    placeholder.setAddress(std::string(LXMarker::kAbsentPlaceholder));
    EXPECT_NE(placeholder.markerHash(), LXMarker().markerHash());
}

TEST_F(MarkerTest, KindsDoNotEnterTheHash) {
    const auto pin = LXMarker::markerWithPosition(kHere, LXMarkerTypeDroppedPin);
    const auto result = LXMarker::markerWithPosition(kHere, LXMarkerTypeSearchResult);
    for (const auto& marker : {pin, result}) {
        marker->setAddress("1 Strand");
        marker->setTitle("Charing Cross");
        marker->setStreetViewStatus(LXStreetViewStatusAvailable);
    }
    result->setIndex(3);
    // The kind and the index do not enter the hash.
    EXPECT_EQ(pin->markerHash(), result->markerHash());
    EXPECT_EQ(pin->markerHash().text(), result->markerHash().text());
}
