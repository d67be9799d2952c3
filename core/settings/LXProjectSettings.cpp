#include "core/settings/LXProjectSettings.h"

#include <map>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringCompare.h"
#include "platform/settings/Settings.h"

namespace {

// The main edition's identifier really ends in a hyphen.
constexpr const char* kMainEditionBundleIdentifier = "com.Tamsworth.Wayfel-";
constexpr const char* kSiblingEditionBundleIdentifier = "com.Tamsworth.Corvane";

std::string editionKey(const char* name) {
    return "edition" + std::to_string(LXProjectSettings::appMode()) + "." + name;
}

std::string editionValue(const char* name) {
    return Settings::shared().value(editionKey(name)).value_or("");
}

std::string requiredEditionValue(const char* name, const char* whatNeedsIt) {
    return Settings::shared().require(editionKey(name), whatNeedsIt).value_or("");
}

}  // namespace

int32_t LXProjectSettings::appMode() {
    std::string identifier = NSBundle::mainBundle().bundleIdentifier();
    if (identifier == kMainEditionBundleIdentifier) {
        return 0;
    }
    return identifier == kSiblingEditionBundleIdentifier ? 1 : 0;
}

bool LXProjectSettings::appModeIsEqual(int32_t mode) {
    return appMode() == mode;
}

std::string LXProjectSettings::appID() {
    return editionValue("appID");
}

std::string LXProjectSettings::appName() {
    return NSBundle::mainBundle().localizedStringForKey(
        appMode() == 1 ? "APP_NAME_VELMORA" : "APP_NAME_WAYFEL", "");
}

std::string LXProjectSettings::analyticsKey() {
    return requiredEditionValue("analyticsKey", "analytics");
}

std::string LXProjectSettings::googleSDKKey() {
    return requiredEditionValue("googleSDKKey", "the map view");
}

std::string LXProjectSettings::googleBrowserKey() {
    return requiredEditionValue("googleBrowserKey", "loading the hosted page and street-level images");
}

std::string LXProjectSettings::googleStreetViewSecret() {
    return requiredEditionValue("googleStreetViewSecret", "signing street-level image URLs");
}

std::string LXProjectSettings::supportEmail() {
    return editionValue("supportEmail");
}

bool LXProjectSettings::shouldUseTranslucentElements() {
    return true;
}

bool LXProjectSettings::shouldBlurTranslucentElements() {
    return compareNumeric(DeviceProfile::current().systemVersion, "8.0") !=
           NSComparisonResult::OrderedAscending;
}

bool LXProjectSettings::shouldUseExtendedFeatures() {
    return true;
}

bool LXProjectSettings::shouldUseUndocumentedFeature(int32_t feature) {
    static const std::map<uint32_t, bool> kFeatures{{0, true}, {1, true}};
    auto it = kFeatures.find(static_cast<uint32_t>(feature));
    return it != kFeatures.end() && it->second;
}
