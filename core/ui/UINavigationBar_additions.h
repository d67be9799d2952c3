#pragma once
// The app's navigation-bar colours. Every screen applies them to its
// navigation controller's bar when it is set up or comes on screen. Main
// thread only.

#include "platform/uikit/UINavigationBar.h"

// White items on a dark bar (white 0.11 at alpha 0.85 when translucent, else
// opaque white 0.21), the title in the regular app font 18, and, when
// translucent, the blur behind the bar and the status bar.
void configureColourSchemeWithTranslucency(UINavigationBar& bar, bool translucent);
