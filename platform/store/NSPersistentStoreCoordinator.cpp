#include "platform/store/NSPersistentStoreCoordinator.h"

#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include <sqlite3.h>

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

}  // namespace

NSPersistentStoreCoordinator::NSPersistentStoreCoordinator(std::shared_ptr<NSManagedObjectModel> model)
    : m_model(std::move(model)) {}

NSPersistentStoreCoordinator::~NSPersistentStoreCoordinator() {
    // _v2: statements still held elsewhere are finalized before the file closes.
    sqlite3_close_v2(m_db);
}

std::optional<StoreError> NSPersistentStoreCoordinator::addPersistentStore(
    const std::filesystem::path& file) {
    if (m_db) {
        return failure(StoreErrorCode::CannotOpen, file, "the coordinator already has a store");
    }
    if (!m_model) {
        return failure(StoreErrorCode::CannotOpen, file, "no model");
    }
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    const bool hadLog = std::filesystem::exists(file.string() + "-wal", ec);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (!exists) {
        flags |= SQLITE_OPEN_CREATE;
    }
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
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
        return refuse(StoreErrorCode::CannotOpen, db ? sqlite3_errmsg(db) : sqlite3_errstr(opened));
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
            return refuse(StoreErrorCode::CannotOpen, version.error());
        }
        storedVersion = static_cast<int>(version.columnInt64(0));
    }
    if (storedVersion > m_model->version()) {
        return refuse(StoreErrorCode::NewerThanModel,
                      "written by model version " + std::to_string(storedVersion) + ", this is version " +
                          std::to_string(m_model->version()));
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
    return std::nullopt;
}
