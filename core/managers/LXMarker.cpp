/*
 * Builds markers of a given kind and derives the info-window hash: the kind picks an icon name and
 * a ground anchor, with pins anchored at their bottom centre and dots and arrows at their centre.
 */
#include "core/managers/LXMarker.h"

#include "core/web/NSString_LX_Coordinates.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIImage.h"

namespace {
// Ground anchors are fractions of the icon: (0.5, 1.0) is the bottom centre, where a pin's tip
// sits.
constexpr CGPoint kPinAnchor{0.5, 1.0};
constexpr CGPoint kCentredAnchor{0.5, 0.5};
}  // namespace

// For example, status 2 with no title ends the text with "2" followed by kAbsentPlaceholder.
std::string LXMarker::MarkerHash::text() const {
    std::string out = coordinateText;
    out += address ? *address : kAbsentPlaceholder;
    out += std::to_string(streetViewStatus);
    out += title.empty() ? std::string(kAbsentPlaceholder) : title;
    return out;
}

std::shared_ptr<LXMarker> LXMarker::markerWithPosition(CLLocationCoordinate2D position, LXMarkerType type) {
    auto marker = std::make_shared<LXMarker>();
    marker->setPosition(position);
    marker->setMarkerType(type);
    return marker;
}

void LXMarker::setMarkerType(LXMarkerType type) {
    m_markerType = type;
    const char* iconName = nullptr;
    CGPoint anchor = kPinAnchor;
    switch (type) {
        case LXMarkerTypeSearchResult:
            iconName = "red_marker";
            break;
        case LXMarkerTypeBookmark:
            iconName = "grey_marker";
            break;
        case LXMarkerTypeDroppedPin:
            iconName = "orange_marker";
            break;
        case LXMarkerTypeCurrentLocation:
        case LXMarkerTypePanorama:
            // Their creators give these their arrow image after construction.
            anchor = kCentredAnchor;
            break;
        case LXMarkerTypeDirectionsStep:
            iconName = "directions_step_dot";
            anchor = kCentredAnchor;
            break;
        case LXMarkerTypeRouteEnd:
            iconName = "purple_marker";
            break;
        default:
            LXLog("UNKNOWN TYPE FOR LXMARKER: {}", static_cast<int32_t>(type));
            break;
    }
    // Current-location and panorama kinds leave iconName null, so whatever icon the marker already
    // has is kept.
    if (iconName) {
        setIcon(UIImage::imageNamed(iconName));
    }
    setGroundAnchor(anchor);
}

LXMarker::MarkerHash LXMarker::markerHash() const {
    // The title goes in as given; text() turns an empty one into the placeholder.
    return MarkerHash{stringWithCLLocationCoordinate(position()), m_address, m_streetViewStatus, title()};
}
