#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/log/Log.h"
#include "platform/net/NSURLCredentialStorage.h"
#include "tests/support/WayfelTest.h"

namespace {

const NSURLProtectionSpace kSpace{"pages.wayfel.test", 443, "https", "Wayfel Pages",
                                  kNSURLAuthenticationMethodHTTPBasic};

mode_t modeOf(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info.st_mode & 0777;
}

std::vector<std::filesystem::path> movedAside() {
    std::vector<std::filesystem::path> out;
    for (const auto& item :
         std::filesystem::directory_iterator(NSURLCredentialStorage::storageFile().parent_path())) {
        if (item.path().filename().string().rfind("Credentials.json.corrupt-", 0) == 0) {
            out.push_back(item.path());
        }
    }
    return out;
}

class NSURLCredentialStorageTest : public WayfelTest {
protected:
    NSURLCredentialStorage& storage() { return NSURLCredentialStorage::sharedCredentialStorage(); }
};

TEST_F(NSURLCredentialStorageTest, PermanentLoginsOutliveARelaunchInAFileOnlyTheUserCanRead) {
    Log::clear();
    storage().setCredential({"default", "s3cret-permanent", NSURLCredentialPersistence::Permanent}, kSpace);
    storage().setCredential({"visitor", "s3cret-session", NSURLCredentialPersistence::ForSession}, kSpace);
    storage().setCredential({"nobody", "s3cret-none", NSURLCredentialPersistence::None}, kSpace);
    EXPECT_EQ(storage().credentialsForProtectionSpace(kSpace).size(), 2u);
    // Host names and schemes match without case.
    NSURLProtectionSpace shouted = kSpace;
    shouted.host = "PAGES.Wayfel.test";
    shouted.protocol = "HTTPS";
    EXPECT_EQ(storage().defaultCredentialForProtectionSpace(shouted)->password, "s3cret-permanent");

    std::filesystem::path file = NSURLCredentialStorage::storageFile();
    EXPECT_EQ(file, dataDir() / "Library" / "Credentials.json");
    EXPECT_EQ(modeOf(file), 0600u);

    relaunch();
    auto kept = storage().credentialsForProtectionSpace(kSpace);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.at("default").password, "s3cret-permanent");
    EXPECT_EQ(kept.at("default").persistence, NSURLCredentialPersistence::Permanent);
    EXPECT_EQ(storage().defaultCredentialForProtectionSpace(kSpace)->user, "default");
    EXPECT_TRUE(
        storage().credentialsForProtectionSpace({"pages.wayfel.test", 443, "https", "Other Realm"}).empty());
    EXPECT_TRUE(
        storage().credentialsForProtectionSpace({"pages.wayfel.test", 80, "http", "Wayfel Pages"}).empty());

    storage().removeCredential(kept.at("default"), kSpace);
    relaunch();
    EXPECT_TRUE(storage().allCredentials().empty());
    EXPECT_FALSE(Log::contains("s3cret"));
}

TEST_F(NSURLCredentialStorageTest, DefaultIsTheFirstSetUnlessChosenAndFallsBackWhenRemoved) {
    NSURLCredential first{"first", "a", NSURLCredentialPersistence::Permanent};
    NSURLCredential second{"second", "b", NSURLCredentialPersistence::Permanent};
    storage().setCredential(first, kSpace);
    storage().setCredential(second, kSpace);
    EXPECT_EQ(storage().defaultCredentialForProtectionSpace(kSpace), first);
    storage().setDefaultCredential(second, kSpace);
    relaunch();
    EXPECT_EQ(storage().defaultCredentialForProtectionSpace(kSpace), second);
    storage().removeCredential(second, kSpace);
    EXPECT_EQ(storage().defaultCredentialForProtectionSpace(kSpace), first);
}

TEST_F(NSURLCredentialStorageTest, AFileReadableByOthersIsTightenedAndKept) {
    storage().setCredential({"default", "pw", NSURLCredentialPersistence::Permanent}, kSpace);
    std::filesystem::path file = NSURLCredentialStorage::storageFile();
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    relaunch();
    Log::clear();
    EXPECT_EQ(storage().defaultCredentialForProtectionSpace(kSpace)->password, "pw");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_TRUE(Log::contains("readable by others"));
}

TEST_F(NSURLCredentialStorageTest, AnUnreadableFileIsMovedAsideAndStorageStartsEmpty) {
    const char* bodies[] = {
        "{not json",
        R"({"version": 1, "spaces": [{"host": "h", "port": "not a number"}]})",
        R"({"version": 99, "spaces": []})",
        R"({"version": 1e20, "spaces": []})",
        // Numbers past what the fields hold are refused before they are narrowed.
        R"({"version": 1, "spaces": [{"host": "h", "port": 1e20, "protocol": "https", "realm": "r",
            "authenticationMethod": "m", "credentials": []}]})",
        R"({"version": 1, "spaces": [{"host": "h", "port": 65536, "protocol": "https", "realm": "r",
            "authenticationMethod": "m", "credentials": []}]})",
        R"({"version": 1, "spaces": [{"host": "h", "port": 443, "protocol": "https", "realm": "r",
            "authenticationMethod": "m", "credentials": [{"user": "u", "password": "p", "persistence": 1e20}]}]})",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        std::filesystem::path file = NSURLCredentialStorage::storageFile();
        { std::ofstream(file) << body; }
        ::chmod(file.c_str(), 0644);
        size_t asideBefore = movedAside().size();
        relaunch();
        Log::clear();
        EXPECT_TRUE(storage().allCredentials().empty());
        EXPECT_TRUE(Log::contains("moved it aside"));
        auto aside = movedAside();
        ASSERT_EQ(aside.size(), asideBefore + 1);
        for (const auto& copy : aside) {
            EXPECT_EQ(modeOf(copy), 0600u) << "it may hold passwords";
        }

        storage().setCredential({"default", "pw", NSURLCredentialPersistence::Permanent}, kSpace);
        EXPECT_EQ(modeOf(file), 0600u);
        relaunch();
        EXPECT_EQ(storage().defaultCredentialForProtectionSpace(kSpace)->password, "pw");
    }
}

// Servers name their realms in any bytes (Latin-1 is common); the file keeps
// U+FFFD for those that aren't UTF-8, and the space still matches after a relaunch.
TEST_F(NSURLCredentialStorageTest, ARealmThatIsNotUTF8IsStoredAndStillMatches) {
    NSURLProtectionSpace latin1 = kSpace;
    latin1.realm = "Caf\xe9 \xff";
    storage().setCredential({"default", "pw", NSURLCredentialPersistence::Permanent}, latin1);
    EXPECT_EQ(storage().defaultCredentialForProtectionSpace(latin1)->password, "pw");
    relaunch();
    EXPECT_EQ(storage().defaultCredentialForProtectionSpace(latin1)->password, "pw");
    EXPECT_EQ(storage().allCredentials().begin()->first.realm, "Caf\uFFFD \uFFFD");
    EXPECT_FALSE(storage().defaultCredentialForProtectionSpace(kSpace));
}

}  // namespace
