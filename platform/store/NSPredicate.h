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

class NSManagedObject;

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

    // The filter applied in memory, with the same meaning as the store's SQL:
    // == and != treat no value as a value; the orderings are false against it.
    // An unknown key or a value that can't become the attribute's kind fails.
    bool evaluateWithObject(const NSManagedObject& object) const;
    // One comparison on a value already of the attribute's kind.
    static bool evaluate(const StoreValue& attributeValue, const std::string& op, const StoreValue& value);

private:
    std::vector<Comparison> m_comparisons;
    std::vector<std::string> m_joiners;
};
