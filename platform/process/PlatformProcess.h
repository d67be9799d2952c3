#pragma once
// Ending the simulated process for the platform: every platform singleton
// that lives in the app's process (the application object, alerts,
// reachability, analytics, the map services' key, the URL cache, held URL
// loads, the first responder, animations, user defaults, notification
// observers) is dropped, as if the process had quit. What the device keeps
// stays: files, the location platform's kept state, the host map. The one
// list of them: LXResetCoreProcessState (core) and the test fixture call it.
// Main thread only.
void resetPlatformProcessState();

// What the platform reads from the device profile and keeps (the device's
// orientation and vendor identifier, images, touches in play, the main
// bundle's tables): dropped after the profile changes. The host's device
// change and the test fixture call it. Main thread only.
void resetPlatformDeviceState();
