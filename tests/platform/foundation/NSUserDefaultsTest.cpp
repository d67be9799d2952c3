#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "platform/log/Log.h"
#include "tests/support/BinaryPlistBytes.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WayfelTest.h"

namespace {

using json = nlohmann::json;
using namespace std::string_literals;

class NSUserDefaultsTest : public WayfelTest {
protected:
    NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }
    std::filesystem::path prefsFile() const {
        return DeviceProfile::current().preferencesDir() /
               (DeviceProfile::current().bundleIdentifier + ".plist");
    }
    std::optional<json> onDisk() const { return PropertyList::readFile(prefsFile(), nullptr); }
};

TEST_F(NSUserDefaultsTest, ChangesAreWrittenOnceByTheRunLoopAndSurviveARelaunch) {
    EXPECT_EQ(defaults().filePath(), prefsFile());
    defaults().setInteger(-5, "negative");
    defaults().setDouble(0.1, "tenth");
    defaults().setFloat(0.1f, "floatTenth");
    defaults().setBool(true, "flag");
    defaults().setString("Caf\xC3\xA9 <&>", "text");
    defaults().setObject({"a", json{{"b", 1}}}, "list");
    defaults().setObject(json::binary({1, 2, 3}), "blob");
    defaults().setObject(PropertyList::date(457401600), "when");
    defaults().setInteger(std::numeric_limits<int64_t>::max(), "big");

    // Nothing written yet, and one write queued for all of the changes.
    EXPECT_FALSE(std::filesystem::exists(prefsFile()));
    EXPECT_EQ(loop().pendingCount(), 1u);
    loop().runUntilIdle();
    ASSERT_TRUE(onDisk());
    EXPECT_EQ((*onDisk())["negative"], -5);

    relaunch();
    EXPECT_EQ(defaults().integerForKey("negative"), -5);
    EXPECT_EQ(defaults().doubleForKey("tenth"), 0.1);
    EXPECT_EQ(defaults().floatForKey("floatTenth"), 0.1f);
    EXPECT_EQ(defaults().doubleForKey("floatTenth"), 0.1);
    EXPECT_TRUE(defaults().boolForKey("flag"));
    EXPECT_EQ(defaults().stringForKey("text"), "Caf\xC3\xA9 <&>");
    EXPECT_EQ(defaults().arrayForKey("list"), (json{"a", json{{"b", 1}}}));
    EXPECT_EQ(defaults().objectForKey("blob"), json::binary({1, 2, 3}));
    EXPECT_EQ(defaults().objectForKey("when"), PropertyList::date(457401600));
    EXPECT_EQ(defaults().integerForKey("big"), std::numeric_limits<int64_t>::max());

    defaults().removeObjectForKey("negative");
    defaults().setObject(nullptr, "tenth");
    relaunch();
    EXPECT_FALSE(defaults().objectForKey("negative"));
    EXPECT_FALSE(defaults().objectForKey("tenth"));
    EXPECT_TRUE(defaults().objectForKey("flag"));
}

TEST_F(NSUserDefaultsTest, SynchronizeAndResetWriteAtOnce) {
    defaults().setString("now", "a");
    EXPECT_TRUE(defaults().synchronize());
    EXPECT_EQ(onDisk(), (json{{"a", "now"}}));

    defaults().setString("at reset", "b");
    NSUserDefaults::resetStandardUserDefaults();  // without running the loop
    EXPECT_EQ(onDisk(), (json{{"a", "now"}, {"b", "at reset"}}));
    EXPECT_EQ(defaults().stringForKey("b"), "at reset");
    // The flush queued before the reset finds nothing left to do.
    loop().runUntilIdle();
    EXPECT_EQ(onDisk(), (json{{"a", "now"}, {"b", "at reset"}}));
}

struct Conversion {
    const char* name;
    json stored;
    bool asBool;
    int64_t asInteger;
    double asDouble;
    std::optional<std::string> asString;
};

