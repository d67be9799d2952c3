#pragma once
// The map-view platform's process-wide services: the API key it is given at
// launch. Main thread only.

#include <string>

class MapViewServices {
public:
    // false when the key is empty (the map view then draws no vendor content).
    static bool provideAPIKey(const std::string& key);
    static bool hasAPIKey();
    static void reset();
};
