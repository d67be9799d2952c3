#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/companion/Ratewick.h"
#include "core/managers/LXBookmarkManager.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "platform/foundation/PropertyList.h"
#include "platform/log/Log.h"
#include "tests/support/CoreTest.h"
#include "tests/support/TestFiles.h"

namespace {

using Bookmarks = LXBookmarkManager::Bookmarks;
namespace fs = std::filesystem;

constexpr const char* kHome = "51.507351,-0.127758";
constexpr const char* kWork = "48.858370,2.294481";

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

class BookmarkManagerTest : public CoreTest {
protected:
    LXBookmarkManager& manager() { return LXBookmarkManager::sharedManager(); }
    fs::path file() const { return DeviceProfile::current().documentsDir() / "Bookmarks"; }
    static size_t significantEvents() {
        auto lines = Log::lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("significant event") != std::string::npos;
        });
    }
    // What the file holds now, read as a fresh app would.
    Bookmarks onDisk() const {
        auto read = LXBookmarkManager::parseBookmarks(readBytes(file()));
        return read.value_or(Bookmarks{{"<unreadable>", ""}});
    }
};

TEST_F(BookmarkManagerTest, BookmarksSurviveARelaunchInAnXMLFile) {
    EXPECT_TRUE(manager().bookmarks().empty());
    EXPECT_FALSE(fs::exists(file())) << "nothing is written before a change";
    EXPECT_EQ(manager().bookmarksPath(), file());

    manager().addBookmarkWithTitle("Home", "1.000000,2.000000");
    manager().addBookmarkWithTitle("Work", kWork);
    // An existing title gets the new place; the count stays.
    manager().addBookmarkWithTitle("Home", kHome);
    Bookmarks expected{{"Home", kHome}, {"Work", kWork}};
    EXPECT_EQ(manager().bookmarks(), expected);
    EXPECT_EQ(readBytes(file()).rfind("<?xml", 0), 0u);
    EXPECT_EQ(significantEvents(), 3u);

    relaunch();
    EXPECT_EQ(manager().bookmarks(), expected);
    CLLocationCoordinate2D home = coordinateValue(manager().bookmarks().at("Home"));
    EXPECT_NEAR(home.latitude, 51.507351, 1e-5);
    EXPECT_NEAR(home.longitude, -0.127758, 1e-5);

    manager().removeBookmarkWithTitle("Home");
    relaunch();
    EXPECT_EQ(manager().bookmarks(), (Bookmarks{{"Work", kWork}}));
}

TEST_F(BookmarkManagerTest, RemovingAnAbsentTitleStillRewritesAndCounts) {
    manager().addBookmarkWithTitle("Home", kHome);
    // The file is read once: what another writer puts there later is not seen, and is replaced.
    writeBytes(file(), plist("<dict><key>Elsewhere</key><string>1,1</string></dict>"));
    size_t before = significantEvents();

    manager().removeBookmarkWithTitle("Nowhere");
    EXPECT_EQ(manager().bookmarks(), (Bookmarks{{"Home", kHome}}));
    EXPECT_EQ(onDisk(), (Bookmarks{{"Home", kHome}}));
    EXPECT_EQ(significantEvents(), before + 1);
}

TEST_F(BookmarkManagerTest, TitlesXMLCanHoldRoundTripUnchanged) {
    const std::vector<std::string> titles = {
        "",
        "Tab\there",
        "Two\nlines",
        "Carriage\r\nreturn",
        "Fish & Chips <Soho> \"quoted\" 'single' ]]>",
        "  leading and trailing spaces  ",
        "Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8F\xA0",  // é, 東京, 🏠
        "\xEF\xBF\xBD already a replacement",
        std::string(5000, 'x'),
    };
    for (const auto& title : titles) {
        manager().addBookmarkWithTitle(title, kHome);
    }
    relaunch();
    for (const auto& title : titles) {
        EXPECT_EQ(manager().bookmarks().count(title), 1u) << "title: " << title;
    }
    EXPECT_EQ(manager().bookmarks().size(), titles.size());
}

