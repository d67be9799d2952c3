#pragma once
// What a view draws where it should not: the pixels of a painted window,
// outside a rectangle, that change when the view is hidden. For pictures
// of sheets and bars: a sheet's content below its edge, a bar's background
// above it.

#include <ostream>

#include "platform/coregraphics/CGGeometry.h"

class UIView;

struct StrayInk {
    int pixels = 0;  // -1: the window could not be painted
    CGRect box{};    // around the pixels found, in window points (scale 1)
};

std::ostream& operator<<(std::ostream& out, const StrayInk& ink);

// Paints `root` (a window, with its status bar) at scale 1 with `view` shown,
// then hidden, and compares the pictures outside `frame` (in `root`'s points,
// widened by a pixel each side for the smoothing along its edges).
StrayInk inkOutside(const UIView& root, UIView& view, const CGRect& frame);
