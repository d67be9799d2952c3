#pragma once
// A plain picture of a map view, for screenshots of screens with a map: a
// background in the map type's colour with a graticule, the outlines of the
// tiles each tile layer would load (nothing is fetched), circles, polylines
// in their colours and widths, markers as their icons (or a simple pin), the
// selected marker's bubble and the my-location dot. Main thread only.

#include <cairo.h>

class MapView;

// Draws `map` with its bounds rectangle at the origin of the context's
// current user space, clipped to it. The context's state is restored.
void paintMapView(cairo_t* cr, const MapView& map);

// Lets the UIKit painter draw map views and panorama views (snapshots of the
// screen). Once per process.
void registerMapViewPainter();
