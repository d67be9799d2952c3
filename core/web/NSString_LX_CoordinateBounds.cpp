#include "core/web/NSString_LX_CoordinateBounds.h"

#include <array>

#include "core/web/NSString_LX_Coordinates.h"
#include "platform/log/Log.h"

std::string stringWithCoordinateBounds(const CoordinateBounds& bounds) {
    return stringWithCLLocationCoordinate(bounds.southWest()) + "," +
           stringWithCLLocationCoordinate(bounds.northEast());
}

CoordinateBounds coordinateBoundsValue(std::string_view text) {
    std::array<double, 4> numbers{};
    size_t start = 0;
    for (size_t part = 0; part < numbers.size(); ++part) {
        if (start > text.size()) {
            LXLog("bounds text has {} of 4 parts; reading it as 0,0,0,0", part);
            return CoordinateBounds({0, 0}, {0, 0});
        }
        size_t comma = text.find(',', start);
        size_t end = comma == std::string_view::npos ? text.size() : comma;
        numbers[part] = coordinateNumberValue(text.substr(start, end - start));
        start = end + 1;
    }
    return CoordinateBounds({numbers[0], numbers[1]}, {numbers[2], numbers[3]});
}
