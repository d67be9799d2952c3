#pragma once
// What a property list's bytes would make libplist build, found without
// recursion before libplist builds anything. libplist builds a binary list,
// and frees every list it built, one call per level of nesting; it copies a
// binary list's shared objects once for every reference to them. A list
// nested past kMaxNesting, or whose references loop or expand into more
// objects than its bytes spell out (a few hundred bytes can name billions),
// would end the process, so it is refused before libplist sees it.
// Pure functions, any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Why libplist must not be given `bytes` ("nested too deeply", ...), or
// nullopt. Bytes that are no property list at all are left to libplist.
std::optional<std::string> propertyListRefusal(std::string_view bytes);

// For tests and the fuzz targets: how deeply arrays and dictionaries nest
// in `bytes` ([] is one level), counted as libplist reads them (never less),
// up to just past kMaxNesting.
size_t propertyListNesting(std::string_view bytes);
