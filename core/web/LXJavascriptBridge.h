#pragma once
// The web bridge to the hosted page. Only the entry points that start-up and
// the life cycle call exist so far; each records the call in the log. The
// page loading, requests and replies follow with the bridge itself.
// Main thread only.

class LXJavascriptBridge {
public:
    static LXJavascriptBridge& sharedBridge();
    static void resetSharedBridge();

    // Loads the hosted page when it is neither loaded nor loading.
    void forceLoad();
    // Pushes the imperial/metric choice to the page.
    void updateUnitUsage();
    // Pushes the device's country to the page.
    void updateCurrentRegion();

    int forceLoadCount() const { return m_forceLoads; }

private:
    int m_forceLoads = 0;
};
