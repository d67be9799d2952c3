#include "platform/store/StoreMigration.h"

#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include <sqlite3.h>
#include <strings.h>

#include "platform/store/SQLiteStatement.h"
#include "platform/store/StoreEntityTable.h"
#include "platform/store/StoreValueOps.h"

namespace {

bool sameName(const std::string& a, const std::string& b) {
    // SQLite's identifiers ignore ASCII case.
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

StoreError foreign(const std::string& why) {
    return {StoreErrorCode::UnknownSchema, "not a store of this model: " + why};
}

StoreError unreadable(const SQLiteStatement& statement) {
    return {statement.foundDamage() ? StoreErrorCode::Damaged : StoreErrorCode::CannotOpen,
            statement.error()};
}

struct CaselessLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};
using NameSet = std::set<std::string, CaselessLess>;

// The first thing in a table's definition that ours never hold, or nothing.
// Ours are CREATE TABLE, the table's and columns' names (quoted or not),
// their types and PRIMARY KEY, in parentheses and separated by commas; a
// column SQLite adds on migration is written the same way. Anything else (a
// CHECK, DEFAULT, COLLATE, REFERENCES, UNIQUE, AUTOINCREMENT, GENERATED
// clause, a literal...) is a rule the model doesn't make.
std::optional<std::string> ruleInDefinition(std::string_view sql, const NameSet& names) {
    static const NameSet kWords = {"CREATE", "TABLE", "PRIMARY", "KEY", "INTEGER", "REAL", "TEXT"};
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')' || c == ',') {
            ++i;
        } else if (c == '"' || c == '`' || c == '[') {
            // A quoted name; a doubled quote stands for itself.
            const char close = c == '[' ? ']' : c;
            std::string name;
            for (++i; i < sql.size(); ++i) {
                if (sql[i] == close) {
                    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                        name += close;
                        ++i;
                        continue;
                    }
                    break;
                }
                name += sql[i];
            }
            ++i;
            if (!names.count(name)) {
                return "the name " + name;
            }
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t end = i;
            while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) ||
                                        sql[end] == '_' || sql[end] == '$')) {
                ++end;
            }
            std::string word(sql.substr(i, end - i));
            if (!kWords.count(word) && !names.count(word)) {
                return word;
            }
            i = end;
        } else {
            return c == '\'' ? std::string("a literal") : std::string("'") + c + "'";
        }
    }
    return std::nullopt;
}

