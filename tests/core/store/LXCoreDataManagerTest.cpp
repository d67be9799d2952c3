#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include <sqlite3.h>

#include "core/store/LXAlarmFence.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "platform/device/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/log/Log.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WayfelTest.h"

namespace {

// A second connection to the store, as another process would have.
class RawStore {
public:
    explicit RawStore(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &m_db); }
    ~RawStore() { sqlite3_close(m_db); }
    bool exec(const std::string& sql) {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    std::string text(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        std::string result = "<error>";
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            const auto* value = sqlite3_column_text(s, 0);
            result = value ? reinterpret_cast<const char*>(value) : "<null>";
        }
        sqlite3_finalize(s);
        return result;
    }

private:
    sqlite3* m_db = nullptr;
};

class LXCoreDataManagerTest : public WayfelTest {
protected:
    void TearDown() override {
        LXCoreDataManager::resetSharedManager();
        WayfelTest::TearDown();
    }
    void restart() {
        LXCoreDataManager::resetSharedManager();
        relaunch();
    }
    LXCoreDataManager& manager() { return LXCoreDataManager::sharedManager(); }

    // How often the user is to be told that the store was set aside as damaged, while it lives.
    struct SetAsideNotices {
        int told = 0;
        NSNotificationCenter::ObserverToken observer =
            NSNotificationCenter::defaultCenter().addObserverForName(
                LXCoreDataManager::kDidSetAsideDamagedStoreNotification, nullptr,
                [this](const NSNotification&) { ++told; });
        SetAsideNotices() = default;
        SetAsideNotices(const SetAsideNotices&) = delete;
        SetAsideNotices& operator=(const SetAsideNotices&) = delete;
        ~SetAsideNotices() { NSNotificationCenter::defaultCenter().removeObserver(observer); }
    };
    NSManagedObjectContext& context() { return *manager().managedObjectContext(); }
    std::filesystem::path storeFile() const { return dataDir() / "Documents" / "dataStore.sqlite"; }

    std::shared_ptr<LXAlarmFence> fence(const std::string& summary, const std::string& identifier) {
        auto object = context().insertNewObject<LXAlarmFence>();
        object->setSummary(summary);
        object->setIdentifier(identifier);
        return object;
    }
    std::shared_ptr<LXRouteTrackerRoute> route(const std::string& summary, double timestamp) {
        auto object = context().insertNewObject<LXRouteTrackerRoute>();
        object->setTimestamp(timestamp);
        object->setSummary(summary);
        return object;
    }
    template <typename T>
    std::vector<std::shared_ptr<T>> fetch(NSFetchRequest request = {}) {
        StoreError error;
        auto objects = context().fetch<T>(std::move(request), &error);
        EXPECT_TRUE(objects) << error.message;
        return objects.value_or(std::vector<std::shared_ptr<T>>{});
    }
};

