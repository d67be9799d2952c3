#pragma once
// Ending the simulated process: every service the app made is dropped, as if
// the process had quit, so the next launch starts from what is on disk.
// Tests and the host's relaunch use it. Main thread only.

void LXResetProcessState();