// Reads the schema through the pragmas' table-valued forms, so every name is bound.
class SchemaReader {
public:
    explicit SchemaReader(sqlite3* db)
        : m_table(db,
                  "SELECT type, wr FROM pragma_table_list WHERE schema = 'main' AND name = ? COLLATE NOCASE"),
          m_columns(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"),
          m_object(db, "SELECT type, tbl_name FROM sqlite_master WHERE name = ? COLLATE NOCASE"),
          m_indexFlags(db,
                       "SELECT \"unique\", partial FROM pragma_index_list(?) WHERE name = ? COLLATE NOCASE"),
          m_indexColumns(db, "SELECT name FROM pragma_index_info(?)"),
          m_anyTable(db, "SELECT 1 FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' LIMIT 1"),
          m_objects(db, "SELECT type, name, ifnull(sql, '') FROM sqlite_master") {}

    std::optional<StoreError> invalid() const {
        for (const SQLiteStatement* s :
             {&m_table, &m_columns, &m_object, &m_indexFlags, &m_indexColumns, &m_anyTable, &m_objects}) {
            if (!s->isValid()) {
                return unreadable(*s);
            }
        }
        return std::nullopt;
    }

    struct Table {
        std::string type;  // "table", "view", "virtual", "shadow"
        bool withoutRowid = false;
    };
    struct Column {
        std::string type;
        bool notNull = false;
        int64_t primaryKey = 0;
    };

    // Runs `s` bound to `names`, calling `row` for each row; false on an error.
    template <typename Row>
    bool each(SQLiteStatement& s, std::initializer_list<std::string> names, Row row, StoreError* error) {
        int index = 1;
        for (const auto& name : names) {
            s.bind(index++, name);
        }
        int rc = SQLITE_ROW;
        while ((rc = s.step()) == SQLITE_ROW) {
            row(s);
        }
        if (rc != SQLITE_DONE) {
            *error = unreadable(s);
        }
        s.reset();
        return rc == SQLITE_DONE;
    }

    bool table(const std::string& name, std::optional<Table>* found, StoreError* error) {
        return each(
            m_table, {name},
            [&](SQLiteStatement& s) {
                *found = Table{s.columnText(0), s.columnInt64(1) != 0};
            },
            error);
    }
    bool columns(const std::string& table, std::map<std::string, Column>* found, StoreError* error) {
        return each(
            m_columns, {table},
            [&](SQLiteStatement& s) {
                (*found)[s.columnText(0)] = {s.columnText(1), s.columnInt64(2) != 0, s.columnInt64(3)};
            },
            error);
    }
    // The type of the schema object of that name ("index", "table"…) and its table; empty when none.
    bool object(const std::string& name, std::string* type, std::string* table, StoreError* error) {
        return each(
            m_object, {name},
            [&](SQLiteStatement& s) {
                *type = s.columnText(0);
                *table = s.columnText(1);
            },
            error);
    }
    // The index is on exactly `column` of `table`, neither unique nor partial.
    bool indexIs(const std::string& index, const std::string& table, const std::string& column, bool* matches,
                 StoreError* error) {
        bool plain = false;
        std::vector<std::string> columns;
        const bool ok =
            each(
                m_indexFlags, {table, index},
                [&](SQLiteStatement& s) { plain = s.columnInt64(0) == 0 && s.columnInt64(1) == 0; }, error) &&
            each(
                m_indexColumns, {index}, [&](SQLiteStatement& s) { columns.push_back(s.columnText(0)); },
                error);
        *matches = plain && columns.size() == 1 && sameName(columns[0], column);
        return ok;
    }
    bool hasTables(bool* any, StoreError* error) {
        return each(
            m_anyTable, {}, [&](SQLiteStatement&) { *any = true; }, error);
    }
    struct Object {
        std::string type;  // "table", "index", "view", "trigger"
        std::string name;
        std::string sql;  // empty for what SQLite makes itself
    };
    // Every object of the schema.
    bool objects(std::vector<Object>* found, StoreError* error) {
        return each(
            m_objects, {},
            [&](SQLiteStatement& s) {
                found->push_back({s.columnText(0), s.columnText(1), s.columnText(2)});
            },
            error);
    }

private:
    SQLiteStatement m_table;
    SQLiteStatement m_columns;
    SQLiteStatement m_object;
    SQLiteStatement m_indexFlags;
    SQLiteStatement m_indexColumns;
    SQLiteStatement m_anyTable;
    SQLiteStatement m_objects;
};

// The columns an entity's table has at `version`: the key, then its
// attributes and to-one relationships of that version, with their types.
std::map<std::string, std::string> columnsAt(const NSEntityDescription& entity, int version) {
    std::map<std::string, std::string> columns;
    columns[StoreEntityTable::kKeyColumn] = "INTEGER";
    for (const auto& attribute : entity.attributes) {
        if (attribute.sinceVersion <= version) {
            columns[attribute.name] = StoreEntityTable::columnType(attribute.type);
        }
    }
    for (const auto& relationship : entity.relationships) {
        if (!relationship.toMany && relationship.sinceVersion <= version) {
            columns[relationship.name] = "INTEGER";
        }
    }
    return columns;
}

// Why the table is not the entity's at `version`, or nothing when it is.
std::optional<std::string> mismatch(const std::string& name, const SchemaReader::Table& table,
                                    const std::map<std::string, SchemaReader::Column>& found,
                                    const std::map<std::string, std::string>& expected) {
    if (table.type != "table" || table.withoutRowid) {
        return name + " is a " + (table.withoutRowid ? "table without row keys" : table.type) +
               ", not a table";
    }
    for (const auto& [column, type] : expected) {
        if (!found.count(column)) {
            return name + " has no column " + column;
        }
    }
    for (const auto& [column, shape] : found) {
        auto known = expected.find(column);
        if (known == expected.end()) {
            return name + " has a column " + column + " this model never had";
        }
        const bool key = column == StoreEntityTable::kKeyColumn;
        if (!sameName(shape.type, known->second) || shape.notNull || (shape.primaryKey != 0) != key) {
            return name + "." + column + " is not " +
                   (key ? "the row key" : "a plain " + known->second + " column");
        }
    }
    return std::nullopt;
}

// Why an object of the schema is not one the model makes, or nothing. The
// model's own tables and indexes are checked by name beforehand; here every
// other object counts, and a table of ours must hold no rule of its own.
std::optional<std::string> notTheModels(const SchemaReader::Object& object,
                                        const NSManagedObjectModel& model) {
    if (object.type == "view" || object.type == "trigger") {
        return "it holds a " + object.type + " " + object.name + " this model never made";
    }
    // SQLite's own: its sequence and statistics tables change no data, but
    // an automatic index stands for a UNIQUE or PRIMARY KEY rule on a table.
    if (object.name.size() > 7 && strncasecmp(object.name.c_str(), "sqlite_", 7) == 0) {
        if (object.type == "index") {
            return "a table holds a rule this model never made (" + object.name + ")";
        }
        return std::nullopt;
    }
    for (const auto& entity : model.entities()) {
        const StoreEntityTable table(entity);
        if (object.type == "table" && sameName(object.name, entity.name)) {
            NameSet names = {entity.name, StoreEntityTable::kKeyColumn};
            for (const auto& attribute : entity.attributes) {
                names.insert(attribute.name);
            }
            for (const auto* relationship : table.toOneRelationships()) {
                names.insert(relationship->name);
            }
            if (auto rule = ruleInDefinition(object.sql, names)) {
                return "the table " + object.name + " holds " + *rule + ", which this model never wrote";
            }
            return std::nullopt;
        }
        for (const auto& index : table.indexes()) {
            // A table under an index's name makes creating the index fail, which leaves the file as it was.
            if (sameName(object.name, index.name) && (object.type == "index" || object.type == "table")) {
                return std::nullopt;
            }
        }
    }
    return "it holds a " + object.type + " " + object.name + " this model never made";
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

}  // namespace

std::variant<std::vector<StoreMigration::Step>, StoreError> StoreMigration::plan(
    sqlite3* db, const NSManagedObjectModel& model, int storedVersion) {
    SchemaReader reader(db);
    if (auto error = reader.invalid()) {
        return *error;
    }
    StoreError error;
    // A file no model has written to is ours only while it is empty.
    if (storedVersion == 0) {
        bool any = false;
        if (!reader.hasTables(&any, &error)) {
            return error;
        }
        if (any) {
            return foreign("it holds tables but no model version");
        }
    }
    std::vector<Step> steps;
    std::vector<Step> indexSteps;
    for (const auto& entity : model.entities()) {
        const StoreEntityTable table(entity);
        std::optional<SchemaReader::Table> found;
        if (!reader.table(entity.name, &found, &error)) {
            return error;
        }
        const bool existed = storedVersion >= entity.sinceVersion;
        if (!found) {
            if (existed) {
                return foreign("the table " + entity.name + " is missing");
            }
            steps.push_back({table.createTableSQL(), {}, {}});
        } else {
            if (!existed) {
                return foreign(entity.name + " came after version " + std::to_string(storedVersion));
            }
            std::map<std::string, SchemaReader::Column> columns;
            if (!reader.columns(entity.name, &columns, &error)) {
                return error;
            }
            if (auto why = mismatch(entity.name, *found, columns, columnsAt(entity, storedVersion))) {
                return foreign(*why);
            }
            for (const auto& attribute : entity.attributes) {
                if (columns.count(attribute.name)) {
                    continue;
                }
                Step step{"ALTER TABLE " + table.table() + " ADD COLUMN " +
                              StoreEntityTable::quote(attribute.name) + " " +
                              StoreEntityTable::columnType(attribute.type),
                          {},
                          {}};
                if (!std::holds_alternative<std::monostate>(attribute.defaultValue)) {
                    step.fillSQL = "UPDATE " + table.table() + " SET " +
                                   StoreEntityTable::quote(attribute.name) + " = ?";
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
        }
        // An index changes no data: a missing one is made whatever the version.
        for (const auto& index : table.indexes()) {
            std::string type;
            std::string on;
            if (!reader.object(index.name, &type, &on, &error)) {
                return error;
            }
            if (type != "index") {
                // Nothing by that name, or something that is not an index:
                // making the index fails then, and the file stays as it was.
                indexSteps.push_back({table.createIndexSQL(index), {}, {}});
                continue;
            }
            bool matches = false;
            if (!reader.indexIs(index.name, entity.name, index.column, &matches, &error)) {
                return error;
            }
            if (!sameName(on, entity.name) || !matches) {
                return foreign("the index " + index.name + " is not on " + entity.name + "." + index.column);
            }
        }
    }
    std::vector<SchemaReader::Object> objects;
    if (!reader.objects(&objects, &error)) {
        return error;
    }
    for (const auto& object : objects) {
        if (auto why = notTheModels(object, model)) {
            return foreign(*why);
        }
    }
    steps.insert(steps.end(), indexSteps.begin(), indexSteps.end());
    return steps;
}

bool StoreMigration::run(sqlite3* db, const std::vector<Step>& steps, int version, std::string* why) {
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
