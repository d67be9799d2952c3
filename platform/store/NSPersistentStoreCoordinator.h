#pragma once
// Joins the model to one SQLite store file. Opening a store checks the file,
// refuses one newer than the model, one SQLite finds damaged (no database,
// or pages that fail its quick check) and one whose schema is not that of
// any of the model's versions (StoreMigration.h), migrates an older one in a
// single transaction and switches it to write-ahead logging. A file that
// can't be opened, is newer, damaged, foreign or can't be migrated is left
// exactly as it was (what to do with a damaged one is the app's choice). A
// new file is made 0600, and an accepted one and its -wal and -shm are
// narrowed to the user. On the open connection a double-quoted name that is
// no column is an error, never a text. Main thread only.

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/store/NSManagedObjectModel.h"
#include "platform/store/StoreValue.h"

struct sqlite3;

class NSPersistentStoreCoordinator {
public:
    // The collation the store's SQL uses to order texts as compare: does
    // (by UTF-16 code units); registered on the connection, never in the file.
    static constexpr const char* kTextCollation = "LXUTF16";

    explicit NSPersistentStoreCoordinator(std::shared_ptr<NSManagedObjectModel> model);
    ~NSPersistentStoreCoordinator();
    NSPersistentStoreCoordinator(const NSPersistentStoreCoordinator&) = delete;
    NSPersistentStoreCoordinator& operator=(const NSPersistentStoreCoordinator&) = delete;

    // Creates the file when it does not exist. None on success. One store per
    // coordinator: a second call fails. No link is followed: a symbolic link
    // as the file, its -wal, -shm or -journal, or on the way below the data
    // folder, is refused (CannotOpen) and left as it is.
    std::optional<StoreError> addPersistentStore(const std::filesystem::path& file);
    bool hasStore() const { return m_db != nullptr; }

    const std::shared_ptr<NSManagedObjectModel>& managedObjectModel() const { return m_model; }
    // The open database, for the context (null without a store).
    sqlite3* database() const { return m_db; }

private:
    std::shared_ptr<NSManagedObjectModel> m_model;
    sqlite3* m_db = nullptr;
};
