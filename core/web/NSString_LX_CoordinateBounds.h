#pragma once
// Bounds text: the coordinate text of the south-west corner, a comma and the
// coordinate text of the north-east corner ("51.2,-0.5,51.7,0.3"). Pure
// functions, callable from any thread.

#include <string>
#include <string_view>

#include "platform/mapview/CoordinateBounds.h"

std::string stringWithCoordinateBounds(const CoordinateBounds& bounds);

// Parts 0-3 of the comma-separated text, each read by coordinateNumberValue,
// as south-west and north-east corners handed to the platform's two-corner
// constructor; further parts are ignored. Fewer than four parts give the
// bounds of (0,0),(0,0) and a log line.
CoordinateBounds coordinateBoundsValue(std::string_view text);
