#include "platform/mapview/PanoramaCamera.h"

#include <algorithm>
#include <cmath>

double PanoramaCamera::fieldOfView() const {
    return kWidestFieldOfView / std::exp2(static_cast<double>(zoom) - 1);
}

PanoramaCamera PanoramaCamera::clamped(const PanoramaCamera& fallback) const {
    PanoramaCamera out;
    double h = std::isfinite(heading) ? heading : fallback.heading;
    h = std::fmod(h, 360.0);
    if (h < 0) {
        h += 360;
    }
    // fmod of a tiny negative number plus 360 rounds to 360 itself.
    out.heading = h >= 360 ? 0 : h;
    out.pitch = std::clamp(std::isfinite(pitch) ? pitch : fallback.pitch, kMinPitch, kMaxPitch);
    // Clamped as a float: an infinite zoom never reaches an integer.
    out.zoom = std::clamp(std::isnan(zoom) ? fallback.zoom : zoom, kMinZoom, kMaxZoom);
    return out;
}

PanoramaCamera PanoramaCameraUpdate::apply(const PanoramaCamera& current) const {
    PanoramaCamera next = current;
    switch (m_kind) {
        case Kind::Heading:
            next.heading = m_value;
            break;
        case Kind::Pitch:
            next.pitch = m_value;
            break;
        case Kind::Zoom:
            // Narrowed within float's range: the view clamps it to its own later.
            next.zoom =
                std::isnan(m_value) ? current.zoom : static_cast<float>(std::clamp(m_value, -1e9, 1e9));
            break;
        case Kind::Rotate:
            next.heading = current.heading + m_value;
            break;
    }
    return next;
}