TEST_F(LXCoreDataManagerTest, EveryAttributeSurvivesARelaunch) {
    EXPECT_FALSE(std::filesystem::exists(storeFile()));
    EXPECT_TRUE(fetch<LXAlarmFence>().empty());  // first launch: created, empty
    EXPECT_TRUE(std::filesystem::exists(storeFile()));

    auto alarm = fence("Home \xF0\x9F\x8F\xA0", "436000000");
    alarm->setActive(true);
    alarm->setCentreLatitude(51.5007);
    alarm->setCentreLongitude(-0.1246);
    alarm->setMessage("Wake up, it's \"here\"");
    alarm->setRadius(255);
    alarm->setShape("circle");
    alarm->setSingleUse(true);
    auto trip = route("1/2/15, 10:00:00", 443779200.25);
    auto fix = context().insertNewObject<LXRouteTrackerLocation>();
    fix->setTimestamp(443779201.5);
    fix->setLatitude(51.1);
    fix->setLongitude(-0.2);
    fix->setAltitude(35.5);
    fix->setHorizontalAccuracy(5);
    fix->setVerticalAccuracy(8);
    fix->setSpeed(-1);
    fix->setCourse(271.25);
    trip->addLocationsObject(fix);
    EXPECT_EQ(trip->locationsCount(), 1u);
    ASSERT_TRUE(manager().saveContext());
    alarm.reset(), trip.reset(), fix.reset();
    restart();

    auto alarms = fetch<LXAlarmFence>();
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_TRUE(alarms[0]->active());
    EXPECT_EQ(alarms[0]->centreLatitude(), 51.5007);
    EXPECT_EQ(alarms[0]->centreLongitude(), -0.1246);
    EXPECT_EQ(alarms[0]->identifier(), "436000000");
    EXPECT_EQ(alarms[0]->message(), "Wake up, it's \"here\"");
    EXPECT_EQ(alarms[0]->radius(), 255);
    EXPECT_EQ(alarms[0]->shape(), "circle");
    EXPECT_TRUE(alarms[0]->singleUse());
    EXPECT_EQ(alarms[0]->summary(), "Home \xF0\x9F\x8F\xA0");
    auto routes = fetch<LXRouteTrackerRoute>();
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0]->summary(), "1/2/15, 10:00:00");
    EXPECT_EQ(routes[0]->timestamp(), 443779200.25);
    EXPECT_EQ(routes[0]->locationsCount(), 1u);
    auto stored = routes[0]->locationAtIndex(0);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->timestamp(), 443779201.5);
    EXPECT_EQ(stored->latitude(), 51.1);
    EXPECT_EQ(stored->longitude(), -0.2);
    EXPECT_EQ(stored->altitude(), 35.5);
    EXPECT_EQ(stored->horizontalAccuracy(), 5);
    EXPECT_EQ(stored->verticalAccuracy(), 8);
    EXPECT_EQ(stored->speed(), -1);
    EXPECT_EQ(stored->course(), 271.25);
    EXPECT_EQ(stored->route(), routes[0]);
    EXPECT_EQ(routes[0]->locations().front(), stored);

    // The map screen finds its route again by the remembered seconds.
    NSFetchRequest byTime{LXRouteTrackerRoute::kEntityName,
                          NSPredicate::predicateWithFormat("timestamp == %@", {443779200.25})};
    byTime.fetchLimit = 1;
    EXPECT_EQ(fetch<LXRouteTrackerRoute>(byTime), routes);
    EXPECT_EQ(RawStore(storeFile()).text("PRAGMA user_version"), "1");
    EXPECT_EQ(RawStore(storeFile()).text("PRAGMA journal_mode"), "wal");
}

TEST_F(LXCoreDataManagerTest, FiltersBindValuesAndSortsAsCompareDoes) {
    fence("a", "12");
    fence("b", "12' OR '1'='1");
    fence("\xEF\xBD\x9E", "3");      // U+FF5E: after U+1F600 in UTF-16, before it in UTF-8
    fence("\xF0\x9F\x98\x80", "4");  // U+1F600
    fence("a", "11");
    route("x", 10), route("y", 20), route("z", 20), route("\xEF\xBD\x9E", 5), route("\xF0\x9F\x98\x80", 5);
    ASSERT_TRUE(manager().saveContext());

    const auto identifiers = [&](const StoreValue& value) {
        std::vector<std::string> result;
        NSFetchRequest request;
        request.predicate = NSPredicate::predicateWithFormat("identifier == %@", {value});
        for (const auto& f : fetch<LXAlarmFence>(request)) {
            result.push_back(f->identifier());
        }
        return result;
    };
    EXPECT_EQ(identifiers(std::string("12")), std::vector<std::string>{"12"});
    EXPECT_EQ(identifiers(std::string("12' OR '1'='1")), std::vector<std::string>{"12' OR '1'='1"});
    EXPECT_TRUE(identifiers(std::string("x' OR '1'='1")).empty());
    EXPECT_TRUE(identifiers(std::string("\" OR 1=1 --")).empty());
    EXPECT_EQ(fetch<LXAlarmFence>().size(), 5u);  // nothing was dropped or changed

    for (bool pending : {false, true}) {
        if (pending) {
            fence("b", "10");  // the same order must hold with unsaved objects merged in memory
            route("z", 20);
        }
        std::vector<std::string> alarmOrder;
        for (const auto& f : fetch<LXAlarmFence>({{}, {}, {{"summary", false}, {"identifier", true}}})) {
            alarmOrder.push_back(f->summary() + "/" + f->identifier());
        }
        std::vector<std::string> expectedAlarms = {"\xEF\xBD\x9E/3", "\xF0\x9F\x98\x80/4", "b/12' OR '1'='1",
                                                   "a/11", "a/12"};
        if (pending) {
            expectedAlarms.insert(expectedAlarms.begin() + 2, "b/10");
        }
        EXPECT_EQ(alarmOrder, expectedAlarms);
        std::vector<std::string> routeOrder;
        for (const auto& r :
             fetch<LXRouteTrackerRoute>({{}, {}, {{"timestamp", false}, {"summary", false}}})) {
            routeOrder.push_back(r->summary());
        }
        std::vector<std::string> expectedRoutes = {"z", "y", "x", "\xEF\xBD\x9E", "\xF0\x9F\x98\x80"};
        if (pending) {
            expectedRoutes.insert(expectedRoutes.begin(), "z");
        }
        EXPECT_EQ(routeOrder, expectedRoutes);
    }
}

