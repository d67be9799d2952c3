#pragma once
// Placing views on whole device pixels of the main screen, so that edges
// stay sharp. Main thread only.

#include "platform/coregraphics/CGGeometry.h"

// The rectangle with x and y rounded to the nearest device pixel (halves away
// from zero); width and height unchanged.
CGRect LXRectRoundedToPixels(CGRect rect);
