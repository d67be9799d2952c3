#include "platform/store/NSPersistentStoreCoordinator.h"

#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include <sqlite3.h>

#include "platform/files/FileSystem.h"
#include "platform/log/Log.h"
#include "platform/store/SQLiteStatement.h"
#include "platform/store/StoreMigration.h"
#include "platform/store/StoreValueOps.h"

namespace {

int compareTexts(void*, int lengthA, const void* a, int lengthB, const void* b) {
    return store_value::compareUTF16(
        std::string_view(static_cast<const char*>(a), static_cast<size_t>(lengthA)),
        std::string_view(static_cast<const char*>(b), static_cast<size_t>(lengthB)));
}

StoreError failure(StoreErrorCode code, const std::filesystem::path& file, const std::string& why) {
    return {code, file.string() + ": " + why};
}

// Like every file the app keeps, the store is the user's alone. SQLite gives
// its -wal and -shm the database file's permissions when it makes them; ones
// made by an earlier version are narrowed with it.
void keepPrivate(const std::filesystem::path& file) {
    FileSystem& files = FileSystem::current();
    for (const auto& path : {file, std::filesystem::path(file.string() + "-wal"),
                             std::filesystem::path(file.string() + "-shm")}) {
        FileInfo info;
        if (files.info(path, &info) && info.type == FileType::File && (info.mode & 077) != 0) {
            if (FileStatus narrowed = files.setMode(path, info.mode & ~mode_t{077}); !narrowed) {
                LXLog("store {}: {}", path.string(), narrowed.message());
            }
        }
    }
}

// SQLite's quick check of every page (it reads each once, skipping the
// matching of indexes to rows): none when the file is sound, else the code
// and why.
std::optional<StoreError> checkPages(sqlite3* db) {
    SQLiteStatement check(db, "PRAGMA quick_check(1)");
    const int rc = check.isValid() ? check.step() : SQLITE_ERROR;
    if (rc != SQLITE_ROW) {
        return StoreError{check.foundDamage() ? StoreErrorCode::Damaged : StoreErrorCode::CannotOpen,
                          check.error()};
    }
    if (const std::string verdict = check.columnText(0); verdict != "ok") {
        return StoreError{StoreErrorCode::Damaged, "damaged: " + verdict};
    }
    return std::nullopt;
}

std::string journalMode(sqlite3* db) {
    SQLiteStatement mode(db, "PRAGMA journal_mode");
    return mode.isValid() && mode.step() == SQLITE_ROW ? mode.columnText(0) : std::string();
}

}  // namespace

NSPersistentStoreCoordinator::NSPersistentStoreCoordinator(std::shared_ptr<NSManagedObjectModel> model)
    : m_model(std::move(model)) {}

NSPersistentStoreCoordinator::~NSPersistentStoreCoordinator() {
    // _v2: statements still held elsewhere are finalized before the file closes.
    sqlite3_close_v2(m_db);
}

