#include "platform/uikit/UIDatePicker.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/RunLoop.h"
#include "platform/intl/NSCalendar.h"
#include "platform/intl/NSDateFormatter.h"
#include "platform/log/Log.h"

UIDatePicker::UIDatePicker() : UIDatePicker(CGRect{{0, 0}, {kDefaultWidth, kHeight}}) {}

UIDatePicker::UIDatePicker(const CGRect& frame)
    : UIControl(CGRect{frame.origin, {frame.size.width, kHeight}}), m_date(RunLoop::main().now()) {}

std::string UIDatePicker::displayedText() const {
    if (m_mode == UIDatePickerMode::CountDownTimer) {
        return std::to_string(static_cast<long long>(m_countDownDuration)) + "s";
    }
    const NSDate shown = NSDate::dateWithTimeIntervalSince1970(date());
    NSDateFormatter formatter;
    formatter.setLocale(locale());
    formatter.setTimeZone(timeZone());
    auto text = [&](const char* skeleton) {
        formatter.setLocalizedDateFormatFromTemplate(skeleton);
        return formatter.stringFromDate(shown);
    };
    switch (m_mode) {
        case UIDatePickerMode::Date:
            return text("yMMMMd");
        case UIDatePickerMode::Time:
            return text("jm");
        default: {
            // The day wheel names today by the run loop's clock, as the device names it by its own.
            const bool today = NSCalendar(timeZone(), locale()).isDateInToday(shown);
            std::string day = today ? NSDateFormatter::todayName(locale()) : "";
            if (day.empty()) {
                day = text("MMMEd");
            }
            return day + " " + text("jm");
        }
    }
}

void UIDatePicker::setDatePickerMode(UIDatePickerMode mode) {
    m_mode = mode;
    setNeedsDisplay();
}

double UIDatePicker::clamped(double date) const {
    if (m_minimumDate && date < *m_minimumDate) {
        date = *m_minimumDate;
    }
    if (m_maximumDate && date > *m_maximumDate) {
        date = *m_maximumDate;
    }
    return date;
}

void UIDatePicker::setDate(double secondsSince1970, bool animated) {
    if (!std::isfinite(secondsSince1970)) {
        LXLog("date picker: refusing a date that is not finite");
        return;
    }
    const double asked = clamped(secondsSince1970);
    if (asked == m_date) {
        return;
    }
    m_date = asked;
    if (animated) {
        UIView::animateWithDuration(0.3, [] {});
    }
    setNeedsDisplay();
}

void UIDatePicker::setMinimumDate(std::optional<double> date) {
    if (date && !std::isfinite(*date)) {
        date.reset();
    }
    m_minimumDate = date;
    // A maximum below the new minimum would leave no date at all: the minimum wins.
    if (m_minimumDate && m_maximumDate && *m_maximumDate < *m_minimumDate) {
        m_maximumDate = m_minimumDate;
    }
    m_date = clamped(m_date);
    setNeedsDisplay();
}

void UIDatePicker::setMaximumDate(std::optional<double> date) {
    if (date && !std::isfinite(*date)) {
        date.reset();
    }
    m_maximumDate = date;
    if (m_minimumDate && m_maximumDate && *m_minimumDate > *m_maximumDate) {
        m_minimumDate = m_maximumDate;
    }
    m_date = clamped(m_date);
    setNeedsDisplay();
}

void UIDatePicker::setMinuteInterval(int minutes) {
    if (minutes < 1 || minutes > 30 || 60 % minutes != 0) {
        LXLog("date picker: minute interval {} is not a divisor of 60 from 1 to 30; keeping {}", minutes,
              m_minuteInterval);
        return;
    }
    m_minuteInterval = minutes;
    setCountDownDuration(m_countDownDuration);
    setNeedsDisplay();
}

void UIDatePicker::setCountDownDuration(double seconds) {
    if (!std::isfinite(seconds)) {
        return;
    }
    double step = m_minuteInterval * 60.0;
    m_countDownDuration = std::clamp(std::floor(seconds / step) * step, 0.0, kMaximumCountDown);
    setNeedsDisplay();
}

NSLocale UIDatePicker::locale() const {
    return m_locale ? *m_locale : NSLocale::currentLocale();
}

void UIDatePicker::setLocale(std::optional<NSLocale> locale) {
    m_locale = std::move(locale);
    setNeedsDisplay();
}

NSTimeZone UIDatePicker::timeZone() const {
    return m_timeZone ? *m_timeZone : NSTimeZone::localTimeZone();
}

void UIDatePicker::setTimeZone(std::optional<NSTimeZone> timeZone) {
    m_timeZone = std::move(timeZone);
    setNeedsDisplay();
}

int UIDatePicker::offsetAt(double date) const {
    return timeZone().secondsFromGMTForDate(NSDate::dateWithTimeIntervalSince1970(date));
}

double UIDatePicker::pickableDate(double secondsSince1970) const {
    // The wheels work in the zone's wall-clock minutes: a zone at +05:45
    // still lands on :00, :10... of its own clock.
    const double step = m_minuteInterval * 60.0;
    const double offset = offsetAt(secondsSince1970);
    double localMinute = std::floor((secondsSince1970 + offset) / 60.0) * 60.0;
    double local = std::floor(localMinute / step + 0.5) * step;
    double picked = local - offset;

    // Out of range, the wheels roll back to the nearest interval still
    // inside; when no interval lies between the limits, to the limit itself.
    if (m_minimumDate && picked < *m_minimumDate) {
        double minOffset = offsetAt(*m_minimumDate);
        double first = std::ceil((*m_minimumDate + minOffset) / step) * step - minOffset;
        picked = m_maximumDate && first > *m_maximumDate ? *m_minimumDate : first;
    } else if (m_maximumDate && picked > *m_maximumDate) {
        double maxOffset = offsetAt(*m_maximumDate);
        double last = std::floor((*m_maximumDate + maxOffset) / step) * step - maxOffset;
        picked = m_minimumDate && last < *m_minimumDate ? *m_maximumDate : last;
    }
    return clamped(picked);
}

void UIDatePicker::simulatePick(double secondsSince1970) {
    if (!isEnabled() || !std::isfinite(secondsSince1970)) {
        return;
    }
    const double picked = pickableDate(secondsSince1970);
    if (picked == date()) {
        return;
    }
    auto keepAlive = weak_from_this().lock();
    m_date = picked;
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UIDatePicker::setFrame(const CGRect& frame) {
    CGRect f = CGRectStandardize(frame);
    UIControl::setFrame({f.origin, {f.size.width, kHeight}});
}

void UIDatePicker::setBounds(const CGRect& bounds) {
    UIControl::setBounds({bounds.origin, {bounds.size.width, kHeight}});
}

CGSize UIDatePicker::sizeThatFits(const CGSize& /*size*/) const {
    return {kDefaultWidth, kHeight};
}
