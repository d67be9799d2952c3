#pragma once
// The persistent store of location alarms and recorded routes: one SQLite file,
// Documents/dataStore.sqlite, opened on the first use of the context and kept
// open until the process ends (or it is found damaged, below). Main thread
// only: a call from another thread is logged.
//
// A file that is newer, foreign or can't be opened, or a symbolic link as the
// store, its -wal, -shm or journal or as Documents, is left as it is and
// reported (storeOpenError); the app goes on without a store. A damaged one
// (SQLite finds no database, or pages that fail its check) can't be helped
// by waiting: it is moved aside with its -wal and -shm
// ("dataStore.sqlite.damaged", then "-2"...; its log and index as that name
// with "-wal" and "-shm", so the three still open together), a new store
// starts in its place and kDidSetAsideDamagedStoreNotification is posted
// (the map screen tells the user).
//
// Opening reads the header and the schema only, so a launch costs the same
// however much is stored (a store to be migrated or switched to the log
// first has every page read on opening, as NSPersistentStoreCoordinator
// says). Every page is read kIntegrityCheckDelay seconds after opening, off
// the main thread on a read-only connection of its own; damage it finds, or
// that a fetch or save meets on the way (SQLite's SQLITE_CORRUPT,
// SQLITE_NOTADB), is acted on at the next turn of the main loop: the store
// is closed and moved aside as above, taking what was written since it
// opened with it (kept there in its log, never copied into the new store:
// it may hang on the damaged rows), the user is told once and the next use
// starts the new store.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/NSManagedObjectContext.h"
#include "platform/store/NSManagedObjectModel.h"
#include "platform/store/NSPersistentStoreCoordinator.h"

class LXAlarmFence;
class LXRouteTrackerRoute;
class LXRouteTrackerLocation;

class LXCoreDataManager {
public:
    static constexpr const char* kModelName = "LXDataModel";
    static constexpr const char* kStoreFileName = "dataStore.sqlite";
    static constexpr const char* kDamagedSuffix = "damaged";
    // Posted (object nil) when a damaged store has been moved aside and a new one started.
    static constexpr const char* kDidSetAsideDamagedStoreNotification =
        "LXNCoreDataDidSetAsideDamagedStoreNotification";
    // Seconds on the main loop's clock from opening the store to reading its
    // pages: past the launch, which it would otherwise compete with for the
    // disk and the processor.
    static constexpr double kIntegrityCheckDelay = 5.0;

    static LXCoreDataManager& sharedManager();
    // Closes the store (tests, relaunch).
    static void resetSharedManager();

    // The one context, building the stack on first use. Null only when no
    // coordinator could be made; a coordinator whose store failed to open
    // still gives a context, and its fetches and saves fail with an error.
    NSManagedObjectContext* managedObjectContext();
    // Saves when there are changes; a failure is logged, the context's
    // unsaved changes are rolled back so later saves still work, and false
    // is returned.
    bool saveContext();
    // The same without the log line: `error` says why, for callers that
    // report a run of failures themselves (the recorder on a full disk).
    bool trySaveContext(StoreError* error);

    std::shared_ptr<NSManagedObjectModel> managedObjectModel();
    std::shared_ptr<NSPersistentStoreCoordinator> persistentStoreCoordinator();
    std::string applicationDocumentsDirectory() const;
    // The error of opening the store, when it failed.
    const std::optional<StoreError>& storeOpenError() const { return m_openError; }
    // Where a damaged store found on opening was moved; empty when none was.
    const std::filesystem::path& damagedStoreAside() const { return m_damagedStoreAside; }

    // Logs when not called on the main thread; never stops the call.
    void checkThreadSafety(const char* function) const;

private:
    // Reads the store's pages later, off the main thread (see above).
    void scheduleIntegrityCheck(const std::filesystem::path& file);
    // Main thread, at a turn of its own: `checked` was found damaged. Nothing
    // when it is no longer this manager's store.
    static void damageFound(const std::weak_ptr<NSPersistentStoreCoordinator>& checked,
                            const StoreError& error);
    void setAsideStoreDamagedInUse(const StoreError& error);
    // Moves the store file and its -wal and -shm aside; false (logged, and
    // the file back in its place) when its log could not go with it: a new
    // store must never start beside the old one's log.
    bool setAsideDamagedStore(const std::filesystem::path& file);

    std::shared_ptr<NSManagedObjectModel> m_model;
    std::shared_ptr<NSPersistentStoreCoordinator> m_coordinator;
    std::unique_ptr<NSManagedObjectContext> m_context;
    std::optional<StoreError> m_openError;
    std::filesystem::path m_damagedStoreAside;
};