TEST_F(LXCoreDataManagerTest, DeletingARouteDeletesItsFixes) {
    auto keep = route("keep", 1);
    auto gone = route("gone", 2);
    for (int i = 0; i < 50; ++i) {
        auto fix = context().insertNewObject<LXRouteTrackerLocation>();
        fix->setTimestamp(i);
        (i % 2 ? keep : gone)->addLocationsObject(fix);
        ASSERT_TRUE(manager().saveContext());
    }
    keep.reset(), gone.reset();
    restart();
    auto routes = fetch<LXRouteTrackerRoute>({{}, {}, {{"timestamp", true}}});
    ASSERT_EQ(routes.size(), 2u);
    context().deleteObject(routes[1]);
    ASSERT_TRUE(manager().saveContext());
    RawStore raw(storeFile());
    EXPECT_EQ(raw.text("SELECT COUNT(*) FROM LXRouteTrackerLocation"), "25");
    EXPECT_EQ(raw.text("SELECT COUNT(*) FROM LXRouteTrackerLocation WHERE route IS NOT "
                       "(SELECT _id FROM LXRouteTrackerRoute WHERE summary = 'keep')"),
              "0");
    EXPECT_EQ(fetch<LXRouteTrackerRoute>(), std::vector{routes[0]});
    EXPECT_EQ(routes[0]->locationsCount(), 25u);
}

TEST_F(LXCoreDataManagerTest, ARouteWithoutFixesHasAnEmptyList) {
    route("empty", 1);
    ASSERT_TRUE(manager().saveContext());
    restart();
    auto routes = fetch<LXRouteTrackerRoute>();
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0]->locationsCount(), 0u);
    EXPECT_TRUE(routes[0]->locations().empty());
    EXPECT_EQ(routes[0]->locationAtIndex(0), nullptr);
}

TEST_F(LXCoreDataManagerTest, SavingWithoutChangesWritesNothing) {
    fence("a", "1");
    ASSERT_TRUE(manager().saveContext());
    sqlite3* db = manager().persistentStoreCoordinator()->database();
    const int before = sqlite3_total_changes(db);
    const auto wal = storeFile().string() + "-wal";
    const std::string walBefore = readBytes(wal);
    const std::string fileBefore = readBytes(storeFile());
    EXPECT_FALSE(context().hasChanges());
    EXPECT_TRUE(manager().saveContext());
    auto alarm = fetch<LXAlarmFence>().front();
    alarm->setSummary("a");  // the same value is no change
    EXPECT_FALSE(context().hasChanges());
    EXPECT_TRUE(manager().saveContext());
    EXPECT_EQ(sqlite3_total_changes(db), before);
    EXPECT_EQ(readBytes(wal), walBefore);
    EXPECT_EQ(readBytes(storeFile()), fileBefore);
}

