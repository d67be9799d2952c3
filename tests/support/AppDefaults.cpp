#include "tests/support/AppDefaults.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {
constexpr const char* kHelpSeenKey = "Show How To Details";
constexpr const char* kLastVersionSeenKey = "kLastVersionNewFeaturesShownFor";
}  // namespace

void markHelpSeen() {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(true, kHelpSeenKey);
    defaults.setString(NSBundle::mainBundle().infoString("CFBundleVersion"), kLastVersionSeenKey);
}

std::string helpSeenCommands() {
    return std::string("defaults set \"") + kHelpSeenKey + "\" true\ndefaults set " + kLastVersionSeenKey +
           " \"" + NSBundle::mainBundle().infoString("CFBundleVersion") + "\"\n";
}
