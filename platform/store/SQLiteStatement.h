#pragma once
// One prepared SQLite statement: binds store values, steps, reads columns
// back as the attribute's kind, and resets itself for the next use. Owned by
// whoever prepared it; the thread of its connection only.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/store/NSEntityDescription.h"
#include "platform/store/StoreValue.h"

struct sqlite3;
struct sqlite3_stmt;

class SQLiteStatement {
public:
    SQLiteStatement() = default;
    // Prepared for keeping (the connection is told it will be reused).
    SQLiteStatement(sqlite3* db, const std::string& sql);
    ~SQLiteStatement();
    SQLiteStatement(SQLiteStatement&& other) noexcept;
    SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    bool isValid() const { return m_statement != nullptr; }
    // The connection's error text after a failed prepare, step or bind.
    const std::string& error() const { return m_error; }
    // SQLite's primary result code of that failure (SQLITE_OK when none).
    int errorCode() const { return m_errorCode; }
    // That failure says the file is no database or its pages are damaged.
    bool foundDamage() const;
    // Told, with the error text, at every step or bind that fails so.
    void setDamageListener(std::function<void(const std::string& why)> listener) {
        m_damageListener = std::move(listener);
    }

    // Parameters count from 1, as in SQLite.
    bool bind(int index, const StoreValue& value);
    // SQLITE_ROW, SQLITE_DONE or an error code (then error() says why).
    int step();
    // Runs a statement that returns no rows; false on error.
    bool run();
    // Makes it ready for the next use and drops its bindings.
    void reset();

    int64_t columnInt64(int column) const;
    std::string columnText(int column) const;
    bool columnIsNull(int column) const;
    StoreValue column(int column, NSAttributeType type) const;

private:
    // Keeps the connection's error for `rc` and tells the listener of damage.
    void fail(int rc);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    std::string m_error;
    int m_errorCode = 0;
    std::function<void(const std::string& why)> m_damageListener;
};
