#include "platform/store/NSPersistentStoreCoordinator.h"

#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <sqlite3.h>

#include "platform/log/Log.h"
#include "platform/store/SQLiteStatement.h"
#include "platform/store/StoreEntityTable.h"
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

// One step of bringing a store up to date: a statement and, for a new
// column, the default every existing row gets.
struct MigrationStep {
    std::string sql;
    std::string fillSQL;
    StoreValue fill;
};

std::optional<std::vector<MigrationStep>> plan(sqlite3* db, const NSManagedObjectModel& model,
                                               std::string* why) {
    std::vector<MigrationStep> steps;
    std::vector<MigrationStep> indexSteps;
    SQLiteStatement columnsOf(db, "SELECT name FROM pragma_table_info(?)");
    SQLiteStatement indexExists(db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
    if (!columnsOf.isValid() || !indexExists.isValid()) {
        *why = columnsOf.isValid() ? indexExists.error() : columnsOf.error();
        return std::nullopt;
    }
    for (const auto& entity : model.entities()) {
        const StoreEntityTable table(entity);
        std::set<std::string> columns;
        columnsOf.bind(1, entity.name);
        int rc = SQLITE_ROW;
        while ((rc = columnsOf.step()) == SQLITE_ROW) {
            columns.insert(columnsOf.columnText(0));
        }
        columnsOf.reset();
        if (rc != SQLITE_DONE) {
            *why = columnsOf.error();
            return std::nullopt;
        }
        if (columns.empty()) {
            steps.push_back({table.createTableSQL(), {}, {}});
            for (const auto& attribute : entity.attributes) {
                columns.insert(attribute.name);
            }
            for (const auto* relationship : table.toOneRelationships()) {
                columns.insert(relationship->name);
            }
        }
        for (const auto& attribute : entity.attributes) {
            if (columns.count(attribute.name)) {
                continue;
            }
            // A default in the DDL would be a value pasted into SQL: the
            // column is added bare and filled with a bound value instead.
            MigrationStep step{"ALTER TABLE " + table.table() + " ADD COLUMN " +
                                   StoreEntityTable::quote(attribute.name) + " " +
                                   StoreEntityTable::columnType(attribute.type),
                               {},
                               {}};
            if (!std::holds_alternative<std::monostate>(attribute.defaultValue)) {
                step.fillSQL =
                    "UPDATE " + table.table() + " SET " + StoreEntityTable::quote(attribute.name) + " = ?";
                step.fill =
                    store_value::coerce(attribute.defaultValue, attribute.type).value_or(StoreValue());
            }
            steps.push_back(std::move(step));
        }
        for (const auto* relationship : table.toOneRelationships()) {
            if (!columns.count(relationship->name)) {
                steps.push_back({"ALTER TABLE " + table.table() + " ADD COLUMN " +
                                     StoreEntityTable::quote(relationship->name) + " INTEGER",
                                 {},
                                 {}});
            }
        }
        for (const auto& index : table.indexes()) {
            indexExists.bind(1, index.name);
            rc = indexExists.step();
            indexExists.reset();
            if (rc == SQLITE_DONE) {
                indexSteps.push_back({table.createIndexSQL(index), {}, {}});
            } else if (rc != SQLITE_ROW) {
                *why = indexExists.error();
                return std::nullopt;
            }
        }
    }
    steps.insert(steps.end(), indexSteps.begin(), indexSteps.end());
    return steps;
}

bool execute(sqlite3* db, const std::string& sql, std::string* why) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        *why = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Every step and the new version in one transaction: an older store is
// either brought fully up to date or left as it was.
bool migrate(sqlite3* db, const std::vector<MigrationStep>& steps, int version, std::string* why) {
    if (!execute(db, "BEGIN IMMEDIATE", why)) {
        return false;
    }
    bool ok = true;
    for (const auto& step : steps) {
        ok = execute(db, step.sql, why);
        if (ok && !step.fillSQL.empty()) {
            SQLiteStatement fill(db, step.fillSQL);
            ok = fill.isValid() && fill.bind(1, step.fill) && fill.run();
            if (!ok) {
                *why = fill.error();
            }
        }
        if (!ok) {
            break;
        }
    }
    // PRAGMA takes no bound parameters; the number is the model's own.
    ok = ok && execute(db, "PRAGMA user_version = " + std::to_string(version), why) &&
         execute(db, "COMMIT", why);
    if (!ok) {
        std::string ignored;
        execute(db, "ROLLBACK", &ignored);
    }
    return ok;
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
    std::string why;
    const auto steps = plan(db, *m_model, &why);
    if (!steps) {
        return refuse(StoreErrorCode::CannotOpen, why);
    }
    if ((!steps->empty() || storedVersion < m_model->version()) &&
        !migrate(db, *steps, m_model->version(), &why)) {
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
    if (!execute(db, "PRAGMA synchronous = NORMAL", &why)) {
        LXLog("store {}: could not set synchronous: {}", file.string(), why);
    }
    m_db = db;
    return std::nullopt;
}
