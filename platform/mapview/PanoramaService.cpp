#include "platform/mapview/PanoramaService.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include <fmt/format.h>

#include "platform/foundation/NSBundle.h"
#include "platform/json/JSONNesting.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapGeometry.h"

namespace {

constexpr const char* kCoverageFile = "standins/page/panoramas.js";
constexpr const char* kIdentifierPrefix = "pano-";
// Grid indices past this are not ours (the covered rectangles are a kilometre across).
constexpr int kMaxGridIndex = 100000;

struct Area {
    std::string id;
    double south = 0, west = 0, north = 0, east = 0;
    int lastRow = 0, lastColumn = 0;
};

struct Coverage {
    double stepLatitude = 0;
    double stepLongitude = 0;
    std::vector<Area> areas;
};

struct Loaded {
    std::shared_ptr<const Coverage> coverage;
    std::string error;
};

// As the page's Math.round, for the non-negative values the grid uses.
int roundHalfUp(double value) {
    return static_cast<int>(std::floor(value + 0.5));
}

bool finite(const nlohmann::json& value) {
    return value.is_number() && std::isfinite(value.get<double>());
}

Loaded readCoverage(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return {nullptr, "the street-level coverage " + file.string() + " can't be read"};
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    // One JSON value assigned to a script variable: what lies between the '=' and the last ';'.
    size_t name = text.find("WAYFEL_PANORAMAS");
    size_t equals = name == std::string::npos ? name : text.find('=', name);
    size_t end = text.rfind(';');
    if (equals == std::string::npos || end == std::string::npos || end < equals) {
        return {nullptr, "the street-level coverage holds no WAYFEL_PANORAMAS value"};
    }
    nlohmann::json doc = parseBoundedJSON(text.substr(equals + 1, end - equals - 1));
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("step") || !doc["step"].is_object() ||
        !doc.contains("areas") || !doc["areas"].is_array()) {
        return {nullptr, "the street-level coverage is not in its expected form"};
    }
    auto coverage = std::make_shared<Coverage>();
    const nlohmann::json& step = doc["step"];
    if (!step.contains("lat") || !step.contains("lng") || !finite(step["lat"]) || !finite(step["lng"]) ||
        step["lat"].get<double>() <= 0 || step["lng"].get<double>() <= 0) {
        return {nullptr, "the street-level coverage has no usable grid step"};
    }
    coverage->stepLatitude = step["lat"].get<double>();
    coverage->stepLongitude = step["lng"].get<double>();
    for (const nlohmann::json& entry : doc["areas"]) {
        const nlohmann::json* bounds =
            entry.is_object() && entry.contains("bounds") ? &entry["bounds"] : nullptr;
        bool usable = bounds && entry.contains("id") && entry["id"].is_string() && bounds->is_array() &&
                      bounds->size() == 4;
        for (size_t i = 0; usable && i < 4; ++i) {
            usable = finite((*bounds)[i]);
        }
        Area area;
        if (usable) {
            area.id = entry["id"].get<std::string>();
            area.south = (*bounds)[0].get<double>();
            area.west = (*bounds)[1].get<double>();
            area.north = (*bounds)[2].get<double>();
            area.east = (*bounds)[3].get<double>();
            double rows = (area.north - area.south) / coverage->stepLatitude;
            double columns = (area.east - area.west) / coverage->stepLongitude;
            usable = !area.id.empty() && area.south >= -90 && area.north <= 90 && area.west >= -180 &&
                     area.east <= 180 && rows >= 0 && columns >= 0 && rows < kMaxGridIndex &&
                     columns < kMaxGridIndex;
            if (usable) {
                area.lastRow = roundHalfUp(rows);
                area.lastColumn = roundHalfUp(columns);
            }
        }
        if (!usable) {
            LXLog("panoramas: a covered area of {} is not usable and left out", file.filename().string());
            continue;
        }
        coverage->areas.push_back(std::move(area));
    }
    return {coverage, {}};
}

std::map<std::filesystem::path, Loaded>& cache() {
    static std::map<std::filesystem::path, Loaded> loaded;
    return loaded;
}

const Loaded& coverage() {
    std::filesystem::path file = NSBundle::mainBundle().resourcePath() / kCoverageFile;
    auto found = cache().find(file);
    if (found == cache().end()) {
        found = cache().emplace(file, readCoverage(file)).first;
        if (!found->second.error.empty()) {
            LXLog("panoramas: {}", found->second.error);
        }
    }
    return found->second;
}

std::string identifier(const Area& area, int row, int column) {
    return fmt::format("{}{}-{}-{}", kIdentifierPrefix, area.id, row, column);
}

