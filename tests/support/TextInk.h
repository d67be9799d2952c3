#pragma once
// Where the painter's text ink falls: for tests that text stays inside the
// box its measurement gave it and inside the view that shows it.

#include <string>

class UIFont;
class UIView;

struct LineInk {
    int outside = 0;  // pixels with ink wholly outside the box
    int inside = 0;   // pixels with ink in it
};

// One line drawn by the painter (showPainterLine) at `scale` pixels a point
// into the box measurement gives it: its width in `font` (or `width`, when
// not negative) by the font's ascender above the baseline and descender below.
LineInk paintedLineInk(const std::string& text, const UIFont& font, double scale = 2, double width = -1);

// The pixels (at `scale`) that differ between `view` painted as it is and
// painted with its frame grown by `margin` points on every side, both where
// the view stands: the ink its bounds cut off. Suits content that stays put
// as the view grows around it (a centred line of text, say). The view's
// frame is restored.
int inkCutOffByBounds(UIView& view, double margin = 8, double scale = 2);
