#include <algorithm>
#include <optional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/device/DeviceProfile.h"
#include "platform/files/FaultInjectingFileSystem.h"
#include "platform/foundation/PropertyList.h"
#include "platform/log/Log.h"
#include "screens/LXRecentSearches.h"
#include "tests/support/BinaryPlistBytes.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WayfelTest.h"

namespace {

class RecentSearchesTest : public WayfelTest {
protected:
    std::filesystem::path file() const { return DeviceProfile::current().documentsDir() / "Recents"; }
    static std::vector<std::string> titles(const LXRecentSearches& recents) {
        std::vector<std::string> out;
        for (const auto& entry : recents.list()) {
            out.push_back(entry["title"]);
        }
        return out;
    }
    std::vector<std::string> titlesOnDisk() const {
        std::string error;
        auto root = PropertyList::readFile(file(), &error);
        std::vector<std::string> out;
        if (root && root->is_array()) {
            for (const auto& entry : *root) {
                out.push_back(entry.value("title", "?"));
            }
        }
        return out;
    }
    std::vector<std::filesystem::path> filesBesideRecents() const {
        std::vector<std::filesystem::path> out;
        for (const auto& entry : std::filesystem::directory_iterator(file().parent_path())) {
            out.push_back(entry.path().filename());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(RecentSearchesTest, NewestFirstWithoutDuplicatesAndAtMostTen) {
    LXRecentSearches recents;
    EXPECT_TRUE(recents.list().empty());
    for (int i = 1; i <= 11; ++i) {
        recents.addSearch(fmt::format("query {}", i));
    }
    std::vector<std::string> expected;
    for (int i = 11; i >= 2; --i) {
        expected.push_back(fmt::format("query {}", i));
    }
    EXPECT_EQ(titles(recents), expected);
    EXPECT_EQ(titlesOnDisk(), expected);

    // Searching again for a title in the list moves it to the top.
    recents.addSearch("query 5");
    const std::vector<std::string> moved = titles(recents);
    EXPECT_EQ(moved.front(), "query 5");
    EXPECT_EQ(std::count(moved.begin(), moved.end(), "query 5"), 1);
    EXPECT_EQ(recents.list().size(), 10u);

    recents.removeAtIndex(0);
    recents.removeAtIndex(99);  // not there: nothing happens
    EXPECT_EQ(titles(recents).front(), "query 11");
    EXPECT_EQ(recents.list().size(), 9u);

    // What was written reads back the same.
    LXRecentSearches again;
    EXPECT_EQ(titles(again), titles(recents));
}

TEST_F(RecentSearchesTest, AFileReadIsTrimmedToTenAndItsBadEntriesLeftOut) {
    nlohmann::json root = nlohmann::json::array();
    root.push_back({{"title", 12}});
    root.push_back("loose text");
    for (int i = 0; i < 14; ++i) {
        root.push_back({{"title", fmt::format("t{}", i)}, {"extra", true}});
    }
    std::string error;
    ASSERT_TRUE(PropertyList::writeFileAtomically(file(), root, &error)) << error;
    LXRecentSearches recents;
    ASSERT_EQ(recents.list().size(), 10u);
    EXPECT_EQ(recents.list().front(), (nlohmann::json{{"title", "t0"}}));
    EXPECT_EQ(recents.list().back(), (nlohmann::json{{"title", "t9"}}));
}

TEST_F(RecentSearchesTest, AMissingOrGarbageFileGivesNoneAndIsKeptUntilTheNextSave) {
    std::string nested = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 200000; ++i) {
        nested += "<array >";
    }
    // 1,500 references to one record whose title is 64 KB: 96 MB once copied out.
    const std::string shared =
        binaryPlistOf({arrayObject(std::vector<uint32_t>(1500, 1)), dictionaryObject({2}, {3}),
                       asciiObject("title"), asciiObject(std::string(1 << 16, 'x'))});
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // none: no file
    };
    const Case cases[] = {
        {"missing", std::nullopt},
        {"not a property list", "\x01\x02 garbage"},
        {"a dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>"},
        {"nested too deeply", nested},
        {"shared past its size", shared},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file().parent_path());
        std::filesystem::create_directories(file().parent_path());
        if (c.bytes) {
            writeBytes(file(), *c.bytes);
        }
        LXRecentSearches recents;
        EXPECT_TRUE(recents.list().empty());
        if (c.bytes) {
            // Reading leaves the file as it was.
            EXPECT_TRUE(readBytes(file()) == *c.bytes);
        } else {
            EXPECT_FALSE(std::filesystem::exists(file()));
        }
        recents.addSearch("Tallow Bank Row");
        EXPECT_EQ(titlesOnDisk(), std::vector<std::string>{"Tallow Bank Row"});
        // The unreadable file was moved aside, not written over.
        if (c.bytes) {
            EXPECT_EQ(filesBesideRecents(),
                      (std::vector<std::filesystem::path>{"Recents", "Recents.unreadable"}));
            EXPECT_EQ(readBytes(file().string() + ".unreadable"), c.bytes);
        } else {
            EXPECT_EQ(filesBesideRecents(), std::vector<std::filesystem::path>{"Recents"});
        }
    }
}

// A list read in part (entries left out, changed or cut) is kept as it was
// before the next save writes over it; one read whole is not.
TEST_F(RecentSearchesTest, AFileReadInPartIsKeptBeforeTheNextSave) {
    nlohmann::json eleven = nlohmann::json::array();
    for (int i = 0; i < 11; ++i) {
        eleven.push_back({{"title", fmt::format("t{}", i)}});
    }
    const struct {
        const char* name;
        nlohmann::json root;
        std::vector<std::string> read;
        bool whole = false;
    } cases[] = {
        {"read whole", nlohmann::json::array({{{"title", "a"}}, {{"title", "b"}}}), {"a", "b"}, true},
        {"numbers", nlohmann::json::array({1, 2, 3}), {}},
        {"mixed entries", nlohmann::json::array({{{"title", "a"}}, "loose", {{"title", 5}}}), {"a"}},
        {"a record with more than a title",
         nlohmann::json::array({{{"title", "a"}, {"placesKey", "k"}}}),
         {"a"}},
        {"more than ten", eleven, {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file().parent_path());
        std::string error;
        ASSERT_TRUE(PropertyList::writeFileAtomically(file(), c.root, &error)) << error;
        const std::string original = readBytes(file());
        LXRecentSearches recents;
        EXPECT_EQ(titles(recents), c.read);
        recents.addSearch("new");
        EXPECT_EQ(titlesOnDisk().front(), "new");
        EXPECT_EQ(readBytes(file().string() + ".unreadable"), c.whole ? "" : original);
        recents.addSearch("newer");  // kept once
        EXPECT_EQ(filesBesideRecents().size(), c.whole ? 1u : 2u);
    }
    // Bytes that are not UTF-8 in a title are replaced, and kept as they were.
    const std::string bytes =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>title</key><string>Caf\xE9</string>"
        "</dict></array></plist>";
    writeBytes(file(), bytes);
    LXRecentSearches recents;
    EXPECT_EQ(titles(recents), std::vector<std::string>{"Caf\xEF\xBF\xBD"});
    recents.addSearch("new");
    EXPECT_EQ(readBytes(file().string() + ".unreadable-2"), bytes);
}

// A Recents that is a link, or in a Documents folder that is one, is none of
// the app's: the list starts empty, the link is told of once, and no save
// writes through it, replaces it or keeps it aside.
TEST_F(RecentSearchesTest, ALinkIsNeitherReadThroughNorWrittenOver) {
    const std::filesystem::path elsewhere = dataDir() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::string error;
    ASSERT_TRUE(PropertyList::writeFileAtomically(elsewhere / "Recents",
                                                  nlohmann::json::array({{{"title", "outside"}}}), &error));
    const std::string outside = readBytes(elsewhere / "Recents");
    const std::filesystem::path documents = file().parent_path();
    struct Case {
        const char* name;
        std::filesystem::path link;
        std::filesystem::path target;
    };
    const Case cases[] = {
        {"the file", file(), elsewhere / "Recents"},
        {"its folder", documents, elsewhere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(documents);
        std::filesystem::create_directories(c.link.parent_path());
        std::filesystem::create_symlink(c.target, c.link);
        Log::clear();
        LXRecentSearches recents;
        EXPECT_TRUE(recents.list().empty());
        recents.addSearch("Tallow Bank Row");
        recents.addSearch("Quill Yard");
        EXPECT_EQ(titles(recents), (std::vector<std::string>{"Quill Yard", "Tallow Bank Row"}));
        const auto lines = Log::lines();
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("symbolic link") != line.npos; }),
            1)
            << "told once";
        EXPECT_TRUE(std::filesystem::is_symlink(c.link));
        EXPECT_EQ(readBytes(elsewhere / "Recents"), outside);
        std::vector<std::string> inElsewhere;
        for (const auto& entry : std::filesystem::directory_iterator(elsewhere)) {
            inElsewhere.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(inElsewhere, std::vector<std::string>{"Recents"});
        std::filesystem::remove(c.link);
    }
}

// Two gigabytes of nothing where the list should be: refused by its size
// before any of it is read, and kept aside at the next save like any file
// that can't be read.
TEST_F(RecentSearchesTest, AFileFarTooLargeIsRefusedBeforeItIsRead) {
    FaultInjectingFileSystem files;
    ScopedFileSystem installed(files);
    const uint64_t size = uint64_t{2} << 30;
    writeBytes(file(), "");
    std::filesystem::resize_file(file(), size);
    LXRecentSearches recents;
    EXPECT_TRUE(recents.list().empty());
    EXPECT_EQ(files.largestRead(), 0u);
    recents.addSearch("Tallow Bank Row");
    EXPECT_EQ(titlesOnDisk(), std::vector<std::string>{"Tallow Bank Row"});
    EXPECT_EQ(std::filesystem::file_size(file().string() + ".unreadable"), size);
}

}  // namespace
