#pragma once
// Which edition is running (from the bundle identifier) and its per-edition
// values, read from the deployment settings "edition<N>.<name>", plus a few
// constant feature switches. No state: every answer is worked out again on
// each call. Callable from any thread.

#include <cstdint>
#include <string>

class LXProjectSettings {
public:
    LXProjectSettings() = delete;

    // 0 for the main edition, 1 for the sibling edition; never anything else.
    static int32_t appMode();
    static bool appModeIsEqual(int32_t mode);

    // Texts of the running edition; a missing setting gives "" (keys and the
    // secret with one log line each).
    static std::string appID();
    static std::string appName();
    static std::string analyticsKey();
    static std::string googleSDKKey();
    static std::string googleBrowserKey();
    static std::string googleStreetViewSecret();
    static std::string supportEmail();

    static bool shouldUseTranslucentElements();
    // Blur needs a system version of at least 8.0 (compared numerically).
    static bool shouldBlurTranslucentElements();
    static bool shouldUseExtendedFeatures();
    static bool shouldUseUndocumentedFeature(int32_t feature);
};
