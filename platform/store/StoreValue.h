#pragma once
// One attribute value of a stored object, and the store's error. Plain value types.

#include <cstdint>
#include <string>
#include <variant>

// monostate = no value (SQL NULL).
using StoreValue = std::variant<std::monostate, bool, int64_t, double, std::string>;

enum class StoreErrorCode {
    CannotOpen,       // the file can't be read or created
    Damaged,          // SQLite finds the file is no database or its pages are damaged: left untouched
    NewerThanModel,   // written by a later model version: left untouched
    UnknownSchema,    // its schema is not that of any version of the model: left untouched
    MigrationFailed,  // the older store could not be brought up to date: left untouched
    NoStore,          // the coordinator has no open store
    InvalidRequest,   // unknown entity or key, or a malformed predicate
    SaveFailed,       // the store refused the changes; nothing of them was written
    FetchFailed,
};

struct StoreError {
    StoreErrorCode code = StoreErrorCode::CannotOpen;
    std::string message;  // for logs: names the file, the entity or the key, never a value
};
