#pragma once
// The platform's location errors ("kCLErrorDomain").

#include <string>

enum class CLErrorCode {
    LocationUnknown = 0,
    Denied = 1,
    Network = 2,
    HeadingFailure = 3,
    RegionMonitoringDenied = 4,
    RegionMonitoringFailure = 5,
    RegionMonitoringSetupDelayed = 6,
    DeferredFailed = 11,
    DeferredNotUpdatingLocation = 12,
    DeferredAccuracyTooLow = 13,
    DeferredDistanceFiltered = 14,
    DeferredCanceled = 15,
};

struct CLError {
    CLErrorCode code = CLErrorCode::LocationUnknown;
    std::string localizedDescription;
};
