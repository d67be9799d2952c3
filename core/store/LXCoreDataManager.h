#pragma once
// The persistent store of location alarms and recorded routes: one SQLite file,
// Documents/dataStore.sqlite, opened on the first use of the context and kept
// open until the process ends. Main thread only: a call from another thread
// is logged.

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

    // Logs when not called on the main thread; never stops the call.
    void checkThreadSafety(const char* function) const;

private:
    std::shared_ptr<NSManagedObjectModel> m_model;
    std::shared_ptr<NSPersistentStoreCoordinator> m_coordinator;
    std::unique_ptr<NSManagedObjectContext> m_context;
    std::optional<StoreError> m_openError;
};
