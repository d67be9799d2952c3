#pragma once
// Reverse geocoding: the named places nearest a location. The simulated
// device answers from a list of named places shipped with the app
// (resources/geocoder/places.json: objects with "name", "locality",
// "latitude" and "longitude"); the nearest place within kSearchRadius metres
// is the answer, and a location with none that near gets the platform's
// error (domain kCLErrorDomain, code 2). The answer comes asynchronously, on
// the main run loop, kAnswerDelay seconds after the call, as the platform's
// network round trip would.
//
// Main thread only. The geocoder object need not outlive the call.

#include <functional>
#include <optional>
#include <vector>

#include "platform/location/CLLocation.h"
#include "platform/location/CLPlacemark.h"
#include "platform/net/NSURLRequest.h"

using CLGeocodeCompletionHandler =
    std::function<void(const std::vector<CLPlacemark>& placemarks, const std::optional<NSError>& error)>;

inline constexpr const char* kCLErrorDomain = "kCLErrorDomain";
inline constexpr long kCLErrorNetwork = 2;

class CLGeocoder {
public:
    static constexpr double kSearchRadius = 2000.0;
    static constexpr double kAnswerDelay = 0.1;

    void reverseGeocodeLocation(const CLLocation& location, CLGeocodeCompletionHandler completionHandler);

    // The answer for `location` now, without waiting: the nearest place or the error.
    static std::vector<CLPlacemark> placemarksNear(const CLLocation& location);
    static NSError noResultError();
};
