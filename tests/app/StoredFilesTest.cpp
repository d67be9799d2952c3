// Every file the app keeps, through a file system that fails on purpose: a
// write that fails leaves the previous file byte for byte and the app carries
// on with what it holds in memory; files that can't be read are kept aside,
// each under its own name.

#include <cctype>
#include <functional>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/LXApplicationMain.h"
#include "app/LXProcess.h"
#include "core/managers/LXBookmarkManager.h"
#include "platform/device/DeviceProfile.h"
#include "platform/files/FaultInjectingFileSystem.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/location/LocationKeptState.h"
#include "platform/location/LocationSimulator.h"
#include "platform/log/Log.h"
#include "platform/net/NSURLCache.h"
#include "platform/net/NSURLCredentialStorage.h"
#include "platform/uikit/UIDevice.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WayfelTest.h"

namespace {

namespace fs = std::filesystem;

const NSURLProtectionSpace kSpace{"pages.wayfel.test", 443, "https", "Wayfel Pages",
                                  kNSURLAuthenticationMethodHTTPBasic};
constexpr const char* kCachedURL = "https://pages.wayfel.test/page.html";

NSURLRequest cachedRequest() {
    return NSURLRequest::requestWithURL(kCachedURL);
}

// The only file in `folder` whose name ends in `extension`; empty when none.
fs::path onlyFileEndingIn(const fs::path& folder, const std::string& extension) {
    std::vector<FolderEntry> entries;
    FileSystem::posix().listFolder(folder, &entries);
    for (const auto& entry : entries) {
        if (entry.name.size() > extension.size() && entry.name.ends_with(extension) && entry.name[0] != '.') {
            return folder / entry.name;
        }
    }
    return {};
}

// Far deeper than any reader takes, in the two forms stored files take.
constexpr size_t kHostileDepth = 200000;

std::string nestedPropertyList() {
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>version</key>";
    for (size_t i = 0; i < kHostileDepth; ++i) {
        xml += "<array >";
    }
    for (size_t i = 0; i < kHostileDepth; ++i) {
        xml += "</array>";
    }
    return xml + "</dict></plist>";
}

std::string nestedJSON(const std::string& key) {
    return "{\"" + key + "\":" + std::string(kHostileDepth, '[') + std::string(kHostileDepth, ']') + "}\n";
}

// One kept file: how the app writes version n of it and how it shows that it holds version n.
struct StoredFile {
    std::string name;
    std::function<fs::path()> path;
    std::function<void(int)> change;
    std::function<bool(int)> holds;
    // What a launch does first with the file (reads it).
    std::function<void()> read;
    // Unreadable files are kept aside (a cache file is dropped instead: the server has it).
    bool keptAside = true;
    // Written by the first change, not before (the device's identifier is made once).
    bool writtenByFirstChange = false;
    // The file's own form nested far too deeply; empty for a form that doesn't nest.
    std::function<std::string()> nested;
};

std::string g_identifier;  // the vendor identifier the last change answered

const std::vector<StoredFile>& storedFiles() {
    static const std::vector<StoredFile> files = {
        {"user defaults", [] { return NSUserDefaults::standardUserDefaults().filePath(); },
         [](int n) {
             NSUserDefaults::standardUserDefaults().setInteger(n, "version");
             NSUserDefaults::standardUserDefaults().synchronize();
         },
         [](int n) { return NSUserDefaults::standardUserDefaults().integerForKey("version") == n; },
         [] { NSUserDefaults::standardUserDefaults().objectForKey("version"); }, true, false,
         nestedPropertyList},
        {"bookmarks", [] { return LXBookmarkManager::sharedManager().bookmarksPath(); },
         [](int n) {
             LXBookmarkManager::sharedManager().addBookmarkWithTitle("Home", fmt::format("51.5,{}", n));
         },
         [](int n) {
             const auto& bookmarks = LXBookmarkManager::sharedManager().bookmarks();
             return bookmarks.count("Home") && bookmarks.at("Home") == fmt::format("51.5,{}", n);
         },
         [] { LXBookmarkManager::sharedManager(); }, true, false, nestedPropertyList},
        {"credentials", [] { return NSURLCredentialStorage::storageFile(); },
         [](int n) {
             NSURLCredentialStorage::sharedCredentialStorage().setCredential(
                 {"ada", fmt::format("pw{}", n), NSURLCredentialPersistence::Permanent}, kSpace);
         },
         [](int n) {
             auto kept =
                 NSURLCredentialStorage::sharedCredentialStorage().defaultCredentialForProtectionSpace(
                     kSpace);
             return kept && kept->password == fmt::format("pw{}", n);
         },
         [] { NSURLCredentialStorage::sharedCredentialStorage().allCredentials(); }, true, false,
         [] { return nestedJSON("version"); }},
        {"location state", [] { return LocationKeptState::path(); },
         [](int n) {
             LocationSimulator::shared().setAuthorizationStatus(
                 n % 2 ? CLAuthorizationStatus::AuthorizedAlways : CLAuthorizationStatus::Denied);
             RunLoop::main().runUntilIdle();
         },
         [](int n) {
             return LocationSimulator::shared().authorizationStatus() ==
                    (n % 2 ? CLAuthorizationStatus::AuthorizedAlways : CLAuthorizationStatus::Denied);
         },
         [] { LocationSimulator::shared().authorizationStatus(); }, true, false,
         [] { return nestedJSON("authorizationStatus"); }},
        {"device identifier", [] { return DeviceProfile::current().libraryDir() / "identifierForVendor"; },
         [](int) {
             // A launch that finds no identifier makes one and stores it.
             UIDevice::resetCurrentDevice();
             g_identifier = UIDevice::currentDevice().identifierForVendor();
         },
         [](int) {
             return g_identifier.size() == 36 &&
                    UIDevice::currentDevice().identifierForVendor() == g_identifier;
         },
         [] { UIDevice::currentDevice().identifierForVendor(); }, true, true},
        {"URL cache", [] { return onlyFileEndingIn(NSURLCache::sharedURLCache()->diskFolder(), ".cache"); },
         [](int n) {
             NSCachedURLResponse cached;
             cached.response = {kCachedURL, 200, {{"cache-control", "max-age=60"}}, "text/html", "utf-8"};
             cached.data = fmt::format("version {}", n);
             cached.storedAt = RunLoop::main().now();
             NSURLCache::sharedURLCache()->storeCachedResponse(cached, cachedRequest());
         },
         [](int n) {
             auto cached = NSURLCache::sharedURLCache()->cachedResponseForRequest(cachedRequest());
             return cached && cached->data == fmt::format("version {}", n);
         },
         [] { NSURLCache::sharedURLCache()->cachedResponseForRequest(cachedRequest()); }, false, false,
         [] { return nestedJSON("statusCode"); }},
    };
    return files;
}

class StoredFilesTest : public WayfelTest, public ::testing::WithParamInterface<StoredFile> {
protected:
    FaultInjectingFileSystem files;
    ScopedFileSystem installed{files};

