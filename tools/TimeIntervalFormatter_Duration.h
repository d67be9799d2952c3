#pragma once
// The app's duration text over a time-interval formatter: the calendar
// components between now and `seconds` from now, each of the formatter's
// significant units down to its least significant one written with the
// formatter's suffix format and unit words, largest first, separated by
// single spaces ("1 hr 2 mins 5 s"). Units of 0 are left out, except the
// seconds when nothing else was written ("0 s"). With a limit on the number
// of units the rest is dropped and the text, shortened, takes the
// approximate qualifier when the formatter uses one. Weeks count as a unit
// of their own when they are significant, so no whole week is lost (8 days
// read "1 wk 1 d").
//
// "" when no unit could be written, for an interval that is not finite, or
// one beyond the calendar's range. Any thread (the formatter is read only).

#include <string>

class TimeIntervalFormatter;

std::string stringForTimeIntervalDuration(const TimeIntervalFormatter& formatter, double seconds);
