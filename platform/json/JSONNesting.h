#pragma once
// How deep the values the app takes from outside may nest, and the JSON
// reader that holds to it. Outside values are servers' replies, stored and
// settings files, watch messages, property lists and scenarios.
//
// Every walk of such a value recurses once per level: our own checks,
// nlohmann's copy, comparison and dump, libplist's builders and its free.
// At kMaxNesting the deepest of them takes well under a megabyte of stack,
// even under AddressSanitizer, against the 8 MiB every thread here has.
// Readers refuse anything deeper, so what walks a value they gave needs no
// bound of its own. Pure functions, any thread.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

// Arrays and objects (dictionaries) inside one another: [] is one level,
// [[]] two, a lone number none.
inline constexpr size_t kMaxNesting = 512;

// `text` as nlohmann's parse reads it (strict, no comments), or discarded
// when it is not JSON or nests deeper than kMaxNesting; the parse stops at
// the first level too deep. Never throws.
nlohmann::json parseBoundedJSON(std::string_view text);

// Whether `value` nests deeper than `limit` levels. Walks without recursion,
// so any value may be asked about.
bool nestsDeeperThan(const nlohmann::json& value, size_t limit);
