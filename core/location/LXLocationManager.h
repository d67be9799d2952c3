#pragma once
// The app's one wrapper of the platform's location manager: permission by
// edition, location and heading updates, the map's follow mode, desired
// accuracy from the application state, background deferral, the permission
// alerts, and the region half: armed alarm regions, manual region monitoring
// and the per-fix alarm test on its own serial queue. Every batch of fixes
// goes, in order, to the deferral check, the current-location marker, the
// route recorder, the alarm test and analytics. Main thread only; the alarm
// test alone runs on the serial queue "com.brenlow.wayfel.locationmanager".

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/location/LXRegionMonitoringData.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/location/CLAuthorizationStatus.h"
#include "platform/location/CLLocationManager.h"
#include "platform/location/CLLocationManagerDelegate.h"

class MapView;

class LXLocationManager : public CLLocationManagerDelegate {
public:
    static constexpr double kManualMonitoringDuration = 600;
    static constexpr double kFirstStateQueryDelay = 10;
    static constexpr double kManualStateQueryDelay = 300;
    static constexpr double kDwellTime = 5.0;
    static constexpr int64_t kOutsideFixesToLeave = 6;
    static constexpr size_t kAlarmTestsWithoutHop = 2048;
    static constexpr double kDeferralDistance = 200;
    static constexpr double kDeferralTimeout = 120;
    static constexpr double kZoomOnFollow = 16;

    static LXLocationManager& sharedManager();
    static void resetSharedManager();
    ~LXLocationManager() override;

    // --- Permission ---
    bool isAuthorised() const;  // authorised always only
    bool hasNotRequestedAccess() const;
    static CLAuthorizationStatus authorizationStatus();
    void requestAuthorisationIfRunningIOS8();
    // The alert, when needed, is presented on a later main-queue turn.
    void showRelevantErrorForRequiredAuthorisationStatus(CLAuthorizationStatus required,
                                                         bool shouldOfferToFix);
    // Position of a status in the order denied, restricted, when in use, always, not determined.
    static int authorisationRank(CLAuthorizationStatus status);
    bool showRelevantErrorForBackgroundRefresh();

    // --- Updates and follow mode ---
    // On a later main-queue turn: starts updates when authorised always.
    void startMonitoringUserIfAuthorised();
    void startMonitoringUser();
    void stopMonitoringUserMainThreadGuaranteed(bool mainThreadGuaranteed);
    bool isMonitoring() const { return m_monitoring; }
    void currentLocationButtonTapped();
    void toggleTrackingMode();
    // 0 none, 1 follow the location, 2 follow the location and the heading.
    void setCurrentLocationTrackingMode(int32_t mode);
    int32_t currentLocationTrackingMode() const { return m_currentLocationTrackingMode; }
    bool isTrackingLocation() const { return m_trackingLocation; }
    bool isTrackingHeading() const { return m_trackingHeading; }
    CLLocationManager& appleLocationManager() { return *m_appleLocationManager; }
    const CLLocationManager& appleLocationManager() const { return *m_appleLocationManager; }
    // The root map screen's map view, for the my-location layer; null before it exists.
    std::shared_ptr<MapView> mapView() const;

    // --- Accuracy and background ---
    void updateDesiredAccuracy();
    // updateDesiredAccuracy `delay` seconds ahead on the main loop.
    void scheduleDesiredAccuracyUpdate(double delay);
    bool needsFineBackgroundMonitoring() const;
    void setNeedsBackgroundLocationUpdates(bool needs);
    bool shouldDeferLocationUpdatesInBackground() const;
    void allowDeferredLocationUpdatesIfCriteriaMet();
    void disallowDeferredLocationUpdates();
    bool isDeferringLocations() const { return m_deferringLocations; }

