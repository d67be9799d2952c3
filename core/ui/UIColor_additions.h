#pragma once
// The bar-button title colours: opaque greys for the normal, highlighted and
// disabled states. Pure functions, callable from any thread.

#include "platform/uikit/UIColor.h"

UIColor barButtonItemDefaultColour();
UIColor barButtonItemHighlightedColour();
UIColor barButtonItemDisabledColour();