TEST_F(LXCoreDataManagerTest, AStoreThatCannotBeOpenedIsLeftAsItIsAndTheAppCarriesOn) {
    std::filesystem::create_directories(storeFile().parent_path());
    struct Case {
        StoreErrorCode code;
        const char* sql;
    };
    const Case cases[] = {
        {StoreErrorCode::NewerThanModel,
         "CREATE TABLE LXAlarmFence (_id INTEGER PRIMARY KEY, future TEXT);"
         "PRAGMA user_version = 2;"},
        // Another program's file under our name: our table without its key.
        // It must not be altered, nor its rows read back as the column's name.
        {StoreErrorCode::UnknownSchema,
         "CREATE TABLE LXAlarmFence (active INTEGER, centreLatitude REAL, centreLongitude REAL,"
         " identifier TEXT, message TEXT, radius REAL, shape TEXT, singleUse INTEGER, summary TEXT);"
         "INSERT INTO LXAlarmFence VALUES (1, 51.5, -0.1, '7', 'm', 200, 'circle', 0, 'theirs');"},
        // Some of our tables in a file no version of the model wrote.
        {StoreErrorCode::UnknownSchema,
         "CREATE TABLE LXAlarmFence (_id INTEGER PRIMARY KEY, active INTEGER, centreLatitude REAL,"
         " centreLongitude REAL, identifier TEXT, message TEXT, radius REAL, singleUse INTEGER, summary "
         "TEXT);"
         "CREATE TABLE LXRouteTrackerRoute (_id INTEGER PRIMARY KEY, summary TEXT, timestamp REAL);"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(storeFile());
        ASSERT_TRUE(RawStore(storeFile()).exec(c.sql));
        const std::string before = readBytes(storeFile());
        LXCoreDataManager::resetSharedManager();
        Log::clear();
        ASSERT_NE(manager().managedObjectContext(), nullptr);
        ASSERT_TRUE(manager().storeOpenError());
        EXPECT_EQ(manager().storeOpenError()->code, c.code);
        EXPECT_TRUE(Log::contains("Unresolved error"));
        StoreError error;
        EXPECT_FALSE(context().fetch<LXAlarmFence>({}, &error));
        EXPECT_EQ(error.code, StoreErrorCode::NoStore);
        fence("lost", "1");
        EXPECT_FALSE(manager().saveContext());
        EXPECT_FALSE(context().hasChanges());
        LXCoreDataManager::resetSharedManager();
        EXPECT_EQ(readBytes(storeFile()), before);
    }
}

// A damaged store can't be helped by waiting: it is moved aside whole, with
// its log beside it under its new name, the user is told once and a new
// store takes its place.
TEST_F(LXCoreDataManagerTest, ADamagedStoreIsMovedAsideWithItsLogAndANewOneStarts) {
    route("kept", 1);
    ASSERT_TRUE(manager().saveContext());
    LXCoreDataManager::resetSharedManager();
    const std::string good = readBytes(storeFile());
    const size_t pageSize =
        static_cast<size_t>(static_cast<unsigned char>(good[16])) << 8 | static_cast<unsigned char>(good[17]);
    std::string pageOfNoKind = good;
    pageOfNoKind[pageSize] = '\x07';
    const std::string noDatabase = "not a database at all" + std::string(2000, '\0');
    const auto asideName = [&](int n) {
        return storeFile().string() + ".damaged" + (n > 1 ? "-" + std::to_string(n) : "");
    };

    // Opens the store as the app's first use does; how often the user was to be told.
    const auto openTelling = [&] {
        SetAsideNotices notices;
        EXPECT_NE(manager().managedObjectContext(), nullptr);
        loop().advance(LXCoreDataManager::kIntegrityCheckDelay);  // the pages are read after opening
        return notices.told;
    };
    struct Case {
        const std::string* bytes;
        const char* log;  // null: none beside it
    };
    const Case cases[] = {{&pageOfNoKind, nullptr}, {&noDatabase, "a log of the damaged store"}};
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        SCOPED_TRACE(n);
        writeBytes(storeFile(), *c.bytes);
        if (c.log) {
            writeBytes(storeFile().string() + "-wal", c.log);
        }
        restart();
        Log::clear();
        EXPECT_EQ(openTelling(), 1);
        EXPECT_FALSE(manager().storeOpenError());
        EXPECT_TRUE(fetch<LXRouteTrackerRoute>().empty());  // a new store, open and empty
        EXPECT_EQ(manager().damagedStoreAside(), asideName(n));
        EXPECT_EQ(readBytes(asideName(n)), *c.bytes);
        if (c.log) {
            EXPECT_EQ(readBytes(asideName(n) + "-wal"), c.log);
        }
        EXPECT_TRUE(Log::contains("Damaged"));
        route("new", 2);
        ASSERT_TRUE(manager().saveContext());
        restart();
        EXPECT_EQ(openTelling(), 0);
        EXPECT_EQ(fetch<LXRouteTrackerRoute>().size(), 1u);  // what the new store took stays
        EXPECT_TRUE(manager().damagedStoreAside().empty());
        LXCoreDataManager::resetSharedManager();
    }
}

