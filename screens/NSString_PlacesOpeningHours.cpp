/*
 * Turns one place's opening-hours record into the text shown for one weekday.
 * openingHoursStringForDictionary walks the record's "periods" and keeps those whose "open" day,
 * read through openingHoursDayValue, equals the asked day. It formats each kept period with
 * timeText as a time range, or as a localised "from" line when it has no close, and joins them
 * with newlines. A lone period without a close, or no kept period at all, gives a localised
 * all-day or closed text instead.
 */
#include "screens/NSString_PlacesOpeningHours.h"

#include <charconv>
#include <cmath>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringFormat.h"

namespace {

// "0930" reads "09:30"; a time of another length is shown as the page gave it.
std::string timeText(const std::string& time) {
    if (time.size() == 4) {
        return time.substr(0, 2) + ":" + time.substr(2);
    }
    return time;
}

// The "time" of an "open" or "close" record, when it is one.
std::optional<std::string> timeOf(const nlohmann::json& point) {
    // A record without a readable "time" gives none, which makes the caller drop the whole period
    // rather than show a blank time.
    if (!point.is_object() || !point.contains("time") || !point["time"].is_string()) {
        return std::nullopt;
    }
    return point["time"].get<std::string>();
}

}  // namespace

// Integers come back as they are, negative or above 6 included; no weekday range is checked here.
std::optional<int64_t> openingHoursDayValue(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 3.0 gives 3, while 3.5, NaN, infinity or anything of magnitude 1e9 or more gives none;
        // the bound keeps the cast inside int64_t.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e9) {
            return static_cast<int64_t>(d);
        }
        return std::nullopt;
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        int64_t day = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), day);
        // The parse must consume the whole text, so "3a" and " 3" give none, while "-1" reads as
        // -1.
        if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
            return day;
        }
    }
    return std::nullopt;
}

std::string openingHoursStringForDictionary(const nlohmann::json& record, int64_t dayOfTheWeek) {
    const nlohmann::json* periods = nullptr;
    if (record.is_object() && record.contains("periods") && record["periods"].is_array()) {
        periods = &record["periods"];
    }
    // A single period with no "close" means open at all times; it is checked before any day
    // matching, so every weekday gets the all-day text.
    if (periods && periods->size() == 1) {
        const nlohmann::json& only = (*periods)[0];
        if (only.is_object() && !only.contains("close")) {
            return NSLocalizedString("PLACE_DETAILS_OPENING_HOURS_ALL_DAY");
        }
    }
    std::string text;
    if (periods) {
        for (const nlohmann::json& period : *periods) {
            if (!period.is_object() || !period.contains("open") || !period["open"].is_object()) {
                continue;
            }
            const nlohmann::json& open = period["open"];
            // A day that cannot be read gives none, which never equals the asked day, so such a
            // period is skipped.
            if (!open.contains("day") || openingHoursDayValue(open["day"]) != dayOfTheWeek) {
                continue;
            }
            std::optional<std::string> opens = timeOf(open);
            if (!opens) {
                continue;
            }
            std::optional<std::string> closes =
                period.contains("close") ? timeOf(period["close"]) : std::nullopt;
            // A "close" present without a readable time drops the period; only an absent "close"
            // produces the open-ended "from" line.
            if (period.contains("close") && !closes) {
                continue;
            }
            if (!text.empty()) {
                text += "\n";
            }
            // Open "0930" and close "1730" give "09:30 - 17:30"; two matching periods give two
            // such lines.
            if (closes) {
                text += stringWithFormat("%@ - %@", timeText(*opens), timeText(*closes));
            } else {
                text += stringWithFormat(NSLocalizedString("PLACE_DETAILS_OPENING_HOURS_FROM_FORMAT"),
                                         timeText(*opens));
            }
        }
    }
    // No "periods" array, or no period left for this day, reads as closed.
    if (text.empty()) {
        return NSLocalizedString("PLACE_DETAILS_OPENING_HOURS_CLOSED");
    }
    return text;
}