double normalisedHeading(double heading) {
    double h = std::fmod(heading, 360.0);
    if (h < 0) {
        h += 360;
    }
    return h >= 360 ? 0 : h;
}

Panorama panoramaAt(const Coverage& coverage, const Area& area, int row, int column) {
    auto at = [&](int r, int c) {
        return CLLocationCoordinate2D{area.south + r * coverage.stepLatitude,
                                      area.west + c * coverage.stepLongitude};
    };
    Panorama panorama{identifier(area, row, column), at(row, column), {}};
    // North, east, south, west: the neighbours a user can walk to.
    const int steps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (const auto& step : steps) {
        int r = row + step[0];
        int c = column + step[1];
        if (r < 0 || c < 0 || r > area.lastRow || c > area.lastColumn) {
            continue;
        }
        panorama.links.push_back(
            {normalisedHeading(MapGeometryHeading(panorama.coordinate, at(r, c))), identifier(area, r, c)});
    }
    return panorama;
}

// A grid index written the one way the service writes it: digits, no leading zero.
std::optional<int> gridIndex(std::string_view text) {
    if (text.empty() || text.size() > 6 || (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

PanoramaService& PanoramaService::shared() {
    static PanoramaService service;
    return service;
}

void PanoramaService::reset() {
    shared().m_failure.reset();
    cache().clear();
}

PanoramaService::Result PanoramaService::panoramaWithID(const std::string& panoramaID) const {
    if (m_failure) {
        return {std::nullopt, m_failure};
    }
    const Loaded& loaded = coverage();
    if (!loaded.coverage) {
        return {std::nullopt, loaded.error};
    }
    const std::string unknown = "no panorama has the identifier \"" + panoramaID + "\"";
    std::string_view rest(panoramaID);
    if (rest.substr(0, std::char_traits<char>::length(kIdentifierPrefix)) != kIdentifierPrefix) {
        return {std::nullopt, unknown};
    }
    rest.remove_prefix(std::char_traits<char>::length(kIdentifierPrefix));
    size_t lastDash = rest.rfind('-');
    size_t middleDash = lastDash == std::string_view::npos || lastDash == 0 ? std::string_view::npos
                                                                            : rest.rfind('-', lastDash - 1);
    if (middleDash == std::string_view::npos) {
        return {std::nullopt, unknown};
    }
    std::optional<int> row = gridIndex(rest.substr(middleDash + 1, lastDash - middleDash - 1));
    std::optional<int> column = gridIndex(rest.substr(lastDash + 1));
    std::string_view areaID = rest.substr(0, middleDash);
    for (const Area& area : loaded.coverage->areas) {
        if (area.id == areaID && row && column && *row <= area.lastRow && *column <= area.lastColumn) {
            return {panoramaAt(*loaded.coverage, area, *row, *column), std::nullopt};
        }
    }
    return {std::nullopt, unknown};
}

PanoramaService::Result PanoramaService::panoramaNearCoordinate(CLLocationCoordinate2D coordinate,
                                                                double radius) const {
    if (m_failure) {
        return {std::nullopt, m_failure};
    }
    if (!std::isfinite(coordinate.latitude) || !std::isfinite(coordinate.longitude) ||
        !CLLocationCoordinate2DIsValid(coordinate) || !std::isfinite(radius) || radius < 0) {
        return {std::nullopt, fmt::format("no search for panoramas within {} m of {},{}", radius,
                                          coordinate.latitude, coordinate.longitude)};
    }
    const Loaded& loaded = coverage();
    if (!loaded.coverage) {
        return {std::nullopt, loaded.error};
    }
    const Coverage& grid = *loaded.coverage;
    const Area* best = nullptr;
    double bestDistance = 0;
    CLLocationCoordinate2D bestPoint{0, 0};
    for (const Area& area : grid.areas) {
        CLLocationCoordinate2D clamped{std::clamp(coordinate.latitude, area.south, area.north),
                                       std::clamp(coordinate.longitude, area.west, area.east)};
        double distance = MapGeometryDistance(coordinate, clamped);
        if (distance <= radius && (best == nullptr || distance < bestDistance)) {
            best = &area;
            bestDistance = distance;
            bestPoint = clamped;
        }
    }
    if (best == nullptr) {
        return {};
    }
    int row = roundHalfUp((bestPoint.latitude - best->south) / grid.stepLatitude);
    int column = roundHalfUp((bestPoint.longitude - best->west) / grid.stepLongitude);
    return {panoramaAt(grid, *best, std::min(row, best->lastRow), std::min(column, best->lastColumn)),
            std::nullopt};
}