// Opening reads no more of the store than its header and schema, whatever
// it holds: a damaged page is found after opening, by the check of every page
// or by a fetch that meets it, and the store is moved aside then, with what
// was written meanwhile in its log; the user is told once and the next use
// starts a new store.
TEST_F(LXCoreDataManagerTest, DamageFoundAfterOpeningSetsTheStoreAsideWithWhatWasWrittenMeanwhile) {
    const std::string aside = storeFile().string() + ".damaged";
    struct Case {
        const char* name;
        bool fetchMeetsIt;  // else the check finds it
    };
    for (const Case& c : {Case{"found by the check", false}, Case{"met by a fetch", true}}) {
        SCOPED_TRACE(c.name);
        Log::clear();
        for (const char* part : {"", "-wal", "-shm"}) {
            std::filesystem::remove(aside + part);
            std::filesystem::remove(storeFile().string() + part);
        }
        route("kept", 1);
        ASSERT_TRUE(manager().saveContext());
        restart();
        damageTablePage(storeFile(), "LXRouteTrackerRoute");

        SetAsideNotices notices;
        int& told = notices.told;
        fence("meanwhile", "1");
        ASSERT_TRUE(manager().saveContext());
        EXPECT_FALSE(manager().storeOpenError());
        EXPECT_TRUE(manager().damagedStoreAside().empty());
        EXPECT_EQ(told, 0);
        if (c.fetchMeetsIt) {
            StoreError error;
            EXPECT_FALSE(context().fetch<LXRouteTrackerRoute>({}, &error));
            EXPECT_EQ(told, 0);  // not under the fetch's caller: at the next turn
            loop().runUntilIdle();
        } else {
            loop().advance(LXCoreDataManager::kIntegrityCheckDelay);
        }
        EXPECT_EQ(told, 1);
        EXPECT_EQ(manager().damagedStoreAside(), aside);
        EXPECT_TRUE(Log::contains("Damaged"));
        // What was written meanwhile went aside with it, in its log.
        EXPECT_EQ(RawStore(aside).text("SELECT summary FROM LXAlarmFence"), "meanwhile");
        EXPECT_TRUE(fetch<LXAlarmFence>().empty());  // the next use: a new store
        EXPECT_FALSE(manager().storeOpenError());
        loop().advance(LXCoreDataManager::kIntegrityCheckDelay);
        EXPECT_EQ(told, 1);
        LXCoreDataManager::resetSharedManager();
    }
}