    // --- Regions and the alarm test ---
    void launchedFromGeoFence();
    void startMontitoringRegion(const CLCircularRegion& fireableRegion);
    void stopMonitoringRegion(const CLCircularRegion& monitoredRegion);
    void stopMonitoringAllRegions();
    // Arms exactly these fences, in this order: the outcome of stopMonitoringAllRegions followed by
    // startMontitoringRegion for each (the same platform regions in the same order, every dwell
    // dropped, a state query 10 s later), but the platform is asked only for what differs from what
    // it holds. Its kept state is written at each change, so re-arming an unchanged set writes nothing.
    void monitorOnlyRegions(const std::vector<CLCircularRegion>& fireableRegions);
    void assessIfWithinAnyMonitoredRegions();
    void setNeedsManualRegionMonitoring(bool needs);
    bool needsManualRegionMonitoring() const { return m_needsManualRegionMonitoring; }
    void deactivateManualRegionMonitoring();
    CLCircularRegion createMonitoredRegionForFireableRegion(const CLCircularRegion& fireableRegion) const;
    // min(this, half the platform's maximum); this alone when the platform gives no usable maximum.
    double manualMonitoringActivationRadius() const { return 5000.0; }
    // The alarm test, on the serial queue; nothing at all while no fence is armed. A test of at
    // most kAlarmTestsWithoutHop fixes times fences (a batch of ten against a hundred fences, each
    // writing its line) costs the caller less than a batch waits for the queue's thread to wake, so
    // it runs on the queue from the calling thread when the queue is idle. A fence is
    // handed to the alarm manager (on the main queue) once per stay inside it: once a valid fix
    // comes more than kDwellTime after the stay's first; kOutsideFixesToLeave valid fixes in a row
    // outside end the stay. Fixes with a negative horizontal accuracy are skipped.
    void checkRegionsUsingLocations(const std::vector<CLLocation>& locations);
    void userEnteredFireableRegion(const CLCircularRegion& fireableRegion);
    // The armed fences by monitored-region identifier (a copy; tests and dumps).
    std::map<std::string, LXRegionMonitoringData> regionMonitoringData() const;
    // Blocks until the alarm test has run every batch handed to it (tests).
    void drainBackgroundProcessing();

    // --- Platform callbacks ---
    bool locationManagerShouldDisplayHeadingCalibration(CLLocationManager&) override { return false; }
    void locationManagerDidChangeAuthorizationStatus(CLLocationManager&,
                                                     CLAuthorizationStatus status) override;
    void locationManagerDidEnterRegion(CLLocationManager&, const CLCircularRegion& region) override;
    void locationManagerDidExitRegion(CLLocationManager&, const CLCircularRegion& region) override;
    void locationManagerMonitoringDidFailForRegion(CLLocationManager&, const CLCircularRegion& region,
                                                   const CLError& error) override;
    void locationManagerDidStartMonitoringForRegion(CLLocationManager&,
                                                    const CLCircularRegion& region) override;
    void locationManagerDidDetermineState(CLLocationManager&, CLRegionState state,
                                          const CLCircularRegion& region) override;
    void locationManagerDidUpdateLocations(CLLocationManager&,
                                           const std::vector<CLLocation>& locations) override;
    void locationManagerDidFailWithError(CLLocationManager&, const CLError& error) override;
    void locationManagerDidUpdateHeading(CLLocationManager&, const CLHeading& heading) override;
    void locationManagerDidPauseLocationUpdates(CLLocationManager&) override;
    void locationManagerDidResumeLocationUpdates(CLLocationManager&) override;
    void locationManagerDidFinishDeferredUpdatesWithError(CLLocationManager&,
                                                          const std::optional<CLError>& error) override;

    const std::optional<CLHeading>& previousHeadingValue() const { return m_previousHeadingValue; }

private:
    LXLocationManager();
    friend std::default_delete<LXLocationManager>;

    // Serial queue: the alarm test over one batch, dwell state written under m_regionsMutex.
    void runAlarmTest(const std::vector<CLLocation>& locations);
    // assessIfWithinAnyMonitoredRegions 10 s from now, shared by every arming of this turn.
    void scheduleFirstStateQuery();
    void updateOverlayCurrentLocation();
    void updateOverlayCurrentHeading();
    void presentPermissionAlert(const std::string& message, bool shouldOfferToFix);

    // Entries come and go on the main thread, dwell fields change on the serial queue; every
    // access holds m_regionsMutex.
    std::map<std::string, LXRegionMonitoringData> m_regionMonitoringDataDictionary;
    mutable std::mutex m_regionsMutex;
    bool m_monitoring = false;
    bool m_trackingLocation = false;
    bool m_trackingHeading = false;
    bool m_needsManualRegionMonitoring = false;
    bool m_deferringLocations = false;
    int32_t m_currentLocationTrackingMode = 0;
    // Due time (and loop) of the latest state query posted by an arming.
    double m_firstStateQueryDue = 0;
    uint64_t m_firstStateQueryLoop = 0;
    std::unique_ptr<CLLocationManager> m_appleLocationManager;
    std::optional<CLHeading> m_previousHeadingValue;
    std::shared_ptr<DispatchQueue> m_backgroundProcessingQueue;
};
