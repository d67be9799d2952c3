#pragma once
// Reading the page's route and step records (LXDirectionsRoute,
// LXDirectionsStep) the way every screen shows them. The records come from
// outside: a key may be missing or hold anything, so each reader says what
// it gives then. Pure functions, any thread.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// A field as text: a text as it is, a number as "%@" prints it; nothing for
// a missing key, null, any other value, or a record that is not an object.
std::optional<std::string> directionsRecordText(const nlohmann::json& record, const char* key);
// Whether directionsRecordText gives a text.
bool directionsRecordHas(const nlohmann::json& record, const char* key);
// The whole number of a field: a number (beyond 64 bits it saturates; NaN is
// 0) or the leading number of a text ("3 stops" is 3); 0 for anything else.
int64_t directionsRecordInteger(const nlohmann::json& record, const char* key);
// The texts of an array field (other entries skipped); empty for anything else.
std::vector<std::string> directionsRecordTexts(const nlohmann::json& record, const char* key);
// The steps of a route; an empty array when it has none or they are not a list.
const nlohmann::json& directionsRouteSteps(const nlohmann::json& route);
