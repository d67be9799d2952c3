#include "core/ui/LXRectRoundedToPixels.h"

#include <cmath>

#include "core/ui/UIScreen_additions.h"
#include "platform/uikit/UIScreen.h"

CGRect LXRectRoundedToPixels(CGRect rect) {
    double pixel = pixelWidthInPoints(UIScreen::mainScreen());
    rect.origin.x = pixel * std::round(rect.origin.x / pixel);
    rect.origin.y = pixel * std::round(rect.origin.y / pixel);
    return rect;
}
