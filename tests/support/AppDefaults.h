#pragma once
// What a device that has run the app before keeps in its user defaults.

#include <string>

// Help closed and the running version's news seen: nothing is presented over
// the map when the app launches.
void markHelpSeen();
// The same as host commands, one per line.
std::string helpSeenCommands();
