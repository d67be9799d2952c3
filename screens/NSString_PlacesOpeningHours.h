#pragma once
// The opening hours of one weekday as place details show them, from the
// "opening_hours" record of a place's details: its "periods", each with
// "open" and (except for a place open at all times) "close", each of those
// with "day" (0 Sunday to 6 Saturday, a number or numeric text) and "time"
// (four digits, hours then minutes). Periods are listed under the day they
// open, one line each, so a period past midnight reads "22:00 - 02:00" on
// the day it starts. A period that cannot be read is left out; a day without
// periods reads as closed. Main thread only (localised texts).

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

std::string openingHoursStringForDictionary(const nlohmann::json& record, int64_t dayOfTheWeek);

// A weekday read from a "day" value: a whole number or a text of one; none for anything else.
std::optional<int64_t> openingHoursDayValue(const nlohmann::json& value);