TEST_F(NSUserDefaultsTest, TypedGettersConvertLikeThePlatform) {
    const std::vector<Conversion> cases = {
        {"true", true, true, 1, 1, "1"},
        {"false", false, false, 0, 0, "0"},
        {"integer", 42, true, 42, 42, "42"},
        {"negative integer", -3, true, -3, -3, "-3"},
        {"zero", 0, false, 0, 0, "0"},
        {"real truncates", 2.75, true, 2, 2.75, "2.75"},
        {"negative real truncates toward zero", -2.75, true, -2, -2.75, "-2.75"},
        {"small real is true", 0.25, true, 0, 0.25, "0.25"},
        {"huge real clamps", 1e300, true, std::numeric_limits<int64_t>::max(), 1e300, "1e+300"},
        {"YES", "YES", true, 0, 0, "YES"},
        {"yes", "yes", true, 0, 0, "yes"},
        {"true text", "true", true, 0, 0, "true"},
        {"TRUE", "TRUE", true, 0, 0, "TRUE"},
        {"NO", "NO", false, 0, 0, "NO"},
        {"false text", "false", false, 0, 0, "false"},
        {"numeric text", "12", true, 12, 12, "12"},
        {"spaced signed text", "  +7.5xyz", true, 7, 7.5, "  +7.5xyz"},
        {"negative text", "-4", true, -4, -4, "-4"},
        {"zero text", "0", false, 0, 0, "0"},
        {"fraction text", "0.5", true, 0, 0.5, "0.5"},
        {"exponent text", "1e3", true, 1000, 1000, "1e3"},
        {"long integer text", "9007199254740993", true, 9007199254740993, 9007199254740992.0,
         "9007199254740993"},
        {"words", "hello", false, 0, 0, "hello"},
        {"empty text", "", false, 0, 0, ""},
        {"array", json{1, 2}, false, 0, 0, std::nullopt},
        {"dictionary", json{{"a", 1}}, false, 0, 0, std::nullopt},
        {"data", json::binary({1}), false, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults().setObject(c.stored, "k");
        EXPECT_EQ(defaults().boolForKey("k"), c.asBool);
        EXPECT_EQ(defaults().integerForKey("k"), c.asInteger);
        EXPECT_EQ(defaults().doubleForKey("k"), c.asDouble);
        EXPECT_EQ(defaults().floatForKey("k"), static_cast<float>(c.asDouble));
        EXPECT_EQ(defaults().stringForKey("k"), c.asString);
        EXPECT_EQ(defaults().arrayForKey("k").has_value(), c.stored.is_array());
        EXPECT_EQ(defaults().dictionaryForKey("k").has_value(), c.stored.is_object());
    }

    // Absent keys.
    EXPECT_FALSE(defaults().boolForKey("absent"));
    EXPECT_EQ(defaults().integerForKey("absent"), 0);
    EXPECT_EQ(defaults().doubleForKey("absent"), 0);
    EXPECT_FALSE(defaults().stringForKey("absent"));
    EXPECT_FALSE(defaults().objectForKey("absent"));
    // A date is not a dictionary, even though it is held as one.
    defaults().setObject(PropertyList::date(0), "date");
    EXPECT_FALSE(defaults().dictionaryForKey("date"));
}

TEST_F(NSUserDefaultsTest, RegisteredDefaultsAnswerButAreNeverWritten) {
    defaults().registerDefaults({{"shakeDisabled", true}, {"zoom", 3}, {"name", "registered"}});
    EXPECT_TRUE(defaults().boolForKey("shakeDisabled"));
    EXPECT_EQ(defaults().integerForKey("zoom"), 3);

    defaults().setString("stored", "name");
    EXPECT_EQ(defaults().stringForKey("name"), "stored");
    EXPECT_EQ(defaults().dictionaryRepresentation(),
              (json{{"shakeDisabled", true}, {"zoom", 3}, {"name", "stored"}}));
    defaults().synchronize();
    EXPECT_EQ(onDisk(), (json{{"name", "stored"}}));

    defaults().removeObjectForKey("name");
    EXPECT_EQ(defaults().stringForKey("name"), "registered");

    relaunch();
    EXPECT_FALSE(defaults().objectForKey("shakeDisabled"));
    EXPECT_FALSE(defaults().objectForKey("name"));
}

TEST_F(NSUserDefaultsTest, UnreadableFileIsMovedAsideNotOverwritten) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"garbage", "this is not a property list"},
        {"root is not a dictionary", PropertyList::toXML(json{1, 2, 3})},
        {"a text holding U+0000", binaryPlistWithOneEntry(asciiObject("k"), utf16Object(u"a\0b"s))},
    };
    std::vector<std::filesystem::path> asides = {
        prefsFile().string() + ".corrupt-1433160000",
        prefsFile().string() + ".corrupt-1433160000-2",
        prefsFile().string() + ".corrupt-1433160000-3",
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        Log::clear();
        writeBytes(prefsFile(), cases[i].second);
        NSUserDefaults::resetStandardUserDefaults();

        EXPECT_EQ(defaults().dictionaryRepresentation(), json::object());
        ASSERT_TRUE(std::filesystem::exists(asides[i]));
        EXPECT_EQ(readBytes(asides[i]), cases[i].second);
        EXPECT_TRUE(Log::contains(prefsFile().string() + " ("));
        EXPECT_TRUE(Log::contains(asides[i].string()));

        defaults().setBool(true, "fresh");
        defaults().synchronize();
        EXPECT_EQ(onDisk(), (json{{"fresh", true}}));
        std::filesystem::remove(prefsFile());
    }
}

