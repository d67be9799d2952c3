#pragma once
// What a location manager tells its delegate. Every call arrives on the main
// run loop, as a separate task, in the order the events happened.

#include <optional>
#include <vector>

#include "platform/location/CLAuthorizationStatus.h"
#include "platform/location/CLCircularRegion.h"
#include "platform/location/CLError.h"
#include "platform/location/CLHeading.h"
#include "platform/location/CLLocation.h"

class CLLocationManager;

class CLLocationManagerDelegate {
public:
    virtual ~CLLocationManagerDelegate() = default;

    virtual bool locationManagerShouldDisplayHeadingCalibration(CLLocationManager&) { return false; }
    virtual void locationManagerDidChangeAuthorizationStatus(CLLocationManager&, CLAuthorizationStatus) {}
    virtual void locationManagerDidEnterRegion(CLLocationManager&, const CLCircularRegion&) {}
    virtual void locationManagerDidExitRegion(CLLocationManager&, const CLCircularRegion&) {}
    virtual void locationManagerMonitoringDidFailForRegion(CLLocationManager&, const CLCircularRegion&,
                                                           const CLError&) {}
    virtual void locationManagerDidStartMonitoringForRegion(CLLocationManager&, const CLCircularRegion&) {}
    virtual void locationManagerDidDetermineState(CLLocationManager&, CLRegionState,
                                                  const CLCircularRegion&) {}
    // `locations` is never empty, oldest first.
    virtual void locationManagerDidUpdateLocations(CLLocationManager&, const std::vector<CLLocation>&) {}
    virtual void locationManagerDidFailWithError(CLLocationManager&, const CLError&) {}
    virtual void locationManagerDidUpdateHeading(CLLocationManager&, const CLHeading&) {}
    virtual void locationManagerDidPauseLocationUpdates(CLLocationManager&) {}
    virtual void locationManagerDidResumeLocationUpdates(CLLocationManager&) {}
    // No error when the deferral ended normally.
    virtual void locationManagerDidFinishDeferredUpdatesWithError(CLLocationManager&,
                                                                  const std::optional<CLError>&) {}
};
