#pragma once
// The date wheels. The date is what the wheels show: a date set in code or
// picked by the user lands on them with its seconds dropped and its minute
// rounded to the nearest interval of the picker's zone's clock, within the
// minimum and maximum dates (a date before the minimum shows the first
// interval at or after it; the limit itself when no interval lies between
// the limits). A date the user picks sends ValueChanged. The wheels' text,
// drawn and dumped alike, is in the picker's locale and zone. The height is
// fixed at 216 points; the width is the caller's. Main thread only.

#include <optional>

#include "platform/intl/NSLocale.h"
#include "platform/intl/NSTimeZone.h"
#include "platform/uikit/UIControl.h"

enum class UIDatePickerMode { Time, Date, DateAndTime, CountDownTimer };

class UIDatePicker : public UIControl {
public:
    static constexpr double kHeight = 216;
    static constexpr double kDefaultWidth = 320;
    // The longest count-down the wheels offer: 23 h 59 min.
    static constexpr double kMaximumCountDown = 23 * 3600 + 59 * 60;

    UIDatePicker();
    explicit UIDatePicker(const CGRect& frame);

    std::string className() const override { return "UIDatePicker"; }
    // What the wheels show (displayedText).
    std::string debugText() const override { return displayedText(); }

    UIDatePickerMode datePickerMode() const { return m_mode; }
    void setDatePickerMode(UIDatePickerMode mode);

    // The date on the wheels: whole minutes on the interval, within the limits.
    double date() const { return pickableDate(m_date); }
    void setDate(double secondsSince1970) { setDate(secondsSince1970, false); }
    // The wheels turn to the date as a user's would (pickableDate), without
    // sending ValueChanged; NaN and infinities are refused. The date asked
    // for is kept, so that limits, interval or zone set afterwards land it
    // as if they had been set first.
    void setDate(double secondsSince1970, bool animated);
    std::optional<double> minimumDate() const { return m_minimumDate; }
    // Also pulls the current date up to the new minimum.
    void setMinimumDate(std::optional<double> date);
    std::optional<double> maximumDate() const { return m_maximumDate; }
    // Also pulls the current date down to the new maximum.
    void setMaximumDate(std::optional<double> date);

    int minuteInterval() const { return m_minuteInterval; }
    // 1 to 30 and a divisor of 60; other values are refused (with a log line).
    void setMinuteInterval(int minutes);

    // Seconds, for the count-down mode: whole minutes on the interval, 0 to 23 h 59 min.
    double countDownDuration() const { return m_countDownDuration; }
    void setCountDownDuration(double seconds);

    // The locale and zone the wheels use: the ones set, else the device's.
    NSLocale locale() const;
    void setLocale(std::optional<NSLocale> locale);
    NSTimeZone timeZone() const;
    void setTimeZone(std::optional<NSTimeZone> timeZone);

    // The date the wheels land on for `secondsSince1970`: seconds dropped, the
    // minute rounded to the nearest interval, kept within the limits.
    double pickableDate(double secondsSince1970) const;
    // The wheels as one line in the picker's locale and zone. Date and time:
    // the day ("Today", else the weekday, day and month in the locale's
    // order), then hour and minute, with AM/PM where the locale keeps a
    // 12-hour clock ("Today 13:10", "Tue, Jun 2 9:40 AM"). Date: day, month
    // and year. Time: hour and minute. Count-down: the duration in seconds.
    std::string displayedText() const;

    // The user turns the wheels to a date: it is rounded and clamped, becomes
    // the date and, when that changed it, ValueChanged is sent.
    void simulatePick(double secondsSince1970);

    void setFrame(const CGRect& frame) override;
    void setBounds(const CGRect& bounds) override;
    CGSize sizeThatFits(const CGSize& size) const override;
    CGSize intrinsicContentSize() const override { return {kDefaultWidth, kHeight}; }

private:
    double clamped(double date) const;
    // Seconds east of GMT in the picker's zone at `date`.
    int offsetAt(double date) const;

    UIDatePickerMode m_mode = UIDatePickerMode::DateAndTime;
    double m_date = 0;
    std::optional<double> m_minimumDate;
    std::optional<double> m_maximumDate;
    int m_minuteInterval = 1;
    double m_countDownDuration = 0;
    std::optional<NSLocale> m_locale;
    std::optional<NSTimeZone> m_timeZone;
};