    void TearDown() override {
        LXResetProcessState();
        WayfelTest::TearDown();
    }

    // Quits and starts again: whatever a service held in memory is gone.
    void relaunchApp() {
        relaunch();
        LXResetProcessState();
    }

    static std::optional<std::string> bytesOf(const fs::path& file) {
        std::string bytes;
        if (!FileSystem::posix().readFile(file, &bytes)) {
            return std::nullopt;
        }
        return bytes;
    }

    // What the other files beside `file` named after it hold (kept aside, or temporary).
    static std::set<std::string> besides(const fs::path& file) {
        std::set<std::string> out;
        std::vector<FolderEntry> entries;
        FileSystem::posix().listFolder(file.parent_path(), &entries);
        for (const auto& entry : entries) {
            if (entry.name.starts_with(file.filename().string() + ".") ||
                FileSystem::isTemporaryFor(file.parent_path() / entry.name, file)) {
                out.insert(bytesOf(file.parent_path() / entry.name).value_or("<unreadable>"));
            }
        }
        return out;
    }
};

TEST_P(StoredFilesTest, AFailedWriteKeepsThePreviousFileAndTheAppKeepsWorking) {
    const StoredFile& stored = GetParam();
    if (!stored.writtenByFirstChange) {
        stored.change(1);
    }
    fs::path file = stored.path();
    ASSERT_FALSE(file.empty());
    std::optional<std::string> before = bytesOf(file);
    ASSERT_EQ(before.has_value(), !stored.writtenByFirstChange);

    struct Fault {
        const char* name;
        FileOperation operation;
        int error;
    };
    const Fault faults[] = {
        {"write", FileOperation::Write, EIO},
        {"full disk", FileOperation::Write, ENOSPC},
        {"fsync", FileOperation::Sync, EIO},
        {"rename", FileOperation::Rename, EIO},
    };
    int version = 2;
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        if (fault.error == ENOSPC) {
            files.setDiskFull(true);
        } else {
            files.failAlways(fault.operation, fault.error, file);
        }
        int failures = files.failures();
        stored.change(version);
        EXPECT_GT(files.failures(), failures) << "the write was attempted";
        EXPECT_EQ(bytesOf(file), before);
        EXPECT_TRUE(besides(file).empty()) << "no temporary file is left behind";
        EXPECT_TRUE(stored.holds(version)) << "the app goes on with what it holds";
        files.clearFaults();
        ++version;
    }

