#pragma once
// The process entry of the app: installs the standard-error filter, removes
// the temporary files of atomic writes a kill cut short in the app's data
// folder, then hands control to the application object with LXAppDelegate
// as its delegate.
// Main thread only.

#include <nlohmann/json.hpp>

// Launches the app (in the foreground, or in the background when
// `inBackground`, as a region event does). 0 when the delegate finished launching.
int LXApplicationMain(const nlohmann::json& launchOptions, bool inBackground = false);