// A file read in part gives what could be read; before the first write
// replaces it, the file as it stood is kept beside it. One read whole is not.
TEST_F(NSUserDefaultsTest, FileReadInPartIsKeptBeforeTheNextWrite) {
    const auto xml = [](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
               "</dict></plist>\n";
    };
    const struct {
        const char* name;
        std::string bytes;
        json read;
        bool kept;
        json stored = nullptr;  // what a write stores of it, when not what was read
    } cases[] = {
        {"read whole", xml("<key>a</key><integer>1</integer>"), json{{"a", 1}}, false},
        {"keys that come out the same",
         xml("<key>Caf\xE9</key><integer>1</integer><key>Caf\xE8</key><integer>2</integer>"),
         json{{"Caf\xEF\xBF\xBD", 1}, {"Caf\xEF\xBF\xBD 2", 2}}, true},
        {"a text that is not UTF-8", xml("<key>a</key><string>x\xFF</string>"), json{{"a", "x\xEF\xBF\xBD"}},
         true},
        {"a dictionary that reads as a date", xml("<key>a</key><dict><key>$date</key><real>5</real></dict>"),
         json{{"a", PropertyList::date(5)}}, true},
        // Read as it stands; the file keeps U+FFFD in its place.
        {"a control character XML can't carry", xml("<key>a</key><string>x\x01</string>"),
         json{{"a", "x\x01"}}, true, json{{"a", "x\xEF\xBF\xBD"}}},
        // Numbers libplist reads as other values.
        {"an integer past 64 bits", xml("<key>a</key><integer>-99999999999999999999</integer>"),
         json{{"a", 1}}, true},
        {"an integer spelt with more than digits", xml("<key>a</key><integer>12abc</integer>"),
         json{{"a", 12}}, true},
        {"a real past the largest", xml("<key>a</key><real>1e400</real>"),
         json{{"a", std::numeric_limits<double>::infinity()}}, true},
        {"a binary integer past 64 bits",
         binaryPlistWithOneEntry(asciiObject("a"),
                                 "\x14"s + std::string(7, '\0') + "\x01" + std::string(8, '\0')),
         json{{"a", 0}}, true},
        // A date's fraction is kept, in the file too.
        {"a binary date with a fraction", binaryPlistWithOneEntry(asciiObject("a"), dateObject(454852800.75)),
         json{{"a", PropertyList::date(454852800.75)}}, false},
    };
    const std::filesystem::path aside = prefsFile().string() + ".corrupt-1433160000";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(prefsFile(), c.bytes);
        NSUserDefaults::resetStandardUserDefaults();
        EXPECT_EQ(defaults().dictionaryRepresentation(), c.read);
        EXPECT_FALSE(std::filesystem::exists(aside)) << "kept before anything was written";

        defaults().setBool(true, "fresh");
        ASSERT_TRUE(defaults().synchronize());
        json written = c.stored.is_null() ? c.read : c.stored;
        written["fresh"] = true;
        EXPECT_EQ(onDisk(), written);
        EXPECT_EQ(std::filesystem::exists(aside), c.kept);
        if (c.kept) {
            EXPECT_EQ(readBytes(aside), c.bytes);
            // Kept once: later writes replace only the file itself.
            defaults().setBool(false, "fresh");
            ASSERT_TRUE(defaults().synchronize());
            EXPECT_FALSE(std::filesystem::exists(aside.string() + "-2"));
            std::filesystem::remove(aside);
        }
    }
}

