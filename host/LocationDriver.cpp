#include "host/LocationDriver.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXAlarmManager.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/store/LXAlarmFence.h"
#include "core/store/LXCoreDataManager.h"
#include "core/store/LXRouteTrackerLocation.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "host/HostArguments.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/intl/ISO8601.h"
#include "platform/intl/NSDate.h"
#include "platform/location/LocationSimulator.h"
#include "platform/uikit/UIApplication.h"

namespace {

const std::map<std::string, CLAuthorizationStatus>& answers() {
    static const std::map<std::string, CLAuthorizationStatus> table = {
        {"always", CLAuthorizationStatus::AuthorizedAlways},
        {"when-in-use", CLAuthorizationStatus::AuthorizedWhenInUse},
        {"denied", CLAuthorizationStatus::Denied},
        {"restricted", CLAuthorizationStatus::Restricted},
        {"undetermined", CLAuthorizationStatus::NotDetermined},
    };
    return table;
}

std::string statusName(CLAuthorizationStatus status) {
    for (const auto& [name, value] : answers()) {
        if (value == status) {
            return name;
        }
    }
    return "unknown";
}

std::string accuracyName(double accuracy) {
    if (accuracy == kCLLocationAccuracyBestForNavigation) {
        return "best-for-navigation";
    }
    if (accuracy == kCLLocationAccuracyBest) {
        return "best";
    }
    if (accuracy == kCLLocationAccuracyKilometer) {
        return "kilometre";
    }
    return std::to_string(accuracy);
}

nlohmann::json fixJSON(const CLLocation& fix) {
    return {{"latitude", fix.coordinate().latitude},
            {"longitude", fix.coordinate().longitude},
            {"horizontalAccuracy", fix.horizontalAccuracy()},
            {"time", formatISO8601(fix.timestamp())}};
}

nlohmann::json storedFixJSON(const LXRouteTrackerLocation& fix) {
    return {{"latitude", fix.latitude()},
            {"longitude", fix.longitude()},
            {"altitude", fix.altitude()},
            {"horizontalAccuracy", fix.horizontalAccuracy()},
            {"verticalAccuracy", fix.verticalAccuracy()},
            {"speed", fix.speed()},
            {"course", fix.course()},
            {"time", formatISO8601(fix.timestamp() + NSDate::kTimeIntervalSince1970)}};
}

nlohmann::json regionJSON(const CLCircularRegion& region) {
    return {{"identifier", region.identifier()},
            {"latitude", region.center().latitude},
            {"longitude", region.center().longitude},
            {"radius", region.radius()}};
}

}  // namespace

bool LocationDriver::handles(const std::string& command) {
    return command == "location" || command == "heading" || command == "gpx" || command == "authorize";
}

std::optional<bool> LocationDriver::execute(const std::string& command, const std::vector<std::string>& args,
                                            std::string* error) {
    if (command == "location") {
        return location(args, error);
    }
    if (command == "heading") {
        return heading(args, error);
    }
    if (command == "gpx") {
        return gpx(args, error);
    }
    if (command == "authorize") {
        return authorize(args, error);
    }
    return std::nullopt;
}

bool LocationDriver::location(const std::vector<std::string>& args, std::string* error) {
    const char* usage = "usage: location LAT LNG [acc=M] [alt=M] [speed=M/S] [course=DEG] [t=SECONDS]";
    if (args.size() < 2) {
        *error = usage;
        return false;
    }
    auto latitude = finiteNumber(args[0]);
    auto longitude = finiteNumber(args[1]);
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180) {
        *error = std::string(usage) + " (latitude within ±90, longitude within ±180)";
        return false;
    }
    std::map<std::string, double> options = {{"acc", 5}, {"alt", 0}, {"speed", -1}, {"course", -1}, {"t", 0}};
    for (size_t i = 2; i < args.size(); ++i) {
        size_t equals = args[i].find('=');
        std::string key = args[i].substr(0, equals);
        std::optional<double> value = equals == std::string::npos
                                          ? std::nullopt
                                          : finiteNumber(std::string_view(args[i]).substr(equals + 1));
        if (!options.contains(key) || !value) {
            *error = std::string(usage) + " (t is seconds from now, may be negative)";
            return false;
        }
        options[key] = *value;
    }
    LocationSimulator::shared().deliverLocation(
        CLLocation({*latitude, *longitude}, options["alt"], options["acc"], -1, options["course"],
                   options["speed"], RunLoop::main().now() + options["t"]));
    RunLoop::main().runUntilIdle();
    return true;
}

bool LocationDriver::heading(const std::vector<std::string>& args, std::string* error) {
    std::optional<double> degrees = args.size() == 1 ? finiteNumber(args[0]) : std::nullopt;
    if (!degrees) {
        *error = "usage: heading DEGREES";
        return false;
    }
    CLHeading heading;
    heading.magneticHeading = *degrees;
    heading.trueHeading = *degrees;
    heading.headingAccuracy = 5;
    heading.timestamp = RunLoop::main().now();
    LocationSimulator::shared().deliverHeading(heading);
    RunLoop::main().runUntilIdle();
    return true;
}

bool LocationDriver::gpx(const std::vector<std::string>& args, std::string* error) {
    if (args.size() != 1) {
        *error = "usage: gpx FILE (its points play on the clock: follow with wait)";
        return false;
    }
    // A relative path not found from here is looked up in the app's resources
    // ("gpx/demo-walk.gpx").
    std::filesystem::path file = args[0];
    if (file.is_relative() && !std::filesystem::exists(file) &&
        std::filesystem::exists(NSBundle::mainBundle().resourcePath() / file)) {
        file = NSBundle::mainBundle().resourcePath() / file;
    }
    std::string why;
    if (LocationSimulator::shared().playGPX(file, &why) == 0) {
        *error = "gpx " + args[0] + ": " + (why.empty() ? "no track points" : why);
        return false;
    }
    return true;
}

