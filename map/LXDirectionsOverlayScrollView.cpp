#include "map/LXDirectionsOverlayScrollView.h"

LXDirectionsOverlayScrollView::LXDirectionsOverlayScrollView() {
    setCanCancelContentTouches(true);
}

bool LXDirectionsOverlayScrollView::touchesShouldCancelInContentView(UIView* /*view*/) {
    return true;
}
