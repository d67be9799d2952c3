#pragma once
// The platform's location manager, simulated: what the app asks for is
// recorded here and answered by the LocationSimulator, which tests and the
// host drive. Create, use and destroy on the main thread; callbacks arrive on
// the main run loop, never for a manager destroyed before they are due. The
// requests, start and stop calls may also come from another thread: they are
// carried over to the main thread and done before they return.
// Authorisation, the set of monitored regions and significant-change
// monitoring belong to the app, not to one manager: every manager sees the
// same ones, and they outlive a relaunch.
//
// As on the device, fixes and region events reach the app only while it is
// authorised (always or when in use); starting updates while denied or
// restricted fails with CLErrorCode::Denied. Heading readings need no permission.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/location/CLAuthorizationStatus.h"
#include "platform/location/CLCircularRegion.h"
#include "platform/location/CLHeading.h"
#include "platform/location/CLLocation.h"

class CLLocationManagerDelegate;

// The platform's desired-accuracy values, in metres.
inline constexpr double kCLLocationAccuracyBestForNavigation = -2;
inline constexpr double kCLLocationAccuracyBest = -1;
inline constexpr double kCLLocationAccuracyNearestTenMeters = 10;
inline constexpr double kCLLocationAccuracyHundredMeters = 100;
inline constexpr double kCLLocationAccuracyKilometer = 1000;
inline constexpr double kCLLocationAccuracyThreeKilometers = 3000;

// Where the top of the device points, for heading readings.
enum class CLDeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

class CLLocationManager {
public:
    CLLocationManager();
    ~CLLocationManager();
    CLLocationManager(const CLLocationManager&) = delete;
    CLLocationManager& operator=(const CLLocationManager&) = delete;

    static CLAuthorizationStatus authorizationStatus();
    static bool deferredLocationUpdatesAvailable();
    static bool significantLocationChangeMonitoringAvailable();

    // Not owned; the owner clears it before it goes away.
    void setDelegate(CLLocationManagerDelegate* delegate) { m_delegate = delegate; }
    CLLocationManagerDelegate* delegate() const { return m_delegate; }

    // Ask the user once; the answer comes back through the delegate. Asking
    // again once the status is determined does nothing.
    void requestAlwaysAuthorization();
    void requestWhenInUseAuthorization();

    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return m_updatingLocation; }
    void startUpdatingHeading();
    void stopUpdatingHeading();
    bool isUpdatingHeading() const { return m_updatingHeading; }

    void setDesiredAccuracy(double accuracy) { m_desiredAccuracy = accuracy; }
    double desiredAccuracy() const { return m_desiredAccuracy; }
    void setHeadingFilter(double degrees) { m_headingFilter = degrees; }
    double headingFilter() const { return m_headingFilter; }
    void setHeadingOrientation(CLDeviceOrientation orientation) { m_headingOrientation = orientation; }
    CLDeviceOrientation headingOrientation() const { return m_headingOrientation; }
    void setPausesLocationUpdatesAutomatically(bool pauses) { m_pausesAutomatically = pauses; }
    bool pausesLocationUpdatesAutomatically() const { return m_pausesAutomatically; }

    // The setter exists from system version 9 on; callers ask first, as they
    // would ask the platform whether it responds to the message.
    bool respondsToSetAllowsBackgroundLocationUpdates() const;
    void setAllowsBackgroundLocationUpdates(bool allows) { m_allowsBackground = allows; }
    bool allowsBackgroundLocationUpdates() const { return m_allowsBackground; }

    // In the background, hold fixes back until `distance` metres have been
    // travelled or `timeout` seconds have passed, then deliver them in one
    // batch followed by locationManagerDidFinishDeferredUpdatesWithError.
    // Both count from this call; a limit that is not positive and finite
    // never ends the deferral. It fails at once (through the delegate) when
    // deferral is unavailable, updates are not running or the desired
    // accuracy is coarser than kCLLocationAccuracyBest.
    void allowDeferredLocationUpdatesUntilTraveled(double distance, double timeout);
    void disallowDeferredLocationUpdates();

    void startMonitoringSignificantLocationChanges();
    void stopMonitoringSignificantLocationChanges();
    bool isMonitoringSignificantLocationChanges() const;

    // The largest radius a monitored region may have, in metres; negative when
    // the platform cannot monitor regions.
    double maximumRegionMonitoringDistance() const;
    // Every region the app monitors, also those registered in earlier runs.
    std::vector<CLCircularRegion> monitoredRegions() const;
    // At most 20 regions: one more fails through the delegate. Registering an
    // identifier again replaces the region.
    void startMonitoringForRegion(const CLCircularRegion& region);
    void stopMonitoringForRegion(const CLCircularRegion& region);
    // Answered through locationManagerDidDetermineState from the current position.
    void requestStateForRegion(const CLCircularRegion& region);

    // The latest fix and heading the platform knows; none before the first,
    // and no fix while the app is not authorised.
    std::optional<CLLocation> location() const;
    std::optional<CLHeading> heading() const;

private:
    friend class LocationSimulator;

    CLLocationManagerDelegate* m_delegate = nullptr;
    bool m_updatingLocation = false;
    bool m_updatingHeading = false;
    double m_desiredAccuracy = kCLLocationAccuracyBest;
    double m_headingFilter = 1;
    CLDeviceOrientation m_headingOrientation = CLDeviceOrientation::Portrait;
    bool m_pausesAutomatically = true;
    bool m_allowsBackground = false;
    // Set when the manager is made; callbacks find their manager by it, so a
    // new manager at a freed address never gets an old one's callbacks.
    uint64_t m_serial = 0;
    bool m_paused = false;
    bool m_deferring = false;
    double m_deferralDistance = 0;
    double m_deferralTimeout = 0;
    double m_deferralStart = 0;
    double m_deferralTravelled = 0;
    uint64_t m_deferralGeneration = 0;
    std::optional<CLLocation> m_deferralLastFix;
    std::vector<CLLocation> m_deferredLocations;
    std::optional<CLHeading> m_lastDeliveredHeading;
};
