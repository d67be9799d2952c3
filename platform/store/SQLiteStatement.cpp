#include "platform/store/SQLiteStatement.h"

#include <utility>

#include <sqlite3.h>

SQLiteStatement::SQLiteStatement(sqlite3* db, const std::string& sql) : m_db(db) {
    const int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr);
    if (rc != SQLITE_OK) {
        m_error = sqlite3_errmsg(db);
        m_errorCode = rc & 0xff;
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SQLiteStatement::~SQLiteStatement() {
    sqlite3_finalize(m_statement);
}

SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)),
      m_statement(std::exchange(other.m_statement, nullptr)),
      m_error(std::move(other.m_error)),
      m_errorCode(std::exchange(other.m_errorCode, SQLITE_OK)),
      m_damageListener(std::move(other.m_damageListener)) {}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_db = std::exchange(other.m_db, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_error = std::move(other.m_error);
        m_errorCode = std::exchange(other.m_errorCode, SQLITE_OK);
        m_damageListener = std::move(other.m_damageListener);
    }
    return *this;
}

bool SQLiteStatement::foundDamage() const {
    return m_errorCode == SQLITE_CORRUPT || m_errorCode == SQLITE_NOTADB;
}

bool SQLiteStatement::bind(int index, const StoreValue& value) {
    int rc = SQLITE_OK;
    if (const bool* b = std::get_if<bool>(&value)) {
        rc = sqlite3_bind_int64(m_statement, index, *b ? 1 : 0);
    } else if (const int64_t* i = std::get_if<int64_t>(&value)) {
        rc = sqlite3_bind_int64(m_statement, index, *i);
    } else if (const double* d = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(m_statement, index, *d);
    } else if (const std::string* s = std::get_if<std::string>(&value)) {
        rc = sqlite3_bind_text(m_statement, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else {
        rc = sqlite3_bind_null(m_statement, index);
    }
    if (rc != SQLITE_OK) {
        fail(rc);
        return false;
    }
    return true;
}

int SQLiteStatement::step() {
    const int rc = sqlite3_step(m_statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        fail(rc);
    }
    return rc;
}

void SQLiteStatement::fail(int rc) {
    m_error = sqlite3_errmsg(m_db);
    m_errorCode = rc & 0xff;
    if (m_damageListener && foundDamage()) {
        m_damageListener(m_error);
    }
}

bool SQLiteStatement::run() {
    const int rc = step();
    reset();
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

void SQLiteStatement::reset() {
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int64_t SQLiteStatement::columnInt64(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

std::string SQLiteStatement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_statement, column)))
                : std::string();
}

bool SQLiteStatement::columnIsNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

StoreValue SQLiteStatement::column(int column, NSAttributeType type) const {
    if (columnIsNull(column)) {
        return {};
    }
    switch (type) {
        case NSAttributeType::Boolean:
            return sqlite3_column_int64(m_statement, column) != 0;
        case NSAttributeType::Integer64:
            return static_cast<int64_t>(sqlite3_column_int64(m_statement, column));
        case NSAttributeType::Double:
        case NSAttributeType::Date:
            return sqlite3_column_double(m_statement, column);
        case NSAttributeType::String:
            return columnText(column);
    }
    return {};
}
