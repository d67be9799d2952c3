#include "platform/location/GPXTrack.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

#include <fmt/format.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include "platform/files/FileSystem.h"
#include "platform/intl/ISO8601.h"

namespace {

constexpr double kRadiansPerDegree = M_PI / 180.0;

struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
    void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};
using XmlText = std::unique_ptr<xmlChar, XmlFree>;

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

// The elements the reader cares about; everything else is Other.
enum class Element { Other, Gpx, Trk, Trkseg, Trkpt, Wpt, Ele, Time };

Element elementNamed(Element parent, std::string_view name) {
    switch (parent) {
        case Element::Gpx:
            return name == "trk" ? Element::Trk : name == "wpt" ? Element::Wpt : Element::Other;
        case Element::Trk:
            return name == "trkseg" ? Element::Trkseg : Element::Other;
        case Element::Trkseg:
            return name == "trkpt" ? Element::Trkpt : Element::Other;
        case Element::Trkpt:
        case Element::Wpt:
            return name == "ele" ? Element::Ele : name == "time" ? Element::Time : Element::Other;
        default:
            return Element::Other;
    }
}

// The first error the parser reports, with its line.
void keepFirstError(void* sink, xmlErrorPtr error) {
    auto* message = static_cast<std::string*>(sink);
    if (message->empty() && error) {
        std::string text = error->message ? std::string(trimmed(error->message)) : "unknown error";
        *message = fmt::format("not well-formed XML (line {}): {}", error->line, text);
    }
}

// Reads a GPX document element by element, so that no tree of the whole file
// is ever built: track points (every segment of every track, in file order)
// and waypoints are collected as they pass, each checked as it ends.
class PointReader {
public:
    // nullopt with `why` set when the file is malformed or a point is.
    std::optional<std::vector<GPXTrack::Point>> read(std::string_view xml, std::string& why);

private:
    struct List {
        std::vector<GPXTrack::Point> points;
        std::string error;  // the first problem, in file order
        const char* kind;
    };

    bool startPoint(xmlTextReader* reader, List& list);
    bool endPoint(List& list);
    bool endField(Element field);
    bool fail(List& list, std::string message);

    List m_track{{}, {}, "track point"};
    List m_waypoints{{}, {}, "waypoint"};
    List* m_current = nullptr;  // the list of the point being read
    GPXTrack::Point m_point;
    bool m_pointBroken = false;
    Element m_field = Element::Other;  // the <ele> or <time> being read
    int m_fieldDepth = 0;
    std::string m_text;
};

bool PointReader::fail(List& list, std::string message) {
    if (list.error.empty()) {
        list.error = std::move(message);
    }
    // Track points are always used, so their first problem ends the read; a
    // waypoint's counts only if the file turns out to have no track points.
    return &list != &m_track;
}

bool PointReader::startPoint(xmlTextReader* reader, List& list) {
    m_current = &list;
    m_point = {};
    m_pointBroken = !list.error.empty();
    if (m_pointBroken) {
        return true;  // a list that failed already takes no more points
    }
    if (list.points.size() >= GPXTrack::kMaximumPoints) {
        m_pointBroken = true;
        return fail(list, fmt::format("the file has more than {} points", GPXTrack::kMaximumPoints));
    }
    const std::string what = fmt::format("{} {}", list.kind, list.points.size() + 1);
    for (const auto& [name, range, target] :
         {std::tuple{"lat", 90.0, &m_point.latitude}, std::tuple{"lon", 180.0, &m_point.longitude}}) {
        XmlText value(xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name)));
        const std::string_view text = value ? reinterpret_cast<const char*>(value.get()) : "";
        std::optional<double> parsed = number(text);
        if (!parsed || *parsed < -range || *parsed > range) {
            m_pointBroken = true;
            return fail(list, value ? fmt::format("{} has an invalid {} \"{}\"", what, name, text)
                                    : fmt::format("{} has no {}", what, name));
        }
        *target = *parsed;
    }
    return true;
}

