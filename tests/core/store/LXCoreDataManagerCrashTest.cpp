// A process killed while it records loses no fix whose save returned.

#include <random>
#include <set>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "tests/support/WayfelTest.h"

namespace {

constexpr int kTrials = 30;
constexpr int kMaxFixes = 100000;

// The child: records fixes `batch` to a save, as the recorder stores a
// batch, and reports each fix of a save that returned. Ends only by being
// killed (or, past kMaxFixes, by _exit).
[[noreturn]] void record(int trial, int batch, int reportFd) {
    LXCoreDataManager& manager = LXCoreDataManager::sharedManager();
    auto route = manager.managedObjectContext()->insertNewObject<LXRouteTrackerRoute>();
    route->setTimestamp(trial);
    manager.saveContext();
    for (int32_t first = 0; first < kMaxFixes; first += batch) {
        for (int32_t i = first; i < first + batch; ++i) {
            auto fix = manager.managedObjectContext()->insertNewObject<LXRouteTrackerLocation>();
            fix->setTimestamp(trial * 1e6 + i);
            route->addLocationsObject(fix);
        }
        if (!manager.saveContext()) {
            continue;
        }
        for (int32_t i = first; i < first + batch; ++i) {
            if (write(reportFd, &i, sizeof i) != sizeof i) {
                _exit(2);
            }
        }
    }
    _exit(0);
}

class LXCoreDataManagerCrashTest : public WayfelTest {};

TEST_F(LXCoreDataManagerCrashTest, KilledWhileRecordingLosesNoSavedFix) {
    const auto file = dataDir() / "Documents" / "dataStore.sqlite";
    std::mt19937 random(20150401);
    size_t totalAcknowledged = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            record(trial, trial % 2 ? 10 : 1, pipeFds[1]);
        }
        close(pipeFds[1]);
        // The kill comes after a random number of acknowledged saves: from
        // before the store is open to well into the recording.
        const int waitFor = std::uniform_int_distribution<int>(0, 120)(random);
        std::set<int32_t> acknowledged;
        int32_t index = 0;
        while (static_cast<int>(acknowledged.size()) < waitFor &&
               read(pipeFds[0], &index, sizeof index) == sizeof index) {
            acknowledged.insert(index);
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        while (read(pipeFds[0], &index, sizeof index) == sizeof index) {
            acknowledged.insert(index);
        }
        close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "trial " << trial << " status " << status;
        totalAcknowledged += acknowledged.size();

        if (!std::filesystem::exists(file)) {
            ASSERT_TRUE(acknowledged.empty());
            continue;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok") << "trial " << trial;
        sqlite3_finalize(s);
        std::set<int32_t> stored;
        if (sqlite3_prepare_v2(db,
                               "SELECT l.timestamp FROM LXRouteTrackerLocation l JOIN LXRouteTrackerRoute r "
                               "ON l.route = r._id WHERE r.timestamp = ?",
                               -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_double(s, 1, trial);
            while (sqlite3_step(s) == SQLITE_ROW) {
                stored.insert(static_cast<int32_t>(sqlite3_column_double(s, 0) - trial * 1e6));
            }
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        for (int32_t acked : acknowledged) {
            ASSERT_TRUE(stored.count(acked)) << "trial " << trial << " lost fix " << acked;
        }
    }
    EXPECT_GT(totalAcknowledged, static_cast<size_t>(kTrials) * 30);
    // The store the killed processes left opens normally.
    StoreError error;
    auto routes =
        LXCoreDataManager::sharedManager().managedObjectContext()->fetch<LXRouteTrackerRoute>({}, &error);
    EXPECT_TRUE(routes) << error.message;
    LXCoreDataManager::resetSharedManager();
}

}  // namespace
