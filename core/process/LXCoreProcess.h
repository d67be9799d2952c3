#pragma once
// Ending the simulated process below the app: what the app would have written
// reaches the disk, the application object (with its delegate and screens)
// goes first, then every core service (the bridge, the location service, the
// managers, the store, the watch link and the rating prompt), then the
// platform's singletons; the next use starts from what is on disk. The one
// list of core's singletons: LXResetProcessState (app) and the core test
// fixture call it. Main thread only.

void LXResetCoreProcessState();
