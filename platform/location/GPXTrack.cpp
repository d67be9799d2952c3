#include "platform/location/GPXTrack.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>

#include <fmt/format.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "platform/files/FileSystem.h"
#include "platform/intl/ISO8601.h"

namespace {

constexpr double kRadiansPerDegree = M_PI / 180.0;

struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
using XmlText = std::unique_ptr<xmlChar, XmlFree>;

bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name));
}

std::string_view trimmed(std::string_view text) {
    const char* space = " \t\r\n";
    size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::optional<double> number(std::string_view text) {
    text = trimmed(text);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string attribute(const xmlNode* node, const char* name, bool* present) {
    XmlText value(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
    *present = value != nullptr;
    return value ? reinterpret_cast<const char*>(value.get()) : "";
}

std::string content(const xmlNode* node) {
    XmlText value(xmlNodeGetContent(node));
    return value ? reinterpret_cast<const char*>(value.get()) : "";
}

// One trkpt or wpt; `what` names it in error texts ("track point 3").
std::optional<GPXTrack::Point> readPoint(const xmlNode* node, const std::string& what, std::string* error) {
    GPXTrack::Point point;
    bool present = false;
    std::string lat = attribute(node, "lat", &present);
    std::optional<double> latitude = number(lat);
    if (!latitude || *latitude < -90 || *latitude > 90) {
        *error = present ? fmt::format("{} has an invalid lat \"{}\"", what, lat) : what + " has no lat";
        return std::nullopt;
    }
    std::string lon = attribute(node, "lon", &present);
    std::optional<double> longitude = number(lon);
    if (!longitude || *longitude < -180 || *longitude > 180) {
        *error = present ? fmt::format("{} has an invalid lon \"{}\"", what, lon) : what + " has no lon";
        return std::nullopt;
    }
    point.latitude = *latitude;
    point.longitude = *longitude;
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (named(child, "ele")) {
            std::string text = content(child);
            point.elevation = number(text);
            if (!point.elevation) {
                *error = fmt::format("{} has an invalid ele \"{}\"", what, trimmed(text));
                return std::nullopt;
            }
        } else if (named(child, "time")) {
            std::string text = content(child);
            point.time = parseISO8601(trimmed(text));
            if (!point.time) {
                *error = fmt::format("{} has an invalid time \"{}\"", what, trimmed(text));
                return std::nullopt;
            }
        }
    }
    return point;
}

// Initial great-circle bearing from `from` to `to`, degrees clockwise from true north.
double bearing(const GPXTrack::Point& from, const GPXTrack::Point& to) {
    double lat1 = from.latitude * kRadiansPerDegree;
    double lat2 = to.latitude * kRadiansPerDegree;
    double dLon = (to.longitude - from.longitude) * kRadiansPerDegree;
    double y = std::sin(dLon) * std::cos(lat2);
    double x = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon);
    double degrees = std::atan2(y, x) / kRadiansPerDegree;
    return degrees < 0 ? degrees + 360 : degrees;
}

}  // namespace