    // The next write goes through, and a new launch reads it back.
    stored.change(version);
    EXPECT_NE(bytesOf(file), before);
    relaunchApp();
    stored.read();
    EXPECT_TRUE(stored.holds(version));
}

TEST_P(StoredFilesTest, TwoUnreadableFilesInARowAreBothKept) {
    const StoredFile& stored = GetParam();
    if (!stored.keptAside) {
        GTEST_SKIP() << "an unreadable cache file is dropped: the server can send it again";
    }
    stored.change(1);
    fs::path file = stored.path();
    for (const char* garbage : {"first unreadable file", "second unreadable file"}) {
        ASSERT_TRUE(FileSystem::posix().writeAtomically(file, garbage));
        relaunchApp();
        stored.read();
    }
    EXPECT_EQ(besides(file), (std::set<std::string>{"first unreadable file", "second unreadable file"}));

    stored.change(7);
    relaunchApp();
    stored.read();
    EXPECT_TRUE(stored.holds(7));
}

// A file nested far past every reader's bound, as a damaged or hostile disk
// may hold, ends nothing: it is unreadable like any other.
TEST_P(StoredFilesTest, AFileNestedTooDeeplyIsUnreadableLikeAnyOther) {
    const StoredFile& stored = GetParam();
    if (!stored.nested) {
        GTEST_SKIP() << "a form that doesn't nest";
    }
    stored.change(1);
    fs::path file = stored.path();
    const std::string nested = stored.nested();
    ASSERT_TRUE(FileSystem::posix().writeAtomically(file, nested));
    relaunchApp();
    stored.read();
    if (stored.keptAside) {
        EXPECT_TRUE(besides(file) == std::set<std::string>{nested});
    }

    stored.change(7);
    relaunchApp();
    stored.read();
    EXPECT_TRUE(stored.holds(7));
}

// A write cut short by a kill leaves its temporary file beside the stored
// one; the next launch removes it, and nothing else named like it.
TEST_P(StoredFilesTest, TemporariesOfAWriteCutShortGoAtTheNextLaunch) {
    const StoredFile& stored = GetParam();
    stored.change(1);
    fs::path file = stored.path();
    ASSERT_FALSE(file.empty());
    const fs::path temporary = file.parent_path() / ("." + file.filename().string() + ".wayfel-tmp.a1B2c3");
    const fs::path notOurs = file.parent_path() / ("." + file.filename().string() + ".a1B2c3");
    ASSERT_TRUE(FileSystem::posix().writeAtomically(temporary, "half of a write"));
    ASSERT_TRUE(FileSystem::posix().writeAtomically(notOurs, "someone else's"));

    relaunchApp();
    ASSERT_EQ(LXApplicationMain({}), 0);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(bytesOf(notOurs), "someone else's");
    EXPECT_TRUE(fs::exists(file));
}

