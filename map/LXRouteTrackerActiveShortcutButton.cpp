/*
 * Builds the route-recorder shortcut like the other square map controls: a dark button that turns
 * 0.21 while pressed, under a white-tinted icon kept in proportion. The button is not stored, and
 * taps reach the map only while it still exists.
 */
#include "map/LXRouteTrackerActiveShortcutButton.h"

#include "core/ui/UIImage_TintableImage.h"
#include "map/LXMapView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"

LXRouteTrackerActiveShortcutButton::LXRouteTrackerActiveShortcutButton()
    : LXMapViewElement(CGRectMake(0, 0, kElementSize, kElementSize)) {
    addBackgroundButton(0.14, 0.21, true, [this] { routeShortcutTapped(); });
    addIconView(tintedImageWithStartColor(UIImage::imageNamed("route_tracker"), UIColor::colorWithWhite(1, 1),
                                          std::nullopt),
                UIViewContentMode::ScaleAspectFit);
}

void LXRouteTrackerActiveShortcutButton::routeShortcutTapped() {
    if (auto map = this->map()) {
        map->didTapRouteTrackingButton();
    }
}