// The data folder itself may be reached through a link (the user chose it):
// the store opens behind it, and its pages are still checked after launch.
TEST_F(LXCoreDataManagerTest, AStoreInADataFolderReachedThroughALinkIsCheckedAfterLaunch) {
    const std::filesystem::path linked = dataDir().string() + "-linked";
    std::filesystem::create_directory_symlink(dataDir(), linked);
    DeviceProfile device = DeviceProfile::current();
    device.dataDir = linked;
    DeviceProfile::setCurrent(device);
    route("kept", 1);
    ASSERT_TRUE(manager().saveContext());
    EXPECT_FALSE(manager().storeOpenError());
    restart();
    damageTablePage(storeFile(), "LXRouteTrackerRoute");
    SetAsideNotices notices;
    fence("meanwhile", "1");
    ASSERT_TRUE(manager().saveContext());
    loop().advance(LXCoreDataManager::kIntegrityCheckDelay);
    EXPECT_EQ(notices.told, 1);
    EXPECT_FALSE(Log::contains("could not be checked"));
    EXPECT_TRUE(std::filesystem::exists(storeFile().string() + ".damaged"));
    LXCoreDataManager::resetSharedManager();
    device.dataDir = dataDir();
    DeviceProfile::setCurrent(device);
    std::filesystem::remove(linked);
}

