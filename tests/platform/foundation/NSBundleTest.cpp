#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/StringsFile.h"
#include "platform/log/Log.h"
#include "tests/support/WayfelTest.h"

namespace {

// Sets WAYFEL_RESOURCES for one test and puts the old value back.
class ScopedResources {
public:
    explicit ScopedResources(const std::filesystem::path& folder) {
        if (const char* old = std::getenv("WAYFEL_RESOURCES")) {
            m_previous = old;
        }
        setenv("WAYFEL_RESOURCES", folder.c_str(), 1);
        NSBundle::resetMainBundle();
    }
    ~ScopedResources() {
        if (m_previous) {
            setenv("WAYFEL_RESOURCES", m_previous->c_str(), 1);
        } else {
            unsetenv("WAYFEL_RESOURCES");
        }
        NSBundle::resetMainBundle();
    }

private:
    std::optional<std::string> m_previous;
};

size_t logLinesContaining(std::string_view fragment) {
    size_t count = 0;
    for (const std::string& line : Log::lines()) {
        count += line.find(fragment) != std::string::npos;
    }
    return count;
}

class NSBundleTest : public WayfelTest {
protected:
    NSBundle& bundle() { return NSBundle::mainBundle(); }
};

TEST_F(NSBundleTest, InfoDictionaryComesFromTheBundledFile) {
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"CFBundleName", "Wayfel"},          {"CFBundleDisplayName", "Wayfel"},
        {"CFBundleVersion", "4.1.0.1"},      {"CFBundleShortVersionString", "4.1"},
        {"CFBundleDevelopmentRegion", "en"}, {"CFBundleIdentifier", "com.Tamsworth.Wayfel-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bundle().infoString(c.key), c.value) << c.key;
        EXPECT_EQ(bundle().objectForInfoDictionaryKey(c.key), c.value) << c.key;
    }
    EXPECT_TRUE(bundle().objectForInfoDictionaryKey("NoSuchKey").is_null());
    EXPECT_EQ(bundle().infoString("NoSuchKey"), "");
    EXPECT_TRUE(Log::lines().empty());
}

TEST_F(NSBundleTest, BundleIdentifierIsTheDevices) {
    EXPECT_EQ(bundle().bundleIdentifier(), "com.Tamsworth.Wayfel-");
    changeDevice([](DeviceProfile& d) { d.bundleIdentifier = "com.Tamsworth.Velmora"; });
    EXPECT_EQ(bundle().bundleIdentifier(), "com.Tamsworth.Velmora");
    EXPECT_EQ(bundle().infoString("CFBundleIdentifier"), "com.Tamsworth.Velmora");

    // Even when the file names one: the device decides.
    ScopedResources resources(testData() / "bundle");
    EXPECT_EQ(bundle().infoString("CFBundleIdentifier"), "com.Tamsworth.Velmora");

    changeDevice([](DeviceProfile& d) { d.bundleIdentifier = ""; });
    EXPECT_EQ(bundle().bundleIdentifier(), "");
    EXPECT_EQ(bundle().infoString("CFBundleIdentifier"), "com.example.from-the-file");
}

TEST_F(NSBundleTest, BundledTablesParseAndTranslateOnlyKnownKeys) {
    const std::filesystem::path root = bundle().resourcePath();
    std::error_code ec;
    const auto english = StringsFile::load(root / "en.lproj" / "Localizable.strings", nullptr);
    ASSERT_TRUE(english);
    size_t tables = 0;
    for (const auto& language : std::filesystem::directory_iterator(root, ec)) {
        if (language.path().extension() != ".lproj") {
            continue;
        }
        for (const auto& file : std::filesystem::directory_iterator(language.path(), ec)) {
            if (file.path().extension() != ".strings") {
                continue;
            }
            ++tables;
            std::string error;
            const auto table = StringsFile::load(file.path(), &error);
            ASSERT_TRUE(table) << file.path() << ": " << error;
            // A key only a translation knows is a typo: the app never asks for it.
            const auto source = StringsFile::load(root / "en.lproj" / file.path().filename(), nullptr);
            ASSERT_TRUE(source) << file.path() << " has no English table";
            for (const auto& [key, text] : *table) {
                EXPECT_TRUE(source->count(key)) << file.path() << " translates unknown key " << key;
            }
        }
    }
    EXPECT_GE(tables, 3u);
}