bool LocationDriver::authorize(const std::vector<std::string>& args, std::string* error) {
    auto answer = args.size() == 1 ? answers().find(args[0]) : answers().end();
    if (answer == answers().end()) {
        *error = "usage: authorize always|when-in-use|denied|restricted|undetermined";
        return false;
    }
    LocationSimulator::shared().setNextAuthorizationAnswer(answer->second);
    return true;
}

std::optional<nlohmann::json> LocationDriver::dump(const std::string& what) {
    if (what == "location") {
        LocationSimulator& platform = LocationSimulator::shared();
        nlohmann::json doc = {{"authorization", statusName(platform.authorizationStatus())},
                              {"authorizationRequests", platform.authorizationRequestCount()},
                              {"significantChanges", platform.isMonitoringSignificantLocationChanges()}};
        if (auto fix = platform.location()) {
            doc["device"] = fixJSON(*fix);
        }
        if (!UIApplication::sharedApplication().isLaunched()) {
            return doc;
        }
        LXLocationManager& service = LXLocationManager::sharedManager();
        const CLLocationManager& manager = service.appleLocationManager();
        doc["monitoring"] = service.isMonitoring();
        doc["updatingLocation"] = manager.isUpdatingLocation();
        doc["updatingHeading"] = manager.isUpdatingHeading();
        doc["desiredAccuracy"] = accuracyName(manager.desiredAccuracy());
        doc["backgroundUpdates"] = manager.allowsBackgroundLocationUpdates();
        doc["trackingMode"] = service.currentLocationTrackingMode();
        doc["deferring"] = service.isDeferringLocations();
        doc["manualRegionMonitoring"] = service.needsManualRegionMonitoring();
        doc["recording"] = LXRouteTrackerManager::sharedManager().isTracking();
        doc["unstoredFixes"] = LXRouteTrackerManager::sharedManager().unstoredLocationsCount();
        doc["activeAlarms"] = LXAlarmManager::sharedManager().hasActiveAlarms();
        return doc;
    }
    if (what == "regions") {
        LocationSimulator& platform = LocationSimulator::shared();
        nlohmann::json monitored = nlohmann::json::array();
        for (const CLCircularRegion& region : platform.monitoredRegions()) {
            nlohmann::json entry = regionJSON(region);
            static const char* kStates[] = {"unknown", "inside", "outside"};
            entry["state"] = kStates[static_cast<int>(platform.stateForRegion(region.identifier()))];
            monitored.push_back(entry);
        }
        nlohmann::json armed = nlohmann::json::array();
        if (UIApplication::sharedApplication().isLaunched()) {
            for (const auto& [identifier, data] : LXLocationManager::sharedManager().regionMonitoringData()) {
                nlohmann::json entry = regionJSON(data.fireableRegion);
                entry["monitoredAs"] = identifier;
                entry["enteredTime"] = data.enteredTime;
                entry["outsideFixes"] = data.numberOfConsecutiveFailLocations;
                armed.push_back(entry);
            }
        }
        return nlohmann::json{{"monitored", monitored}, {"armed", armed}};
    }
    if (what == "store") {
        LXCoreDataManager& store = LXCoreDataManager::sharedManager();
        NSManagedObjectContext* context = store.managedObjectContext();
        if (context == nullptr || !context->persistentStoreCoordinator() ||
            !context->persistentStoreCoordinator()->hasStore()) {
            return nlohmann::json{{"open", false},
                                  {"error", store.storeOpenError() ? store.storeOpenError()->message : ""}};
        }
        StoreError error;
        nlohmann::json fences = nlohmann::json::array();
        NSFetchRequest fenceRequest;
        fenceRequest.sortDescriptors = {{"identifier", true}};
        if (auto all = context->fetch<LXAlarmFence>(fenceRequest, &error)) {
            for (const auto& fence : *all) {
                fences.push_back({{"identifier", fence->identifier()},
                                  {"summary", fence->summary()},
                                  {"message", fence->message()},
                                  {"latitude", fence->centreLatitude()},
                                  {"longitude", fence->centreLongitude()},
                                  {"radius", fence->radius()},
                                  {"active", fence->active()},
                                  {"singleUse", fence->singleUse()}});
            }
        }
        nlohmann::json routes = nlohmann::json::array();
        NSFetchRequest routeRequest;
        routeRequest.sortDescriptors = {{"timestamp", false}, {"summary", false}};
        if (auto all = context->fetch<LXRouteTrackerRoute>(routeRequest, &error)) {
            for (const auto& route : *all) {
                nlohmann::json entry = {
                    {"summary", route->summary()},
                    {"start", formatISO8601(route->timestamp() + NSDate::kTimeIntervalSince1970)},
                    {"fixes", route->locationsCount()}};
                std::shared_ptr<LXRouteTrackerLocation> first, last;
                for (const auto& fix : route->locations()) {
                    if (!first || fix->timestamp() < first->timestamp()) {
                        first = fix;
                    }
                    if (!last || fix->timestamp() >= last->timestamp()) {
                        last = fix;
                    }
                }
                if (first) {
                    entry["first"] = storedFixJSON(*first);
                    entry["last"] = storedFixJSON(*last);
                }
                routes.push_back(entry);
            }
        }
        return nlohmann::json{{"open", true}, {"fences", fences}, {"routes", routes}};
    }
    return std::nullopt;
}
