#pragma once
// The date wheels. `date` is seconds since 1970 and always within the
// minimum and maximum dates. Setting it in code keeps it as given (the
// wheels show the nearest minute interval); a date the user picks is whole
// minutes on the interval, clamped, and sends ValueChanged. The height is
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
    // The date as an ISO 8601 text in UTC.
    std::string debugText() const override;

    UIDatePickerMode datePickerMode() const { return m_mode; }
    void setDatePickerMode(UIDatePickerMode mode);

    double date() const { return m_date; }
    void setDate(double secondsSince1970) { setDate(secondsSince1970, false); }
    // Clamped into [minimumDate, maximumDate]; NaN and infinities are refused.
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

    // What the wheels show for the current date: its minute rounded to the
    // nearest interval (seconds dropped), kept within the limits.
    double displayedDate() const;
    // The date a user lands on when turning the wheels to `secondsSince1970`
    // (rounded and clamped as displayedDate does), without picking it.
    double pickableDate(double secondsSince1970) const;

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
