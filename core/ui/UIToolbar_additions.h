#pragma once
// The app's toolbar colours (the map screen's toolbar). Main thread only.

#include "platform/uikit/UIToolbar.h"

// The navigation bar's colours without its title look: white items on a
// dark bar (white 0.11 at alpha 0.85 when translucent, else opaque white
// 0.21) and, when translucent, the blur behind the toolbar.
void configureColourSchemeWithTranslucency(UIToolbar& toolbar, bool translucent);
