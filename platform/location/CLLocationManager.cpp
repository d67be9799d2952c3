#include "platform/location/CLLocationManager.h"

#include <functional>

#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSStringCompare.h"
#include "platform/location/LocationSimulator.h"

namespace {

// The app may start updates from a global queue; the simulator's state is
// main-thread only, so such calls are carried over and waited for.
void onMain(const std::function<void()>& fn) {
    RunLoop& loop = RunLoop::main();
    if (loop.isMainThread()) {
        fn();
    } else {
        loop.performSync(fn);
    }
}

bool isAuthorised(CLAuthorizationStatus status) {
    return status == CLAuthorizationStatus::AuthorizedAlways ||
           status == CLAuthorizationStatus::AuthorizedWhenInUse;
}

}  // namespace

CLLocationManager::CLLocationManager() {
    onMain([this] { LocationSimulator::shared().managerCreated(*this); });
}

CLLocationManager::~CLLocationManager() {
    onMain([this] { LocationSimulator::shared().managerDestroyed(*this); });
}

CLAuthorizationStatus CLLocationManager::authorizationStatus() {
    return LocationSimulator::shared().authorizationStatus();
}

bool CLLocationManager::deferredLocationUpdatesAvailable() {
    return LocationSimulator::shared().deferredUpdatesAvailable();
}

bool CLLocationManager::significantLocationChangeMonitoringAvailable() {
    return true;
}

void CLLocationManager::requestAlwaysAuthorization() {
    onMain([] { LocationSimulator::shared().requestAuthorization(CLAuthorizationStatus::AuthorizedAlways); });
}

void CLLocationManager::requestWhenInUseAuthorization() {
    onMain(
        [] { LocationSimulator::shared().requestAuthorization(CLAuthorizationStatus::AuthorizedWhenInUse); });
}

void CLLocationManager::startUpdatingLocation() {
    onMain([this] { LocationSimulator::shared().startUpdatingLocation(*this); });
}

void CLLocationManager::stopUpdatingLocation() {
    onMain([this] { LocationSimulator::shared().stopUpdatingLocation(*this); });
}

void CLLocationManager::startUpdatingHeading() {
    onMain([this] {
        m_updatingHeading = true;
        m_lastDeliveredHeading.reset();
    });
}

void CLLocationManager::stopUpdatingHeading() {
    onMain([this] { m_updatingHeading = false; });
}

bool CLLocationManager::respondsToSetAllowsBackgroundLocationUpdates() const {
    // Against "9", not "9.0": a version given as "9" is not earlier than 9.0.
    return compareNumeric(DeviceProfile::current().systemVersion, "9") !=
           NSComparisonResult::OrderedAscending;
}

void CLLocationManager::allowDeferredLocationUpdatesUntilTraveled(double distance, double timeout) {
    onMain([this, distance, timeout] {
        LocationSimulator::shared().allowDeferredUpdates(*this, distance, timeout);
    });
}

void CLLocationManager::disallowDeferredLocationUpdates() {
    onMain([this] { LocationSimulator::shared().disallowDeferredUpdates(*this); });
}

void CLLocationManager::startMonitoringSignificantLocationChanges() {
    onMain([] { LocationSimulator::shared().setMonitoringSignificantLocationChanges(true); });
}

void CLLocationManager::stopMonitoringSignificantLocationChanges() {
    onMain([] { LocationSimulator::shared().setMonitoringSignificantLocationChanges(false); });
}

bool CLLocationManager::isMonitoringSignificantLocationChanges() const {
    return LocationSimulator::shared().isMonitoringSignificantLocationChanges();
}

double CLLocationManager::maximumRegionMonitoringDistance() const {
    return LocationSimulator::shared().maximumRegionMonitoringDistance();
}

std::vector<CLCircularRegion> CLLocationManager::monitoredRegions() const {
    return LocationSimulator::shared().monitoredRegions();
}

void CLLocationManager::startMonitoringForRegion(const CLCircularRegion& region) {
    onMain([this, &region] { LocationSimulator::shared().startMonitoringForRegion(*this, region); });
}

void CLLocationManager::stopMonitoringForRegion(const CLCircularRegion& region) {
    onMain([&region] { LocationSimulator::shared().stopMonitoringForRegion(region.identifier()); });
}

void CLLocationManager::requestStateForRegion(const CLCircularRegion& region) {
    onMain([this, &region] { LocationSimulator::shared().requestStateForRegion(*this, region); });
}

std::optional<CLLocation> CLLocationManager::location() const {
    if (!isAuthorised(authorizationStatus())) {
        return std::nullopt;
    }
    return LocationSimulator::shared().location();
}

std::optional<CLHeading> CLLocationManager::heading() const {
    return LocationSimulator::shared().heading();
}
