#pragma once
// Dates to text and back with Unicode (ICU) date patterns ("yyyy-MM-dd
// HH:mm", the same letters as the platform's formatter), the locale's
// styles (short to full) or a skeleton localised for the locale ("jm").
// Texts in and out are UTF-8. Settings start from the device's locale and
// time zone.
//
// Threads: any, but one instance per thread: ICU's formatter keeps a working
// calendar and is not safe for concurrent use, even for formatting. Copies
// are independent.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

#include "platform/intl/NSDate.h"
#include "platform/intl/NSLocale.h"
#include "platform/intl/NSTimeZone.h"

U_NAMESPACE_BEGIN
class SimpleDateFormat;
U_NAMESPACE_END

enum class NSDateFormatterStyle { None = 0, Short = 1, Medium = 2, Long = 3, Full = 4 };

class NSDateFormatter {
public:
    // No format yet: stringFromDate gives "" until a format or a style is set.
    NSDateFormatter();
    ~NSDateFormatter();
    NSDateFormatter(const NSDateFormatter& other);
    NSDateFormatter& operator=(const NSDateFormatter& other);

    // A fixed pattern; it stays as given when the locale changes. For texts
    // exchanged with machines, pair it with the locale "en_US_POSIX".
    void setDateFormat(std::string_view pattern);
    // The pattern in use, whichever way it was set.
    const std::string& dateFormat() const { return m_pattern; }

    // Setting a style replaces a fixed pattern; the styles follow later locale changes.
    void setDateStyle(NSDateFormatterStyle style);
    void setTimeStyle(NSDateFormatterStyle style);
    NSDateFormatterStyle dateStyle() const { return m_dateStyle; }
    NSDateFormatterStyle timeStyle() const { return m_timeStyle; }

    // The locale's best pattern for a skeleton ("jm": hour and minute, with a
    // day period where the locale uses a 12-hour clock), set as a fixed pattern.
    void setLocalizedDateFormatFromTemplate(std::string_view dateTemplate);
    // nullopt (and a log line) when ICU has no pattern generator for the locale.
    static std::optional<std::string> dateFormatFromTemplate(std::string_view dateTemplate,
                                                             const NSLocale& locale);

    void setLocale(NSLocale locale);
    const NSLocale& locale() const { return m_locale; }
    void setTimeZone(NSTimeZone timeZone);
    const NSTimeZone& timeZone() const { return m_timeZone; }

    // "" (and a log line) for a date that is not finite or a pattern ICU refuses.
    std::string stringFromDate(NSDate date) const;
    // The date in the device's locale and time zone with these styles. Each
    // thread keeps the formatter it last made for a locale, zone and styles,
    // so a list of dates costs one formatter, not one per date.
    static std::string localizedStringFromDate(NSDate date, NSDateFormatterStyle dateStyle,
                                               NSDateFormatterStyle timeStyle);
    // nullopt unless the whole text matches the format (strictly: no field
    // rolls over). Fields the format lacks take the values of
    // 1970-01-01T00:00 in the formatter's zone.
    std::optional<NSDate> dateFromString(std::string_view text) const;

    // Formatters never write relative day names themselves: ICU would take
    // "today" from the wall clock, not from the run loop. A caller that knows
    // a date is today (NSCalendar::isDateInToday) shows this word instead:
    // "Today", "Heute", capitalised as it stands first; "" (and a log line)
    // when ICU has no word for the locale.
    static std::string todayName(const NSLocale& locale);

private:
    void rebuild();

    NSLocale m_locale;
    NSTimeZone m_timeZone;
    NSDateFormatterStyle m_dateStyle = NSDateFormatterStyle::None;
    NSDateFormatterStyle m_timeStyle = NSDateFormatterStyle::None;
    bool m_usesStyles = false;
    std::string m_pattern;
    // Null while there is nothing to format with.
    std::unique_ptr<icu::SimpleDateFormat> m_format;
};
