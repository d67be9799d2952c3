/*
 * Builds the nearby-search control: a full-size dark button (white 0.14, and 0.21 while pressed)
 * with a white-tinted radar icon stretched over it. Taps go to the map only while it still exists.
 */
#include "map/LXRadarSearchButton.h"

#include "core/ui/UIImage_TintableImage.h"
#include "map/LXMapView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"

LXRadarSearchButton::LXRadarSearchButton() : LXMapViewElement(CGRectMake(0, 0, kElementSize, kElementSize)) {
    m_mainButton = addBackgroundButton(0.14, 0.21, true, [this] { radarSearchTapped(); });
    addIconView(
        tintedImageWithStartColor(UIImage::imageNamed("radar"), UIColor::colorWithWhite(1, 1), std::nullopt),
        UIViewContentMode::ScaleToFill);
}

void LXRadarSearchButton::radarSearchTapped() {
    if (auto map = this->map()) {
        map->didTapRadarButton();
    }
}
