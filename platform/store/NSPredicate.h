#pragma once
// A fetch filter: comparisons of an attribute with a value, joined by AND or
// OR, e.g. predicateWithFormat("identifier == %@", {"12"}). Each %@ is a
// bound parameter: values are never pasted into the format or into SQL.
// Keys and operators (==, !=, <, <=, >, >=) come only from the format, which
// is the program's own text. Plain value type.

#include <optional>
#include <string>
#include <vector>

#include "platform/store/StoreValue.h"

class NSPredicate {
public:
    struct Comparison {
        std::string key;
        std::string op;  // "==", "!=", "<", "<=", ">", ">="
        StoreValue value;
    };

    // None when the format is malformed or the count of %@ and values differ.
    static std::optional<NSPredicate> predicateWithFormat(const std::string& format,
                                                          std::vector<StoreValue> arguments);

    const std::vector<Comparison>& comparisons() const { return m_comparisons; }
    // Joiners between consecutive comparisons: "AND" or "OR" (AND binds tighter).
    const std::vector<std::string>& joiners() const { return m_joiners; }

private:
    std::vector<Comparison> m_comparisons;
    std::vector<std::string> m_joiners;
};