TEST_F(BookmarkManagerTest, TitlesWithCharactersXMLCannotHoldAreCleaned) {
    struct Case {
        std::string title;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {std::string("Nul\0here", 8), "Nulhere"},
        {"\x01\x02\x03\x04\x05\x06\x07\x08"
         "C0 low",
         "C0 low"},
        {"vertical\x0B"
         "tab\x0C"
         "feed",
         "verticaltabfeed"},
        {"\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F"
         "C0 high",
         "C0 high"},
        {"non\xEF\xBF\xBE"
         "characters\xEF\xBF\xBF",
         "noncharacters"},
        {"stray \xFF byte", "stray \xEF\xBF\xBD byte"},
        {"cut \xE6\x9D", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"DEL \x7F and tab\t stay", "DEL \x7F and tab\t stay"},
    };
    for (const auto& c : cases) {
        manager().addBookmarkWithTitle(c.title, kHome);
    }
    // Removal finds a bookmark by the title it was added with.
    manager().addBookmarkWithTitle("gone\x01", kWork);
    manager().removeBookmarkWithTitle("gone\x01");

    relaunch();
    EXPECT_FALSE(Log::contains("could not read"));
    for (const auto& c : cases) {
        EXPECT_EQ(manager().bookmarks().count(c.stored), 1u) << "stored as: " << c.stored;
    }
    EXPECT_EQ(manager().bookmarks().size(), cases.size());

    // Coordinates are texts in the same file and are cleaned alike.
    manager().addBookmarkWithTitle("Place", "51.5\x01,-0.1\xFF");
    relaunch();
    EXPECT_EQ(manager().bookmarks().at("Place"), "51.5,-0.1\xEF\xBF\xBD");
}

