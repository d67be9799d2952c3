#pragma once
// The app's table-cell text style. Main thread only.

#include "platform/uikit/UITableViewCell.h"

// Main text in the regular font 15, white 0.11; detail text in the light font
// 13, white 0.18; both shrink to fit their width down to 0.8 of their size.
void configureCellLabels(UITableViewCell& cell);
