#include "core/ui/UIScreen_additions.h"

#include "platform/uikit/UIScreen.h"

double pixelWidthInPoints(const UIScreen& screen) {
    return 1.0 / screen.scale();
}
