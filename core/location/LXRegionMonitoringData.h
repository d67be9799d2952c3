#pragma once
// The dwell state of one armed alarm fence: when the current stay inside its
// circle began and how many fixes in a row fell outside. Written only by the
// alarm test on its serial queue.

#include <cstdint>

#include "platform/location/CLCircularRegion.h"

struct LXRegionMonitoringData {
    double enteredTime = 0;  // seconds since 2001 of the stay's first fix; 0 = not inside
    int64_t numberOfConsecutiveFailLocations = 0;
    CLCircularRegion fireableRegion;
};
