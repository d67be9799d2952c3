#include "platform/mapview/MapViewServices.h"

#include "platform/log/Log.h"

namespace {
bool g_hasKey = false;
}

bool MapViewServices::provideAPIKey(const std::string& key) {
    g_hasKey = !key.empty();
    if (!g_hasKey) {
        LXLog("no API key for the map view");
    }
    return g_hasKey;
}

bool MapViewServices::hasAPIKey() { return g_hasKey; }

void MapViewServices::reset() { g_hasKey = false; }