TEST_F(NSBundleTest, LooksUpTheBundledTables) {
    const struct {
        const char* key;
        const char* table;
        const char* value;
        const char* expected;
    } cases[] = {
        {"APP_NAME_WAYFEL", "", "", "Wayfel"},
        {"APP_NAME_VELMORA", "Localizable", "", "Velmora"},
        {"GENERIC_OK", "", "", "OK"},
        {"GENERIC_CANCEL", "", "", "Cancel"},
        {"ERROR_NOTICE_TEXT_NO_NETWORK_CONNECTION", "", "", "No network connection."},
        {"Rate %@", "RatewickLocalizable", "", "Rate %@"},
        {"No, Thanks", "RatewickLocalizable", "", "No, Thanks"},
        {"NO_SUCH_KEY", "", "", "NO_SUCH_KEY"},
        {"NO_SUCH_KEY", "", "Fallback", "Fallback"},
        {"Report Bug / Issue", "RatewickLocalizable", "", "Report Bug / Issue"},
        {"GENERIC_OK", "RatewickLocalizable", "", "GENERIC_OK"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bundle().localizedStringForKey(c.key, c.value, c.table), c.expected) << c.key;
    }
    EXPECT_EQ(NSLocalizedString("GENERIC_OK"), "OK");
    EXPECT_EQ(NSLocalizedStringFromTable("Remind me later", "RatewickLocalizable"), "Remind me later");
    EXPECT_TRUE(Log::lines().empty());

    // A German device reads the German table.
    changeDevice([](DeviceProfile& d) { d.localeIdentifier = "de_DE"; });
    EXPECT_EQ(NSLocalizedString("APP_NAME_WAYFEL"), "Wayfel");
    EXPECT_EQ(NSLocalizedString("GENERIC_CANCEL"), "Abbrechen");
    EXPECT_EQ(NSLocalizedString("APP_NAME_VELMORA"), "Velmora");
}

TEST_F(NSBundleTest, FallsBackFromLanguageToEnglishToTheKey) {
    ScopedResources resources(testData() / "bundle");
    const struct {
        const char* locale;
        const char* key;
        const char* table;
        const char* expected;
    } cases[] = {
        {"de_DE", "IN_BOTH", "", "Deutsch"},
        {"de_DE", "ONLY_IN_GERMAN", "", "Nur Deutsch"},
        {"de_DE", "ONLY_IN_ENGLISH", "", "English only"},
        {"de_DE", "IN_NEITHER", "", "IN_NEITHER"},
        {"de_AT", "IN_BOTH", "", "Deutsch"},
        {"en_GB", "IN_BOTH", "", "English"},
        {"en_GB", "ONLY_IN_GERMAN", "", "ONLY_IN_GERMAN"},
        {"fr_FR", "IN_BOTH", "", "English"},  // no French table at all
        {"", "IN_BOTH", "", "English"},
        // A corrupt German table falls back to the English one.
        {"de_DE", "MIXED", "Mixed", "English mixed"},
        {"en_US", "MIXED", "Mixed", "English mixed"},
    };
    for (const auto& c : cases) {
        changeDevice([&](DeviceProfile& d) { d.localeIdentifier = c.locale; });
        EXPECT_EQ(bundle().localizedStringForKey(c.key, "", c.table), c.expected) << c.locale << " " << c.key;
    }
}

TEST_F(NSBundleTest, ABrokenOrMissingTableIsLoggedOnceAndFallsBack) {
    ScopedResources resources(testData() / "bundle");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bundle().localizedStringForKey("A", "", "Corrupt"), "A");
        EXPECT_EQ(bundle().localizedStringForKey("A", "value", "Corrupt"), "value");
        EXPECT_EQ(bundle().localizedStringForKey("KEY", "", "Missing"), "KEY");
    }
    EXPECT_EQ(logLinesContaining("Corrupt.strings"), 1u);
    EXPECT_TRUE(Log::contains("line 4: expected ';' after the value"));
    EXPECT_EQ(logLinesContaining("Missing.strings"), 1u);

    // The next launch tries again.
    NSBundle::resetMainBundle();
    bundle().localizedStringForKey("A", "", "Corrupt");
    EXPECT_EQ(logLinesContaining("Corrupt.strings"), 2u);
}