TEST_F(NSUserDefaultsTest, FailedWriteKeepsTheValuesAndIsRetried) {
    defaults().setString("kept", "a");
    loop().runUntilIdle();
    ASSERT_EQ(onDisk(), (json{{"a", "kept"}}));

    // A file where the Preferences folder should be makes every write fail.
    std::filesystem::path folder = DeviceProfile::current().preferencesDir();
    std::filesystem::remove_all(folder);
    writeBytes(folder, "in the way");

    defaults().setString("pending", "b");
    loop().runUntilIdle();
    EXPECT_TRUE(Log::contains("could not write preferences"));
    EXPECT_EQ(defaults().stringForKey("a"), "kept");
    EXPECT_EQ(defaults().stringForKey("b"), "pending");
    EXPECT_FALSE(defaults().synchronize());

    std::filesystem::remove(folder);
    std::filesystem::create_directories(folder);
    defaults().setString("later", "c");  // the next flush writes everything still unwritten
    loop().runUntilIdle();
    EXPECT_EQ(onDisk(), (json{{"a", "kept"}, {"b", "pending"}, {"c", "later"}}));
}

TEST_F(NSUserDefaultsTest, ChangesPostOneNotificationEach) {
    std::vector<const void*> senders;
    NSNotificationCenter::defaultCenter().addObserverForName(NSUserDefaults::kDidChangeNotification, nullptr,
                                                             [&](const NSNotification& n) {
                                                                 // Delivered with the lock released: reading
                                                                 // from here must not deadlock.
                                                                 defaults().boolForKey("x");
                                                                 senders.push_back(n.object);
                                                             });
    defaults().setBool(true, "x");
    defaults().setBool(true, "x");  // unchanged: nothing to announce or write
    defaults().setInteger(1, "x");  // same number, different kind: a change
    defaults().removeObjectForKey("x");
    defaults().removeObjectForKey("x");
    EXPECT_EQ(senders, (std::vector<const void*>{&defaults(), &defaults(), &defaults()}));
}

TEST_F(NSUserDefaultsTest, WritesFromManyThreadsAllLand) {
    constexpr int kThreads = 8;
    constexpr int kKeys = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                defaults().setInteger(t * 1000 + k, "t" + std::to_string(t) + "k" + std::to_string(k));
                defaults().integerForKey("t0k0");
            }
            defaults().synchronize();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    relaunch();
    json all = defaults().dictionaryRepresentation();
    ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kKeys));
    EXPECT_EQ(defaults().integerForKey("t7k49"), 7049);
}

TEST_F(NSUserDefaultsTest, FileIsNamedAfterTheBundle) {
    changeDevice([](DeviceProfile& device) { device.bundleIdentifier = ""; });
    EXPECT_EQ(defaults().filePath().filename(), "wayfel.plist");
    changeDevice([](DeviceProfile& device) { device.bundleIdentifier = "com.example.maps"; });
    EXPECT_EQ(defaults().filePath(), dataDir() / "Library" / "Preferences" / "com.example.maps.plist");
}

}  // namespace
