#pragma once
// Spherical geometry on a sphere of radius kMapEarthRadius metres. Angles in
// degrees, headings clockwise from north in [-180, 180). Pure functions,
// usable from any thread.

#include <vector>

#include "platform/location/CLLocationCoordinate2D.h"

inline constexpr double kMapEarthRadius = 6371009;

// Great-circle distance in metres.
double MapGeometryDistance(CLLocationCoordinate2D from, CLLocationCoordinate2D to);
// Initial heading of the great circle from `from` to `to`; 0 for equal points.
double MapGeometryHeading(CLLocationCoordinate2D from, CLLocationCoordinate2D to);
// The point `distance` metres from `from` along the great circle leaving at `heading`.
CLLocationCoordinate2D MapGeometryOffset(CLLocationCoordinate2D from, double distance, double heading);
// Sum of the great-circle lengths of the path's segments.
double MapGeometryLength(const std::vector<CLLocationCoordinate2D>& path);
// Whether `point` lies within `radius` metres of `center`.
bool MapGeometryCircleContains(CLLocationCoordinate2D center, double radius, CLLocationCoordinate2D point);
// The shortest distance in metres from `point` to the path, whose segments are
// great-circle arcs when `geodesic`, else rhumb lines (straight on the
// Mercator map). An empty path is infinitely far.
double MapGeometryDistanceToPath(CLLocationCoordinate2D point,
                                 const std::vector<CLLocationCoordinate2D>& path, bool geodesic);
// Whether `point` lies within `tolerance` metres of the path (edges included).
bool MapGeometryIsLocationOnPath(CLLocationCoordinate2D point,
                                 const std::vector<CLLocationCoordinate2D>& path, bool geodesic,
                                 double tolerance);