// A link where the file should be is none of the app's: it is not read
// through, the app goes on with what it holds and says so, and no save
// writes through it, replaces it or moves it.
TEST_P(StoredFilesTest, ALinkWhereTheFileShouldBeIsLeftAsItIs) {
    const StoredFile& stored = GetParam();
    stored.change(5);
    const fs::path file = stored.path();
    ASSERT_FALSE(file.empty());
    const fs::path elsewhere = dataDir() / "elsewhere" / file.filename();
    fs::create_directories(elsewhere.parent_path());
    fs::rename(file, elsewhere);
    fs::create_symlink(elsewhere, file);
    const std::optional<std::string> outside = bytesOf(elsewhere);
    ASSERT_TRUE(outside);

    relaunchApp();
    Log::clear();
    stored.read();
    EXPECT_FALSE(stored.holds(5)) << "read through the link";
    stored.change(6);
    EXPECT_TRUE(stored.holds(6)) << "the app goes on with what it holds";
    stored.change(7);
    EXPECT_TRUE(Log::contains("symbolic link"));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(fs::read_symlink(file), elsewhere);
    EXPECT_EQ(bytesOf(elsewhere), outside);
    EXPECT_TRUE(besides(file).empty()) << "nothing kept aside or left half-written";
}

// A file far larger than its reader takes (two gigabytes of nothing, as a
// damaged disk may hold) is refused by its size before any of it is read,
// and then treated as any file that can't be read.
TEST_P(StoredFilesTest, AFileTooLargeIsRefusedBeforeItIsRead) {
    const StoredFile& stored = GetParam();
    stored.change(1);
    const fs::path file = stored.path();
    ASSERT_FALSE(file.empty());
    const uint64_t size = FileSystem::kMaxFileSize + 1;
    fs::resize_file(file, size);

    relaunchApp();
    stored.read();
    stored.change(7);
    EXPECT_LT(files.largestRead(), uint64_t{1} << 20) << "read before it was refused";
    EXPECT_TRUE(stored.holds(7));
    if (stored.keptAside) {
        std::vector<FolderEntry> entries;
        FileSystem::posix().listFolder(file.parent_path(), &entries);
        std::vector<uint64_t> asideSizes;
        for (const auto& entry : entries) {
            if (entry.name.starts_with(file.filename().string() + ".")) {
                asideSizes.push_back(fs::file_size(file.parent_path() / entry.name));
            }
        }
        EXPECT_EQ(asideSizes, std::vector<uint64_t>{size}) << "kept aside whole";
    }
    relaunchApp();
    stored.read();
    EXPECT_TRUE(stored.holds(7));
}

INSTANTIATE_TEST_SUITE_P(EveryStoredFile, StoredFilesTest, ::testing::ValuesIn(storedFiles()),
                         [](const auto& info) {
                             std::string name;
                             for (char c : info.param.name) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// The launch's sweep removes only what the app's own writes left: a user's
// files of any name, at any depth of the data folder, survive it.
class LaunchSweepTest : public WayfelTest {
protected:
    void TearDown() override {
        LXResetProcessState();
        WayfelTest::TearDown();
    }
};

TEST_F(LaunchSweepTest, AUsersFilesOfAnyNameSurviveALaunch) {
    const char* const theirs[] = {".bashrc.backup", ".vimrc.before", "projects/site/.env.backup",
                                  "Documents/.thesis.draft2"};
    for (const char* name : theirs) {
        fs::create_directories((dataDir() / name).parent_path());
        writeBytes(dataDir() / name, name);
    }
    const fs::path ours = dataDir() / "Documents" / ".Bookmarks.wayfel-tmp.x1Y2z3";
    writeBytes(ours, "half of a write");
    ASSERT_EQ(LXApplicationMain({}), 0);
    for (const char* name : theirs) {
        EXPECT_EQ(readBytes(dataDir() / name), name) << name;
    }
    EXPECT_FALSE(fs::exists(ours));
}

}  // namespace