std::optional<StoreError> NSPersistentStoreCoordinator::addPersistentStore(const std::filesystem::path& file,
                                                                           PageCheck check) {
    if (m_db) {
        return failure(StoreErrorCode::CannotOpen, file, "the coordinator already has a store");
    }
    if (!m_model) {
        return failure(StoreErrorCode::CannotOpen, file, "no model");
    }
    // A link where the store or one of SQLite's files beside it should be is
    // none of ours: left as it is, never opened, written through or moved.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::filesystem::path path = file.string() + suffix;
        if (FileSystem::current().isLink(path)) {
            StoreError error = failure(StoreErrorCode::CannotOpen, file,
                                       path.filename().string() + " is a symbolic link, left as it is");
            LXLog("store not opened: {}", error.message);
            return error;
        }
    }
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec) || ec;
    const bool hadLog = std::filesystem::exists(file.string() + "-wal", ec);
    if (!exists) {
        // Made here, 0600, rather than by SQLite, which would follow the umask.
        std::unique_ptr<WritableFile> created;
        FileStatus made = FileSystem::current().openForAppend(file, 0600, &created);
        if (made) {
            made = created->close();
        }
        if (!made) {
            StoreError error = failure(StoreErrorCode::CannotOpen, file, made.message());
            LXLog("store not opened: {}", error.message);
            return error;
        }
    }
    // SQLite follows no link either: it refuses one anywhere on the path, so
    // it is given the path with the data folder's own links resolved.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(FileSystem::withDataFolderResolved(file).c_str(), &db, flags, nullptr);
    // Until the file is accepted, closing must not checkpoint a log into it.
    if (db) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    const auto refuse = [&](StoreErrorCode code, const std::string& why) {
        // With no log of its own before, the log is ours and holds nothing
        // committed: closing may tidy it away without touching the file.
        if (db && !hadLog) {
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        }
        sqlite3_close_v2(db);
        StoreError error = failure(code, file, why);
        LXLog("store not opened: {}", error.message);
        return error;
    };
    if (opened != SQLITE_OK) {
        const int primary = opened & 0xff;
        return refuse(primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? StoreErrorCode::Damaged
                                                                            : StoreErrorCode::CannotOpen,
                      db ? sqlite3_errmsg(db) : sqlite3_errstr(opened));
    }
    if (sqlite3_db_readonly(db, "main") == 1) {
        return refuse(StoreErrorCode::CannotOpen, "the file is read-only");
    }
    // A double-quoted name that is no column must be an error, not the text
    // of the name: every identifier the store writes is checked against the schema.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, compareTexts, nullptr);

    // Reading the version reads the header: a file that is not a database fails here.
    int storedVersion = 0;
    {
        SQLiteStatement version(db, "PRAGMA user_version");
        const int rc = version.isValid() ? version.step() : SQLITE_ERROR;
        if (rc != SQLITE_ROW) {
            return refuse(version.foundDamage() ? StoreErrorCode::Damaged : StoreErrorCode::CannotOpen,
                          version.error());
        }
        storedVersion = static_cast<int>(version.columnInt64(0));
    }
    if (storedVersion > m_model->version()) {
        return refuse(StoreErrorCode::NewerThanModel,
                      "written by model version " + std::to_string(storedVersion) + ", this is version " +
                          std::to_string(m_model->version()));
    }
    // Every page is looked at before anything is read or written: a damaged
    // file would otherwise show fewer routes than it holds and take new ones.
    // The owner may take that on for a while when it checks them itself
    // soon, but never for a file that is to be migrated or switched to the
    // log first: those are written to before anyone could look.
    const bool pagesLater =
        check == PageCheck::OpeningOnly && storedVersion == m_model->version() && journalMode(db) == "wal";
    if (!pagesLater) {
        if (const std::optional<StoreError> unsound = checkPages(db)) {
            return refuse(unsound->code, unsound->message);
        }
    }
    const auto planned = StoreMigration::plan(db, *m_model, storedVersion);
    if (const auto* error = std::get_if<StoreError>(&planned)) {
        return refuse(error->code, error->message);
    }
    const auto& steps = std::get<std::vector<StoreMigration::Step>>(planned);
    std::string why;
    if ((!steps.empty() || storedVersion < m_model->version()) &&
        !StoreMigration::run(db, steps, m_model->version(), &why)) {
        return refuse(StoreErrorCode::MigrationFailed, why);
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    keepPrivate(file);
    // WAL with synchronous=NORMAL: a commit survives the process being killed
    // (not necessarily a power cut), and a save costs no fsync.
    {
        SQLiteStatement journal(db, "PRAGMA journal_mode = WAL");
        if (!journal.isValid() || journal.step() != SQLITE_ROW || journal.columnText(0) != "wal") {
            LXLog("store {} stays in its old journal mode: {}", file.string(), journal.error());
        }
    }
    if (sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        LXLog("store {}: could not set synchronous: {}", file.string(), sqlite3_errmsg(db));
    }
    m_db = db;
    m_file = file;
    m_pagesUnchecked = pagesLater;
    return std::nullopt;
}

void NSPersistentStoreCoordinator::removePersistentStore() {
    if (!m_db) {
        return;
    }
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(std::exchange(m_db, nullptr));
    m_pagesUnchecked = false;
}

void NSPersistentStoreCoordinator::noteDamage(const std::string& why) {
    if (m_damageTold || !m_db) {
        return;
    }
    m_damageTold = true;
    StoreError error = failure(StoreErrorCode::Damaged, m_file, why);
    LXLog("store damaged: {}", error.message);
    if (m_damageHandler) {
        m_damageHandler(error);
    }
}

std::optional<StoreError> NSPersistentStoreCoordinator::checkIntegrity(const std::filesystem::path& file) {
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    sqlite3* db = nullptr;
    // As for opening: no link below the data folder, the folder's own resolved.
    const int opened = sqlite3_open_v2(FileSystem::withDataFolderResolved(file).c_str(), &db, flags, nullptr);
    std::optional<StoreError> verdict;
    if (opened != SQLITE_OK) {
        const int primary = opened & 0xff;
        verdict = failure(primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? StoreErrorCode::Damaged
                                                                                : StoreErrorCode::CannotOpen,
                          file, db ? sqlite3_errmsg(db) : sqlite3_errstr(opened));
    } else {
        // Indexes on texts are ordered by the store's collation: the check compares with it.
        sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, compareTexts, nullptr);
        if (const std::optional<StoreError> unsound = checkPages(db)) {
            verdict = failure(unsound->code, file, unsound->message);
        }
    }
    sqlite3_close_v2(db);
    return verdict;
}
