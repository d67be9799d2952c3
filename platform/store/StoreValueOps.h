#pragma once
// Conversions and the ordering of stored values, shared by the context (in
// memory) and the SQL it writes, so that both filter and sort alike. Pure
// functions; any thread.

#include <optional>
#include <string_view>

#include "platform/store/NSEntityDescription.h"
#include "platform/store/StoreValue.h"

namespace store_value {

// The value as an attribute of `type` holds it: numbers and Booleans convert
// among themselves, an integer becomes its decimal text for a string
// attribute, NaN becomes no value (SQLite keeps NaN as NULL, so memory does
// too). None when the kinds don't mix (a text for a number).
std::optional<StoreValue> coerce(const StoreValue& value, NSAttributeType type);

// The order of compare: and of the store's SQL: no value first, then numbers
// by value, then texts by UTF-16 code units. <0, 0 or >0.
int compare(const StoreValue& a, const StoreValue& b);

// UTF-8 texts compared by their UTF-16 code units (which differs from byte
// order once a character above U+FFFF meets one in U+E000..U+FFFF).
int compareUTF16(std::string_view a, std::string_view b);

// The value as a number reads it: a number or a Boolean (1 or 0); anything else is 0.
double number(const StoreValue& value);

// The kind's name for error texts ("string", "double", ...).
const char* kindName(const StoreValue& value);

}  // namespace store_value
