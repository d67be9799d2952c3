#pragma once
// Brings a store file up to the model's version, or finds that it can't.
//
// A file is stamped with the version of the model that wrote it (SQLite's
// user_version; 0 for a file no model has written to, which then holds no
// tables at all). Each version of a model only adds entities, attributes,
// to-one relationships and indexes (sinceVersion in their descriptions), so
// a file of version v must hold exactly the tables and columns the model had
// at v, and is brought up to date by adding what came later, in one
// transaction. Anything else is a file we did not write: a table of ours
// without its key or a column, a column of another type, a view or a
// rowid-less table under an entity's name, an index of another shape under
// one of ours, a rule in a table's definition ours never hold (CHECK,
// DEFAULT, UNIQUE...), and any table, index, view or trigger the model
// doesn't make (a trigger would act on every write of ours). Such a file is
// reported as UnknownSchema and nothing is done to it. Main thread only,
// like the coordinator.

#include <string>
#include <variant>
#include <vector>

#include "platform/store/NSManagedObjectModel.h"
#include "platform/store/StoreValue.h"

struct sqlite3;

class StoreMigration {
public:
    // One step: a statement and, for a new column, the value every existing
    // row gets (bound, never pasted into the DDL).
    struct Step {
        std::string sql;
        std::string fillSQL;
        StoreValue fill;
    };

    // The steps from the file's schema to the model's (none when it is
    // current), or why it can't be done: UnknownSchema for a foreign file,
    // Damaged when SQLite finds the file damaged, CannotOpen when the schema
    // can't be read otherwise. The error names tables and
    // columns, never a value.
    static std::variant<std::vector<Step>, StoreError> plan(sqlite3* db, const NSManagedObjectModel& model,
                                                            int storedVersion);

    // Every step and the new version in one transaction: the file is either
    // brought fully up to date or left as it was.
    static bool run(sqlite3* db, const std::vector<Step>& steps, int version, std::string* why);
};
