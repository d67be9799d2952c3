/*
 * RecordingDelegate keeps location batches and headings whole for tests that check their fields.
 * take() hands over the recorded lines and clears them, so each check sees only what came since
 * the last one. LocationTest places fixes and regions along one meridian with one conversion
 * factor, so test distances are plain metres north. authorise() runs the loop so whatever a status
 * change queues is delivered before the test goes on.
 */
#pragma once
// A delegate that writes every callback down as a short line, and a fixture
// with fixes placed by metres north of a point in London.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/location/CLLocationManager.h"
#include "platform/location/CLLocationManagerDelegate.h"
#include "platform/location/LocationSimulator.h"
#include "tests/support/WayfelTest.h"

class RecordingDelegate : public CLLocationManagerDelegate {
public:
    std::vector<std::string> events;
    std::vector<std::vector<CLLocation>> batches;
    std::vector<CLHeading> headings;

    // std::exchange returns the lines and leaves events empty; batches and headings are not
    // cleared.
    std::vector<std::string> take() { return std::exchange(events, {}); }

    void locationManagerDidChangeAuthorizationStatus(CLLocationManager&,
                                                     CLAuthorizationStatus status) override {
        // Statuses, states and error codes are written as their integer values, which is what the
        // expected lines in tests compare against.
        events.push_back(fmt::format("auth {}", static_cast<int>(status)));
    }
    void locationManagerDidEnterRegion(CLLocationManager&, const CLCircularRegion& region) override {
        events.push_back("enter " + region.identifier());
    }
    void locationManagerDidExitRegion(CLLocationManager&, const CLCircularRegion& region) override {
        events.push_back("exit " + region.identifier());
    }
    void locationManagerMonitoringDidFailForRegion(CLLocationManager&, const CLCircularRegion& region,
                                                   const CLError& error) override {
        events.push_back(fmt::format("fail {} {}", region.identifier(), static_cast<int>(error.code)));
    }
    void locationManagerDidStartMonitoringForRegion(CLLocationManager&,
                                                    const CLCircularRegion& region) override {
        // The radius is the one reported by the platform, so a clamped registration shows the
        // clamped value, e.g. "start r22 500".
        events.push_back(fmt::format("start {} {}", region.identifier(), region.radius()));
    }
    void locationManagerDidDetermineState(CLLocationManager&, CLRegionState state,
                                          const CLCircularRegion& region) override {
        events.push_back(fmt::format("state {} {}", region.identifier(), static_cast<int>(state)));
    }
    void locationManagerDidUpdateLocations(CLLocationManager&,
                                           const std::vector<CLLocation>& locations) override {
        events.push_back(fmt::format("locations {}", locations.size()));
        batches.push_back(locations);
    }
    void locationManagerDidFailWithError(CLLocationManager&, const CLError& error) override {
        events.push_back(fmt::format("error {}", static_cast<int>(error.code)));
    }
    void locationManagerDidUpdateHeading(CLLocationManager&, const CLHeading& heading) override {
        events.push_back(fmt::format("heading {}", heading.magneticHeading));
        headings.push_back(heading);
    }
    void locationManagerDidPauseLocationUpdates(CLLocationManager&) override { events.push_back("pause"); }
    void locationManagerDidResumeLocationUpdates(CLLocationManager&) override { events.push_back("resume"); }
    void locationManagerDidFinishDeferredUpdatesWithError(CLLocationManager&,
                                                          const std::optional<CLError>& error) override {
        // A plain "finish" when no error came.
        events.push_back(error ? fmt::format("finish {}", static_cast<int>(error->code)) : "finish");
    }
};

class LocationTest : public WayfelTest {
protected:
    static constexpr double kLatitude = 51.5074;
    static constexpr double kLongitude = -0.1278;
    // Mean Earth radius 6371008.8 m times π/180 gives about 111195 m per degree of latitude.
    static constexpr double kMetresPerDegree = 6371008.8 * M_PI / 180.0;

    LocationSimulator& simulator() { return LocationSimulator::shared(); }

    // A fix `metres` north of the base point, stamped now.
    CLLocation north(double metres) {
        // Only latitude changes, and the fix is stamped with the loop's virtual time, so fixes in
        // one batch share a timestamp.
        return CLLocation(kLatitude + metres / kMetresPerDegree, kLongitude, loop().now());
    }
    CLCircularRegion region(const std::string& identifier, double radius, double metresNorth = 0) {
        // The centre uses the same conversion, so region(id, r, d) and north(d) share a point.
        return CLCircularRegion({kLatitude + metresNorth / kMetresPerDegree, kLongitude}, radius, identifier);
    }
    void authorise(CLAuthorizationStatus status = CLAuthorizationStatus::AuthorizedAlways) {
        simulator().setAuthorizationStatus(status);
        loop().runUntilIdle();
    }
};