TEST_F(BookmarkManagerTest, ValuesThatAreNotTextAreSkippedButKept) {
    writeBytes(file(), plist(R"(<dict>
        <key>Home</key><string>51.507351,-0.127758</string>
        <key>Count</key><integer>3</integer>
        <key>Ratio</key><real>0.5</real>
        <key>Flag</key><true/>
        <key>When</key><date>2015-06-01T12:00:00Z</date>
        <key>Blob</key><data>AAEC</data>
        <key>List</key><array><string>1,2</string></array>
        <key>Nested</key><dict><key>Work</key><string>1,2</string></dict>
    </dict>)"));
    EXPECT_EQ(manager().bookmarks(), (Bookmarks{{"Home", kHome}}));
    EXPECT_TRUE(Log::contains("skipped 7 bookmarks"));

    // What the app cannot show is still in the file after a change; a bookmark takes over its title.
    manager().addBookmarkWithTitle("Count", kWork);
    std::string error;
    auto root = PropertyList::readFile(file(), &error);
    ASSERT_TRUE(root) << error;
    EXPECT_EQ((*root)["Count"], kWork);
    EXPECT_EQ((*root)["Ratio"], 0.5);
    EXPECT_EQ((*root)["Flag"], true);
    EXPECT_TRUE(PropertyList::isDate((*root)["When"]));
    EXPECT_EQ((*root)["Nested"]["Work"], "1,2");
    EXPECT_EQ(root->size(), 8u);

    relaunch();
    EXPECT_EQ(manager().bookmarks(), (Bookmarks{{"Count", kWork}, {"Home", kHome}}));
}

// A file read in part is written over only after a copy of it is kept;
// titles that come out the same once cleaned stay apart. A file read whole
// leaves no copy.
TEST_F(BookmarkManagerTest, AFileReadInPartIsKeptBeforeTheNextSave) {
    const std::string cafe = "Caf\xEF\xBF\xBD";
    const struct {
        const char* name;
        std::string body;
        Bookmarks read;
        bool whole = false;
    } cases[] = {
        {"read whole",
         "<key>Home</key><string>51.507351,-0.127758</string><key>Count</key><integer>3</integer>",
         {{"Home", kHome}},
         true},
        {"titles that differ only in bytes that are not UTF-8",
         "<key>Caf\xE9</key><string>1,1</string><key>Caf\xE8</key><string>2,2</string>",
         {{cafe, "1,1"}, {cafe + " 2", "2,2"}}},
        {"titles that differ only in what a title can't hold",
         "<key>Home</key><string>1,1</string><key>Home\xEF\xBF\xBE</key><string>2,2</string>"
         "<key>Home 2</key><integer>7</integer>",
         {{"Home", "1,1"}, {"Home 3", "2,2"}}},
        {"a place that had to be cleaned",
         "<key>Home</key><string>51.5\xEF\xBF\xBF,-0.1</string>",
         {{"Home", "51.5,-0.1"}}},
        {"an entry that reads as a date",
         "<key>Home</key><string>1,1</string>"
         "<key>Later</key><dict><key>$date</key><real>5</real></dict>",
         {{"Home", "1,1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(DeviceProfile::current().documentsDir())) {
            fs::remove_all(entry.path());
        }
        const std::string original = plist("<dict>" + c.body + "</dict>");
        writeBytes(file(), original);
        relaunch();
        EXPECT_EQ(manager().bookmarks(), c.read);
        EXPECT_EQ(readBytes(file()), original);  // reading alone changes nothing

        manager().addBookmarkWithTitle("Work", kWork);
        Bookmarks expected = c.read;
        expected["Work"] = kWork;
        EXPECT_EQ(onDisk(), expected);
        EXPECT_EQ(readBytes(file().string() + ".unreadable"), c.whole ? "" : original);
        EXPECT_FALSE(fs::exists(file().string() + ".unreadable-2"));
        // Kept once: the next save writes over the app's own file.
        manager().addBookmarkWithTitle("Gym", kWork);
        EXPECT_FALSE(fs::exists(file().string() + ".unreadable-2"));
    }
}

// Titles that come out the same once cleaned are numbered in turn, each
// name's numbering going on where it stopped: 8,000 of them took a quarter
// of a minute when each searched from 2.
TEST_F(BookmarkManagerTest, ManyTitlesThatComeOutTheSameAreNumberedInTurn) {
    std::string controls;  // the 28 control characters a title can't hold that take one byte
    for (char c = 1; c < 0x20; ++c) {
        if (c != '\t' && c != '\n' && c != '\r') {
            controls += c;
        }
    }
    const size_t base = controls.size();
    constexpr size_t kCount = 8000;
    std::string body;
    for (size_t i = 0; i < kCount; ++i) {
        body += "<key>Title";
        body += controls[i / base / base];
        body += controls[i / base % base];
        body += controls[i % base];
        body += "</key><string>1,1</string>";
    }
    writeBytes(file(), plist("<dict>" + body + "</dict>"));
    relaunch();
    const Bookmarks& read = manager().bookmarks();
    ASSERT_EQ(read.size(), kCount);
    EXPECT_EQ(read.count("Title"), 1u);
    for (size_t n = 2; n <= kCount; ++n) {
        ASSERT_EQ(read.count("Title " + std::to_string(n)), 1u) << n;
    }
}

TEST_F(BookmarkManagerTest, AFileNestedTooDeeplyToReadIsMovedAsideWhole) {
    std::string deep;
    for (int i = 0; i < 5000; ++i) {
        deep += "<array>";
    }
    for (int i = 0; i < 5000; ++i) {
        deep += "</array>";
    }
    std::string original = plist("<dict><key>Home</key><string>51.507351,-0.127758</string><key>Deep</key>" +
                                 deep + "<key>Shallow</key><array><integer>1</integer></array></dict>");
    writeBytes(file(), original);
    EXPECT_TRUE(manager().bookmarks().empty());
    EXPECT_TRUE(Log::contains("nested too deeply"));
    EXPECT_EQ(readBytes(file().string() + ".unreadable"), original);

    manager().addBookmarkWithTitle("Work", kWork);
    EXPECT_EQ(onDisk(), (Bookmarks{{"Work", kWork}}));
    EXPECT_EQ(readBytes(file().string() + ".unreadable"), original);
}

TEST_F(BookmarkManagerTest, ValuesNestedTooDeeplyToWriteBackAreCopiedAside) {
    std::string deep;
    for (int i = 0; i < 100; ++i) {
        deep += "<array>";
    }
    for (int i = 0; i < 100; ++i) {
        deep += "</array>";
    }
    std::string original = plist("<dict><key>Home</key><string>51.507351,-0.127758</string><key>Deep</key>" +
                                 deep + "<key>Shallow</key><array><integer>1</integer></array></dict>");
    writeBytes(file(), original);
    EXPECT_EQ(manager().bookmarks(), (Bookmarks{{"Home", kHome}}));

    manager().addBookmarkWithTitle("Work", kWork);
    EXPECT_EQ(readBytes(file().string() + ".unreadable"), original);
    std::string error;
    auto root = PropertyList::readFile(file(), &error);
    ASSERT_TRUE(root) << error;
    EXPECT_FALSE(root->contains("Deep"));
    EXPECT_EQ((*root)["Shallow"], nlohmann::json::array({1}));
    EXPECT_EQ(onDisk(), (Bookmarks{{"Home", kHome}, {"Work", kWork}}));
}

TEST_F(BookmarkManagerTest, BinaryPropertyListFileReads) {
    fs::copy_file(testData() / "binary_bookmarks.plist", file());
    EXPECT_EQ(manager().bookmarks(), (Bookmarks{{"Home", kHome}, {"Work", kWork}}));
    EXPECT_FALSE(Log::contains("could not read"));
}

TEST_F(BookmarkManagerTest, UnreadableFileIsMovedAsideNotOverwritten) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not a property list", "Home = 51.5,-0.1"},
        {"truncated XML", plist("<dict><key>Home</key><string>51.5").substr(0, 70)},
        {"truncated binary", readBytes(testData() / "binary_bookmarks.plist").substr(0, 40)},
        {"root is an array", plist("<array><string>Home</string><string>51.5,-0.1</string></array>")},
        {"root is a string", plist("<string>Home</string>")},
        {"root is a date", plist("<date>2015-06-01T12:00:00Z</date>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(DeviceProfile::current().documentsDir())) {
            fs::remove_all(entry.path());
        }
        Log::clear();
        writeBytes(file(), c.bytes);
        relaunch();

        EXPECT_TRUE(manager().bookmarks().empty());
        EXPECT_TRUE(Log::contains("could not read"));
        EXPECT_TRUE(Log::contains("Bookmarks.unreadable"));
        EXPECT_FALSE(fs::exists(file()));
        EXPECT_EQ(readBytes(file().string() + ".unreadable"), c.bytes);

        // The next change starts a new file with only what was made since.
        manager().addBookmarkWithTitle("Home", kHome);
        EXPECT_EQ(onDisk(), (Bookmarks{{"Home", kHome}}));
        EXPECT_EQ(readBytes(file().string() + ".unreadable"), c.bytes);
    }
}

TEST_F(BookmarkManagerTest, ASecondUnreadableFileDoesNotReplaceTheFirst) {
    writeBytes(file(), "first");
    EXPECT_TRUE(manager().bookmarks().empty());
    writeBytes(file(), "second");
    relaunch();
    EXPECT_TRUE(manager().bookmarks().empty());
    EXPECT_EQ(readBytes(file().string() + ".unreadable"), "first");
    EXPECT_EQ(readBytes(file().string() + ".unreadable-2"), "second");

    // A folder in the file's place is moved aside the same way.
    fs::create_directory(file());
    relaunch();
    EXPECT_TRUE(manager().bookmarks().empty());
    EXPECT_TRUE(fs::is_directory(file().string() + ".unreadable-3"));
    manager().addBookmarkWithTitle("Home", kHome);
    EXPECT_EQ(onDisk(), (Bookmarks{{"Home", kHome}}));
}

TEST_F(BookmarkManagerTest, AFailedWriteIsLoggedAndKeptInMemory) {
    fs::path documents = DeviceProfile::current().documentsDir();
    manager().addBookmarkWithTitle("Home", kHome);
    std::string saved = readBytes(file());

    // Documents replaced by a file: no temporary file can be made next to the bookmarks.
    fs::path away = dataDir() / "Documents.away";
    fs::rename(documents, away);
    writeBytes(documents, "not a folder");
    Log::clear();
    manager().addBookmarkWithTitle("Work", kWork);
    manager().removeBookmarkWithTitle("Home");
    EXPECT_TRUE(Log::contains("could not write"));
    EXPECT_EQ(manager().bookmarks(), (Bookmarks{{"Work", kWork}}));
    EXPECT_EQ(significantEvents(), 2u);

    fs::remove(documents);
    fs::rename(away, documents);
    EXPECT_EQ(readBytes(file()), saved);
    std::vector<fs::path> leftovers;
    for (const auto& entry : fs::directory_iterator(documents)) {
        leftovers.push_back(entry.path().filename());
    }
    EXPECT_EQ(leftovers, std::vector<fs::path>{"Bookmarks"});

    // The next write that succeeds carries every change made meanwhile.
    manager().addBookmarkWithTitle("Gym", "1.000000,2.000000");
    EXPECT_EQ(onDisk(), (Bookmarks{{"Gym", "1.000000,2.000000"}, {"Work", kWork}}));
}

TEST_F(BookmarkManagerTest, MissingDocumentsFolderIsMadeOnWrite) {
    fs::remove_all(DeviceProfile::current().documentsDir());
    EXPECT_TRUE(manager().bookmarks().empty());
    EXPECT_FALSE(Log::contains("could not read"));
    manager().addBookmarkWithTitle("Home", kHome);
    EXPECT_EQ(onDisk(), (Bookmarks{{"Home", kHome}}));
}

}  // namespace
