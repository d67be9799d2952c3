#pragma once
// A GPX file read for playback: its track points (all segments of all tracks,
// in file order), or its waypoints when it has no track points. The file is
// outside input: anything malformed gives nullopt and an error text naming
// the point and the field, never a partial track. Documents that declare a
// document type are refused (no entities are ever expanded) and the network
// is never used. The XML is read as a stream of elements, so a long track
// costs its points and no document tree. Pure functions, callable from any
// thread.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/location/CLLocation.h"

class GPXTrack {
public:
    // Larger files are refused before they are parsed.
    static constexpr size_t kMaximumFileSize = 16 * 1024 * 1024;
    static constexpr size_t kMaximumPoints = 100000;

    struct Point {
        double latitude = 0;
        double longitude = 0;
        std::optional<double> elevation;  // metres
        std::optional<double> time;       // seconds since 1970
    };

    static std::optional<GPXTrack> parse(std::string_view xml, std::string* error);
    static std::optional<GPXTrack> load(const std::filesystem::path& file, std::string* error);

    const std::vector<Point>& points() const { return m_points; }
    // Seconds after the first point: from the file's times when every point
    // has one, otherwise 1 s apart.
    std::vector<double> offsets() const;
    // The points as fixes stamped `start` + their offset, with speed and course
    // worked out from the point before (none for the first point, or when no
    // time passed).
    std::vector<CLLocation> locations(double start, double horizontalAccuracy, double verticalAccuracy) const;

private:
    std::vector<Point> m_points;
};
