#pragma once
// The size of one device pixel. Main thread only.

class UIScreen;

// 1 / the screen's scale: 0.5 on a 2x screen.
double pixelWidthInPoints(const UIScreen& screen);
