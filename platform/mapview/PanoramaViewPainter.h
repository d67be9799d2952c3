#pragma once
// A placeholder picture of a panorama view, so snapshots show where the
// camera looks: sky and ground split by the horizon (which moves with the
// pitch), compass marks along the horizon that slide with the heading, the
// links as chevrons on the ground, and a caption with the panorama's
// identifier, heading, pitch and zoom. Without a panorama: a dark view that
// says so. Main thread only.

#include <cairo.h>

class PanoramaView;

// Draws `view` with its bounds rectangle at the origin of the context's
// current user space, clipped to it. The context's state is restored.
void paintPanoramaView(cairo_t* cr, const PanoramaView& view);