bool PointReader::endField(Element field) {
    if (!m_current || m_pointBroken) {
        return true;
    }
    const std::string what = fmt::format("{} {}", m_current->kind, m_current->points.size() + 1);
    if (field == Element::Ele) {
        m_point.elevation = number(m_text);
        if (!m_point.elevation) {
            m_pointBroken = true;
            return fail(*m_current, fmt::format("{} has an invalid ele \"{}\"", what, trimmed(m_text)));
        }
    } else {
        m_point.time = parseISO8601(trimmed(m_text));
        if (!m_point.time) {
            m_pointBroken = true;
            return fail(*m_current, fmt::format("{} has an invalid time \"{}\"", what, trimmed(m_text)));
        }
    }
    return true;
}

bool PointReader::endPoint(List& list) {
    if (!m_pointBroken) {
        list.points.push_back(m_point);
    }
    m_current = nullptr;
    return true;
}

std::optional<std::vector<GPXTrack::Point>> PointReader::read(std::string_view xml, std::string& why) {
    std::unique_ptr<xmlTextReader, XmlFree> reader(
        xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!reader) {
        why = xml.empty() ? "not well-formed XML: the file is empty" : "no memory for the XML reader";
        return std::nullopt;
    }
    std::string parseError;
    xmlTextReaderSetStructuredErrorHandler(reader.get(), keepFirstError, &parseError);

    std::vector<Element> path;  // the open elements, outermost first
    int status = 0;
    while ((status = xmlTextReaderRead(reader.get())) == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
            why = "the file declares a document type, which GPX does not use";
            return std::nullopt;
        }
        if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
            type == XML_READER_TYPE_WHITESPACE || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
            if (m_field != Element::Other) {
                if (const xmlChar* value = xmlTextReaderConstValue(reader.get())) {
                    m_text += reinterpret_cast<const char*>(value);
                }
            }
            continue;
        }
        const bool starts = type == XML_READER_TYPE_ELEMENT;
        if (!starts && type != XML_READER_TYPE_END_ELEMENT) {
            continue;
        }
        Element element = Element::Other;
        if (starts) {
            const xmlChar* name = xmlTextReaderConstLocalName(reader.get());
            const std::string_view local = name ? reinterpret_cast<const char*>(name) : "";
            if (path.empty()) {
                if (local != "gpx") {
                    why = "the root element is not <gpx>";
                    return std::nullopt;
                }
                element = Element::Gpx;
            } else {
                element = elementNamed(path.back(), local);
            }
            path.push_back(element);
        } else if (!path.empty()) {
            element = path.back();
        }
        // An empty element (<trkpt .../>) starts and ends in one node.
        const bool ends = !starts || xmlTextReaderIsEmptyElement(reader.get()) == 1;
        bool goOn = true;
        if (starts) {
            if (element == Element::Trkpt || element == Element::Wpt) {
                goOn = startPoint(reader.get(), element == Element::Trkpt ? m_track : m_waypoints);
            } else if ((element == Element::Ele || element == Element::Time) && m_field == Element::Other) {
                m_field = element;
                m_fieldDepth = static_cast<int>(path.size());
                m_text.clear();
            }
        }
        if (goOn && ends) {
            if (m_field != Element::Other && static_cast<int>(path.size()) == m_fieldDepth) {
                goOn = endField(std::exchange(m_field, Element::Other));
            } else if (element == Element::Trkpt) {
                goOn = endPoint(m_track);
            } else if (element == Element::Wpt) {
                goOn = endPoint(m_waypoints);
            }
            path.pop_back();
        }
        if (!goOn) {
            why = m_track.error;
            return std::nullopt;
        }
    }
    if (status != 0) {
        why = parseError.empty() ? "not well-formed XML: unknown error" : parseError;
        return std::nullopt;
    }
    if (!m_track.points.empty()) {
        return std::move(m_track.points);
    }
    if (!m_waypoints.error.empty()) {
        why = m_waypoints.error;
        return std::nullopt;
    }
    return std::move(m_waypoints.points);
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

    std::optional<std::vector<Point>> points = PointReader().read(xml, why);
    if (!points) {
        return std::nullopt;
    }
    GPXTrack track;
    track.m_points = std::move(*points);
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
    std::string text;
    FileStatus read = FileSystem::current().readFile(file, &text, kMaximumFileSize);
    if (read.isTooLarge()) {
        why = fmt::format("{} is larger than {} bytes", file.string(), kMaximumFileSize);
        return std::nullopt;
    }
    if (!read) {
        why = fmt::format("can't read {}", read.message());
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
