#pragma once
// Where a panorama view looks from its panorama: the heading (degrees
// clockwise from north), the pitch (degrees above the horizon, negative
// below) and the zoom (1 shows the widest view, each step up halves the
// field of view). A value type, usable from any thread.

struct PanoramaCamera {
    // The platform's range; a camera handed to a view is pulled into it.
    static constexpr float kMinZoom = 1;
    static constexpr float kMaxZoom = 5;
    static constexpr double kMinPitch = -90;
    static constexpr double kMaxPitch = 90;
    // The horizontal field of view at zoom 1, in degrees.
    static constexpr double kWidestFieldOfView = 90;

    double heading = 0;
    double pitch = 0;
    float zoom = 1;

    // The horizontal field of view at this zoom, in degrees.
    double fieldOfView() const;
    // Heading wrapped into [0, 360), pitch and zoom clamped to the range; a
    // value that is not finite keeps `fallback`'s.
    PanoramaCamera clamped(const PanoramaCamera& fallback) const;
    PanoramaCamera clamped() const { return clamped(PanoramaCamera{}); }

    bool operator==(const PanoramaCamera&) const = default;
};

// A change to a panorama camera, made by one of the factories and handed to
// PanoramaView::updateCamera. A value type, usable from any thread.
class PanoramaCameraUpdate {
public:
    static PanoramaCameraUpdate setHeading(double heading) { return {Kind::Heading, heading}; }
    static PanoramaCameraUpdate setPitch(double pitch) { return {Kind::Pitch, pitch}; }
    static PanoramaCameraUpdate setZoom(float zoom) { return {Kind::Zoom, zoom}; }
    // Turns the heading by `degrees` (clockwise when positive).
    static PanoramaCameraUpdate rotateBy(double degrees) { return {Kind::Rotate, degrees}; }

    // The camera after the update, not yet clamped.
    PanoramaCamera apply(const PanoramaCamera& current) const;

private:
    enum class Kind { Heading, Pitch, Zoom, Rotate };
    PanoramaCameraUpdate(Kind kind, double value) : m_kind(kind), m_value(value) {}

    Kind m_kind;
    double m_value;
};