TEST_F(LXCoreDataManagerTest, AFailedSaveWritesNothingAndLaterSavesWork) {
    auto trip = route("trip", 1);
    ASSERT_TRUE(manager().saveContext());
    RawStore other(storeFile());

    // Another writer holds the store.
    ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE"));
    fence("blocked", "1");
    StoreError error;
    EXPECT_FALSE(context().save(&error));
    EXPECT_EQ(error.code, StoreErrorCode::SaveFailed);
    EXPECT_TRUE(context().hasChanges());  // still pending, as the context promises
    ASSERT_TRUE(other.exec("COMMIT"));
    context().rollback();
    EXPECT_TRUE(fetch<LXAlarmFence>().empty());

    // The store refuses one row in the middle of the transaction.
    ASSERT_TRUE(
        other.exec("CREATE TRIGGER refuse BEFORE INSERT ON LXRouteTrackerLocation "
                   "WHEN NEW.latitude > 90 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    trip->setSummary("renamed");
    auto good = context().insertNewObject<LXRouteTrackerLocation>();
    good->setLatitude(50);
    trip->addLocationsObject(good);
    auto bad = context().insertNewObject<LXRouteTrackerLocation>();
    bad->setLatitude(91);
    trip->addLocationsObject(bad);
    fence("alarm", "2");
    Log::clear();
    EXPECT_FALSE(manager().saveContext());
    EXPECT_TRUE(Log::contains("Unresolved error"));
    EXPECT_FALSE(Log::contains("renamed"));
    EXPECT_FALSE(context().hasChanges());  // rolled back, so the next save is not stuck
    EXPECT_EQ(other.text("SELECT COUNT(*) FROM LXRouteTrackerLocation"), "0");
    EXPECT_EQ(other.text("SELECT summary FROM LXRouteTrackerRoute"), "trip");
    EXPECT_EQ(other.text("SELECT COUNT(*) FROM LXAlarmFence"), "0");
    EXPECT_EQ(trip->summary(), "trip");
    EXPECT_EQ(trip->locationsCount(), 0u);
    EXPECT_FALSE(good->managedObjectContext());

    auto later = context().insertNewObject<LXRouteTrackerLocation>();
    later->setLatitude(52);
    trip->addLocationsObject(later);
    EXPECT_TRUE(manager().saveContext());
    EXPECT_EQ(other.text("SELECT latitude FROM LXRouteTrackerLocation"), "52.0");
    EXPECT_EQ(trip->locationsCount(), 1u);
}

TEST_F(LXCoreDataManagerTest, UniqueIdentifierTakesTheFirstFreeSecond) {
    fence("a", "100");
    fence("b", "101");
    ASSERT_TRUE(manager().saveContext());
    fence("c", "103");  // pending counts too
    struct Case {
        double seconds;
        const char* expected;
    };
    const Case cases[] = {
        {99.9, "99"}, {100.0, "102"}, {100.99, "102"}, {103.5, "104"},
        {104, "104"}, {-0.5, "0"},    {-1.5, "-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LXAlarmFence::uniqueIdentifier(context(), c.seconds), c.expected) << c.seconds;
    }
}

TEST_F(LXCoreDataManagerTest, CallsOffTheMainThreadAreLogged) {
    manager().managedObjectContext();
    EXPECT_FALSE(Log::contains("Core Data is NOT THREAD SAFE"));
    std::thread([&] { manager().checkThreadSafety(__PRETTY_FUNCTION__); }).join();
    EXPECT_TRUE(Log::contains("Core Data is NOT THREAD SAFE"));
}

// A link where the store, its log, index or journal, or the Documents folder
// should be is none of the app's: the store is not opened through it, nothing
// is written there, the link stays, and the app goes on without a store.
TEST_F(LXCoreDataManagerTest, ALinkWhereTheStoreShouldBeIsLeftAsItIs) {
    route("kept", 1);
    ASSERT_TRUE(manager().saveContext());
    LXCoreDataManager::resetSharedManager();
    const std::string store = readBytes(storeFile());
    const std::filesystem::path documents = storeFile().parent_path();
    const std::filesystem::path elsewhere = dataDir() / "elsewhere";
    const std::filesystem::path keptStore = dataDir() / "kept.sqlite";
    std::filesystem::rename(storeFile(), keptStore);
    std::filesystem::remove(storeFile().string() + "-wal");
    std::filesystem::remove(storeFile().string() + "-shm");

    struct Case {
        const char* name;
        const char* linked;  // beside the store, or the Documents folder itself
        bool withStore;      // the store file stands in Documents beside the link
        std::string target;  // what the link leads to holds ("" : an empty file; none for a folder)
    };
    const Case cases[] = {
        {"an empty file", "dataStore.sqlite", false, ""},
        {"another store", "dataStore.sqlite", false, store},
        {"nothing", "dataStore.sqlite", false, "<missing>"},
        {"the log", "dataStore.sqlite-wal", true, ""},
        {"the index", "dataStore.sqlite-shm", true, ""},
        {"the journal", "dataStore.sqlite-journal", true, ""},
        {"the folder", "Documents", false, "<folder>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(documents);
        std::filesystem::remove_all(elsewhere);
        std::filesystem::create_directories(documents);
        std::filesystem::create_directories(elsewhere);
        const std::filesystem::path link =
            c.linked == std::string("Documents") ? documents : documents / c.linked;
        std::filesystem::path target = elsewhere / "target";
        if (c.target == "<folder>") {
            std::filesystem::remove(documents);
            std::filesystem::copy_file(keptStore, elsewhere / "dataStore.sqlite");
            target = elsewhere;
        } else if (c.target != "<missing>") {
            writeBytes(target, c.target);
        }
        if (c.withStore) {
            std::filesystem::copy_file(keptStore, storeFile());
        }
        std::filesystem::create_symlink(target, link);
        const auto snapshot = [&] {
            std::map<std::string, std::string> files;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(elsewhere)) {
                files[entry.path().string()] = readBytes(entry.path());
            }
            if (c.withStore) {
                files["store"] = readBytes(storeFile());
            }
            return files;
        };
        const auto before = snapshot();

        restart();
        Log::clear();
        ASSERT_NE(manager().managedObjectContext(), nullptr);
        const StoreError error =
            manager().storeOpenError().value_or(StoreError{StoreErrorCode::NoStore, "opened"});
        EXPECT_EQ(error.code, StoreErrorCode::CannotOpen);
        EXPECT_NE(error.message.find("symbolic link"), std::string::npos) << error.message;
        EXPECT_TRUE(manager().damagedStoreAside().empty());
        fence("lost", "1");
        EXPECT_FALSE(manager().saveContext());
        LXCoreDataManager::resetSharedManager();
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(snapshot(), before);
        std::filesystem::remove(link);
    }
}

}  // namespace
