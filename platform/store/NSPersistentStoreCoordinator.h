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
// no column is an error, never a text.
//
// Reading every page of a large store takes a while: the owner may open it
// with only what opening reads checked and have checkIntegrity look at the
// pages later on another thread; damage found in use (SQLite's SQLITE_CORRUPT
// or SQLITE_NOTADB) is told to the damage handler. Main thread only, but for
// checkIntegrity.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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

    // What opening reads of the file before it is accepted. WholeFile: every
    // page. OpeningOnly: the header and the schema, when the file is already
    // in write-ahead logging and current, so that a reader on another
    // connection holds no save off and nothing is written before the pages
    // are checked; any other file has every page read as with WholeFile.
    enum class PageCheck { WholeFile, OpeningOnly };

    // Creates the file when it does not exist. None on success. One store per
    // coordinator: a second call fails. No link is followed: a symbolic link
    // as the file, its -wal, -shm or -journal, or on the way below the data
    // folder, is refused (CannotOpen) and left as it is.
    std::optional<StoreError> addPersistentStore(const std::filesystem::path& file,
                                                 PageCheck check = PageCheck::WholeFile);
    bool hasStore() const { return m_db != nullptr; }
    // The open store's pages were not read on opening (OpeningOnly).
    bool pagesUnchecked() const { return m_pagesUnchecked; }
    // Closes the store without carrying its log into the file: the file, its
    // -wal and its -shm stay as they are, to be moved aside together.
    void removePersistentStore();

    // Any thread: reads every page of the store `file` (SQLite's quick check)
    // on a read-only connection of its own, which sees what was committed when
    // it began while a writer on another connection goes on. None when sound;
    // Damaged when SQLite finds damage; CannotOpen when it can't be read.
    // Writes nothing.
    static std::optional<StoreError> checkIntegrity(const std::filesystem::path& file);

    // Told once, on the thread of the statement, when a statement on the open
    // store finds it damaged; the context reports through noteDamage.
    void setDamageHandler(std::function<void(const StoreError& error)> handler) {
        m_damageHandler = std::move(handler);
    }
    void noteDamage(const std::string& why);

    const std::shared_ptr<NSManagedObjectModel>& managedObjectModel() const { return m_model; }
    // The open database, for the context (null without a store).
    sqlite3* database() const { return m_db; }

private:
    std::shared_ptr<NSManagedObjectModel> m_model;
    sqlite3* m_db = nullptr;
    std::filesystem::path m_file;
    bool m_pagesUnchecked = false;
    bool m_damageTold = false;
    std::function<void(const StoreError& error)> m_damageHandler;
};
