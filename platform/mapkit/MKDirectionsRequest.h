#pragma once
// A routing request handed over by the system's maps application, read from
// the URL the app is opened with. The simulated platform's hand-over URL is
//   mkdirectionsrequest://?source=ITEM&destination=ITEM[&sourceName=NAME][&destinationName=NAME]
// where ITEM is "current" (the current location) or "LAT,LNG" and NAME is
// percent-escaped UTF-8. Any thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/location/CLLocationCoordinate2D.h"

struct MKPlacemark {
    std::string name;
    CLLocationCoordinate2D coordinate;
};

struct MKMapItem {
    bool isCurrentLocation = false;
    MKPlacemark placemark;
};

class MKDirectionsRequest {
public:
    static bool isDirectionsRequestURL(std::string_view url);
    // nullopt when the URL is not a complete directions request.
    static std::optional<MKDirectionsRequest> fromURL(std::string_view url);

    const MKMapItem& source() const { return m_source; }
    const MKMapItem& destination() const { return m_destination; }

private:
    MKMapItem m_source;
    MKMapItem m_destination;
};
