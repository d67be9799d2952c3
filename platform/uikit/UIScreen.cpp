/*
 * Describes the one screen, rebuilt from the current device profile whenever a key made from the
 * profile's fields changes. mainScreen checks that key on every call, so a changed profile is
 * picked up at the next access, and the reload puts the screen back upright with the status bar
 * shown. bounds swaps the stored portrait size in landscape, applicationFrame takes the status bar
 * height off it, and nativeScale special-cases the 414-point 3x phones.
 */
#include "platform/uikit/UIScreen.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/device/DeviceProfile.h"

namespace {

// Any difference in these fields, joined with '|', makes mainScreen reload.
std::string deviceKey(const DeviceProfile& device) {
    return fmt::format("{}|{}|{}|{}|{}|{}", device.dataDir.string(), static_cast<int>(device.idiom),
                       device.screenWidth, device.screenHeight, device.scale, device.name);
}

// The Plus phones render at 3x and scale the result down to a 1080-pixel-wide panel.
constexpr double kPlusPanelPixelsWide = 1080;
// nativeScale then gives 1080 / 414, about 2.61 instead of 3.
constexpr double kPlusPointsWide = 414;

}  // namespace

std::string UIInterfaceOrientationName(UIInterfaceOrientation orientation) {
    switch (orientation) {
        case UIInterfaceOrientation::Portrait:
            return "Portrait";
        case UIInterfaceOrientation::PortraitUpsideDown:
            return "PortraitUpsideDown";
        case UIInterfaceOrientation::LandscapeLeft:
            return "LandscapeLeft";
        case UIInterfaceOrientation::LandscapeRight:
            return "LandscapeRight";
        // Unknown, and any value outside the enumerators, falls through to "Unknown".
        case UIInterfaceOrientation::Unknown:
            break;
    }
    return "Unknown";
}

UIScreen& UIScreen::mainScreen() {
    static UIScreen screen;
    // Every access checks the device, so a reload can reset orientation and the status bar between
    // two calls.
    screen.refreshIfDeviceChanged();
    return screen;
}

void UIScreen::refreshIfDeviceChanged() {
    if (deviceKey(DeviceProfile::current()) != m_deviceKey) {
        loadFromDevice();
    }
}

void UIScreen::loadFromDevice() {
    const DeviceProfile& device = DeviceProfile::current();
    m_deviceKey = deviceKey(device);
    // Profiles give portrait dimensions, but a hand-written one may not.
    m_portraitSize = {std::min(device.screenWidth, device.screenHeight),
                      std::max(device.screenWidth, device.screenHeight)};
    // A zero, negative or NaN scale becomes 1.
    m_scale = device.scale > 0 ? device.scale : 1;
    m_pad = device.idiom == DeviceIdiom::Pad;
    // A reload discards any orientation a window set and shows the status bar again.
    m_orientation = UIInterfaceOrientation::Portrait;
    m_statusBarHidden = false;
}

void UIScreen::resetMainScreen() {
    // mainScreen may already have reloaded; loading again forces the reset even when the device
    // did not change.
    UIScreen& screen = mainScreen();
    screen.loadFromDevice();
}

CGRect UIScreen::bounds() const {
    if (UIInterfaceOrientationIsLandscape(m_orientation)) {
        // For example, portrait 320x568 gives (0, 0, 568, 320) in landscape.
        return {{0, 0}, {m_portraitSize.height, m_portraitSize.width}};
    }
    return {{0, 0}, m_portraitSize};
}

CGRect UIScreen::applicationFrame() const {
    CGRect frame = bounds();
    const double bar = statusBarHeight();
    // For example, bounds 320x568 with a 20-point bar give (0, 20, 320, 548).
    frame.origin.y += bar;
    frame.size.height -= bar;
    return frame;
}

double UIScreen::nativeScale() const {
    // Only a phone, not a pad, at 3x and 414 points wide gets the downsampled panel scale.
    if (!m_pad && m_scale == 3 && m_portraitSize.width == kPlusPointsWide) {
        return kPlusPanelPixelsWide / kPlusPointsWide;
    }
    return m_scale;
}

void UIScreen::setInterfaceOrientation(UIInterfaceOrientation orientation) {
    // Unknown is ignored, so the orientation stays as it was.
    if (orientation != UIInterfaceOrientation::Unknown) {
        m_orientation = orientation;
    }
}

double UIScreen::statusBarHeight() const {
    // A pad keeps its bar in landscape; a phone in landscape reports 0.
    if (m_statusBarHidden || (!m_pad && UIInterfaceOrientationIsLandscape(m_orientation))) {
        return 0;
    }
    return kStatusBarHeight;
}