std::optional<GPXTrack> GPXTrack::parse(std::string_view xml, std::string* error) {
    std::string ignored;
    std::string& why = error ? *error : ignored;
    if (xml.size() > kMaximumFileSize) {
        why = fmt::format("the file is larger than {} bytes", kMaximumFileSize);
        return std::nullopt;
    }
    // GPX needs no document type; refusing one up front means no entity is
    // ever declared, so none can be expanded however the parser is set up.
    constexpr std::string_view kDoctype = "<!doctype";
    auto doctype = std::search(xml.begin(), xml.end(), kDoctype.begin(), kDoctype.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
    if (doctype != xml.end()) {
        why = "the file declares a document type, which GPX does not use";
        return std::nullopt;
    }

    std::unique_ptr<xmlParserCtxt, XmlFree> context(xmlNewParserCtxt());
    if (!context) {
        why = "no memory for the XML parser";
        return std::nullopt;
    }
    std::unique_ptr<xmlDoc, XmlFree> doc(
        xmlCtxtReadMemory(context.get(), xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        const xmlError* last = xmlCtxtGetLastError(context.get());
        std::string message = last && last->message ? std::string(trimmed(last->message)) : "unknown error";
        why = last ? fmt::format("not well-formed XML (line {}): {}", last->line, message)
                   : "not well-formed XML: " + message;
        return std::nullopt;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !named(root, "gpx")) {
        why = "the root element is not <gpx>";
        return std::nullopt;
    }

    GPXTrack track;
    auto add = [&](const xmlNode* node, const char* kind) {
        if (track.m_points.size() >= kMaximumPoints) {
            why = fmt::format("the file has more than {} points", kMaximumPoints);
            return false;
        }
        std::optional<Point> point =
            readPoint(node, fmt::format("{} {}", kind, track.m_points.size() + 1), &why);
        if (!point) {
            return false;
        }
        track.m_points.push_back(*point);
        return true;
    };
    for (const xmlNode* trk = root->children; trk; trk = trk->next) {
        if (!named(trk, "trk")) {
            continue;
        }
        for (const xmlNode* segment = trk->children; segment; segment = segment->next) {
            if (!named(segment, "trkseg")) {
                continue;
            }
            for (const xmlNode* point = segment->children; point; point = point->next) {
                if (named(point, "trkpt") && !add(point, "track point")) {
                    return std::nullopt;
                }
            }
        }
    }
    if (track.m_points.empty()) {
        for (const xmlNode* point = root->children; point; point = point->next) {
            if (named(point, "wpt") && !add(point, "waypoint")) {
                return std::nullopt;
            }
        }
    }
    if (track.m_points.empty()) {
        why = "the file has no track points or waypoints";
        return std::nullopt;
    }
    bool timed =
        std::all_of(track.m_points.begin(), track.m_points.end(), [](const Point& p) { return p.time; });
    for (size_t i = 1; timed && i < track.m_points.size(); ++i) {
        if (*track.m_points[i].time < *track.m_points[i - 1].time) {
            why = fmt::format("point {} is earlier than the point before it", i + 1);
            return std::nullopt;
        }
    }
    return track;
}

std::optional<GPXTrack> GPXTrack::load(const std::filesystem::path& file, std::string* error) {
    std::string ignored;
    std::string& why = error ? *error : ignored;
    // One byte past the limit is enough to tell a file that is too large.
    std::string text;
    FileStatus read = FileSystem::current().read(file, kMaximumFileSize + 1, &text);
    if (!read) {
        why = fmt::format("can't read {}", read.message());
        return std::nullopt;
    }
    if (text.size() > kMaximumFileSize) {
        why = fmt::format("{} is larger than {} bytes", file.string(), kMaximumFileSize);
        return std::nullopt;
    }
    std::optional<GPXTrack> track = parse(text, &why);
    if (!track) {
        why = fmt::format("{}: {}", file.filename().string(), why);
    }
    return track;
}

std::vector<double> GPXTrack::offsets() const {
    std::vector<double> result;
    result.reserve(m_points.size());
    bool timed = std::all_of(m_points.begin(), m_points.end(), [](const Point& p) { return p.time; });
    for (size_t i = 0; i < m_points.size(); ++i) {
        result.push_back(timed ? *m_points[i].time - *m_points[0].time : static_cast<double>(i));
    }
    return result;
}

std::vector<CLLocation> GPXTrack::locations(double start, double horizontalAccuracy,
                                            double verticalAccuracy) const {
    std::vector<double> times = offsets();
    std::vector<CLLocation> result;
    result.reserve(m_points.size());
    for (size_t i = 0; i < m_points.size(); ++i) {
        const Point& point = m_points[i];
        double course = -1;
        double speed = -1;
        if (i > 0 && times[i] > times[i - 1]) {
            const Point& before = m_points[i - 1];
            double metres = CLLocation(point.latitude, point.longitude)
                                .distanceFromLocation(CLLocation(before.latitude, before.longitude));
            speed = metres / (times[i] - times[i - 1]);
            course = metres > 0 ? bearing(before, point) : -1;
        }
        result.emplace_back(CLLocationCoordinate2DMake(point.latitude, point.longitude),
                            point.elevation.value_or(0), horizontalAccuracy,
                            point.elevation ? verticalAccuracy : -1, course, speed, start + times[i]);
    }
    return result;
}
