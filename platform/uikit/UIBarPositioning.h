#pragma once
// Where a bar sits, which decides how far its background reaches: a bar
// attached to the top of the screen reaches up behind the status bar.

enum class UIBarPosition { Any = 0, Bottom = 1, Top = 2, TopAttached = 3 };