TEST_F(NSBundleTest, TablesLoadOnceUnderConcurrentFirstUse) {
    ScopedResources resources(testData() / "bundle");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) {
                EXPECT_EQ(NSLocalizedString("ONLY_IN_ENGLISH"), "English only");
                EXPECT_EQ(NSLocalizedStringFromTable("X", "Missing"), "X");
                EXPECT_EQ(NSBundle::mainBundle().infoString("CFBundleVersion"), "42");
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(logLinesContaining("Missing.strings"), 1u);
}

TEST_F(NSBundleTest, ResourcesComeFromTheEnvironmentOrTheBuiltInFolder) {
    EXPECT_TRUE(bundle().pathForResource("Info", "plist"));
    EXPECT_EQ(bundle().pathForResource("Localizable", "strings"),
              bundle().resourcePath() / "en.lproj" / "Localizable.strings");
    EXPECT_FALSE(bundle().pathForResource("NoSuchFile", "png"));
    EXPECT_FALSE(bundle().pathForResource("en", "lproj"));  // a folder is not a resource

    ScopedResources resources(testData() / "bundle");
    EXPECT_EQ(bundle().resourcePath(), testData() / "bundle");
    EXPECT_EQ(bundle().infoString("CFBundleName"), "Fixture");
    EXPECT_EQ(bundle().infoString("CFBundleVersion"), "42");

    changeDevice([](DeviceProfile& d) { d.localeIdentifier = "de_CH"; });
    EXPECT_EQ(bundle().pathForResource("Mixed", "strings"),
              testData() / "bundle" / "de.lproj" / "Mixed.strings");
    EXPECT_EQ(bundle().pathForResource("Corrupt", "strings"),
              testData() / "bundle" / "en.lproj" / "Corrupt.strings");
}

TEST_F(NSBundleTest, AMissingInfoDictionaryIsEmptyAndLogged) {
    ScopedResources resources(dataDir());
    EXPECT_TRUE(bundle().objectForInfoDictionaryKey("CFBundleVersion").is_null());
    EXPECT_EQ(bundle().infoString("CFBundleName"), "");
    EXPECT_EQ(bundle().infoString("CFBundleIdentifier"), "com.Tamsworth.Wayfel-");
    EXPECT_EQ(logLinesContaining("Info.plist"), 1u);
}

}  // namespace

namespace {

// The format specifiers of a text in order ("%@", "%1$@", "%d", "%.1f"...);
// "%%" is a plain percent sign.
std::vector<std::string> specifiers(const std::string& text) {
    std::vector<std::string> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() &&
               std::string_view("0123456789$.-+ #l").find(text[end]) != std::string_view::npos) {
            ++end;
        }
        if (end < text.size() && text[end] != '%') {
            found.push_back(text.substr(i, end - i + 1));
        }
        i = end;
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Every translation of the app's own tables holds each English key, with the
// same format specifiers, so no German user meets a bare key or a format that
// reads the wrong argument.
TEST_F(NSBundleTest, EveryTranslatedTableHasEveryKeyWithTheSameSpecifiers) {
    const std::filesystem::path resources = bundle().resourcePath();
    const std::filesystem::path english = resources / "en.lproj";
    ASSERT_TRUE(std::filesystem::is_directory(english)) << english;
    for (const auto& language : std::filesystem::directory_iterator(resources)) {
        if (language.path().extension() != ".lproj" || language.path() == english) {
            continue;
        }
        for (const auto& file : std::filesystem::directory_iterator(english)) {
            if (file.path().extension() != ".strings") {
                continue;
            }
            std::string error;
            const auto base = StringsFile::load(file.path(), &error);
            ASSERT_TRUE(base) << file.path() << ": " << error;
            const auto translated = StringsFile::load(language.path() / file.path().filename(), &error);
            ASSERT_TRUE(translated) << language.path() / file.path().filename() << ": " << error;
            for (const auto& [key, text] : *base) {
                const auto it = translated->find(key);
                if (it == translated->end()) {
                    ADD_FAILURE() << language.path().filename() << "/" << file.path().filename() << " lacks "
                                  << key;
                    continue;
                }
                EXPECT_EQ(specifiers(it->second), specifiers(text))
                    << language.path().filename() << "/" << file.path().filename() << " " << key;
            }
        }
    }
}

}  // namespace
