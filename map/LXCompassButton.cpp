/*
 * Draws the map's compass: a background button and a needle image. The owner feeds the map's
 * bearing into updateBearingTo(), and a tap animates the camera back to north.
 */
#include "map/LXCompassButton.h"

#include <numbers>

#include "map/LXMapView.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

LXCompassButton::LXCompassButton() : LXMapViewElement(CGRectMake(0, 0, kElementSize, kElementSize)) {
    addBackgroundButton(0.14, 0.21, true, [this] { compassTapped(); });
    m_pinImageView = addIconView(UIImage::imageNamed("compass_pin"), UIViewContentMode::ScaleAspectFit);
}

void LXCompassButton::updateBearingTo(int bearing) {
    // Degrees become radians with the sign flipped: a bearing of 90 gives -π/2, turning the needle
    // against the map.
    m_pinImageView->setTransform(CGAffineTransformMakeRotation(-bearing * std::numbers::pi / 180));
}

void LXCompassButton::compassTapped() {
    AnalyticsClient::sharedClient().logEvent("Compass Tapped");
    if (auto map = this->map()) {
        MapCameraPosition camera = map->camera();
        camera.bearing = 0;
        map->animateToCameraPosition(camera);
    }
}
