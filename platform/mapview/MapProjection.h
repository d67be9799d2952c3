#pragma once
// Converts between coordinates and a map view's points for one camera, view
// size and padding (a snapshot: it does not follow later camera moves).
// Spherical Mercator with a world 256 * 2^zoom points wide; the camera target
// sits at the centre of the padded rectangle and the map turns about it by the
// bearing. Tilt is kept in the camera but not drawn: the projection is the
// top-down one, so points and coordinates round-trip at any viewing angle.
// Usable from any thread.

#include "platform/coregraphics/CGGeometry.h"
#include "platform/mapview/MapCameraPosition.h"
#include "platform/uikit/UIGeometry.h"

struct MapVisibleRegion {
    CLLocationCoordinate2D nearLeft;
    CLLocationCoordinate2D nearRight;
    CLLocationCoordinate2D farLeft;
    CLLocationCoordinate2D farRight;
};

class MapProjection {
public:
    MapProjection(const MapCameraPosition& camera, CGSize viewSize, UIEdgeInsets padding);

    CGPoint pointForCoordinate(CLLocationCoordinate2D coordinate) const;
    CLLocationCoordinate2D coordinateForPoint(CGPoint point) const;
    // The view's corners (near = bottom of the screen).
    MapVisibleRegion visibleRegion() const;
    // Whether the coordinate shows inside the view's bounds.
    bool containsCoordinate(CLLocationCoordinate2D coordinate) const;
    // Points per metre at the camera target.
    double pointsForMeters(double meters, CLLocationCoordinate2D at) const;

    double worldSize() const { return m_worldSize; }
    CGPoint paddedCenter() const { return m_center; }

    // Position in the zoom-0 world (256 points wide, y down from ~85.05 N). Points above or
    // below the world read its edge latitude.
    static CGPoint worldPointForCoordinate(CLLocationCoordinate2D coordinate);
    static CLLocationCoordinate2D coordinateForWorldPoint(CGPoint point);

private:
    MapCameraPosition m_camera;
    CGSize m_viewSize;
    CGPoint m_center;
    double m_worldSize;
    CGPoint m_targetWorld;  // at this zoom
    double m_cos;
    double m_sin;
};
