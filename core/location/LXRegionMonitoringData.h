#pragma once
// The dwell state of one armed alarm fence: when the current stay inside its
// circle began, how many fixes in a row fell outside, and whether this stay
// has already been handed to the alarm manager. Written only by the alarm
// test on its serial queue, under the location service's region lock.

#include <cstdint>
#include <string>

#include "platform/location/CLCircularRegion.h"

struct LXRegionMonitoringData {
    double enteredTime = 0;  // seconds since 2001 of the stay's first fix; 0 = not inside
    int64_t numberOfConsecutiveFailLocations = 0;
    CLCircularRegion fireableRegion;
    // Set by the hand-over, cleared when the stay ends: one hand-over per stay.
    bool handedOver = false;
    // What the test logs for each fix inside, written once when the fence is
    // armed: with every fix inside it, each fence writes this line.
    std::string insideLine;
};
