#pragma once
// The device's screen: its bounds in points for the current interface
// orientation (portrait dimensions swapped in landscape, as iOS 8 reports
// them), its scale, and the status bar the system draws across the top.
// The one screen follows DeviceProfile::current(): when the device changes
// (a new test, a changed profile) it starts again upright with the status
// bar shown. Main thread only.

#include <cstdint>
#include <string>

#include "platform/coregraphics/CGGeometry.h"

enum class UIInterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

enum UIInterfaceOrientationMask : uint32_t {
    UIInterfaceOrientationMaskPortrait = 1 << 1,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
    UIInterfaceOrientationMaskLandscapeRight = 1 << 3,
    UIInterfaceOrientationMaskLandscapeLeft = 1 << 4,
    UIInterfaceOrientationMaskLandscape = (1 << 3) | (1 << 4),
    UIInterfaceOrientationMaskAll = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4),
    UIInterfaceOrientationMaskAllButUpsideDown = (1 << 1) | (1 << 3) | (1 << 4),
};

inline bool UIInterfaceOrientationIsLandscape(UIInterfaceOrientation orientation) {
    return orientation == UIInterfaceOrientation::LandscapeLeft ||
           orientation == UIInterfaceOrientation::LandscapeRight;
}
inline bool UIInterfaceOrientationIsPortrait(UIInterfaceOrientation orientation) {
    return orientation == UIInterfaceOrientation::Portrait ||
           orientation == UIInterfaceOrientation::PortraitUpsideDown;
}
// The mask bit of one orientation (0 for Unknown).
inline uint32_t UIInterfaceOrientationMaskFor(UIInterfaceOrientation orientation) {
    return orientation == UIInterfaceOrientation::Unknown ? 0u : 1u << static_cast<int>(orientation);
}
// "Portrait", "LandscapeLeft"... for logs and test names.
std::string UIInterfaceOrientationName(UIInterfaceOrientation orientation);

class UIScreen {
public:
    static UIScreen& mainScreen();

    // (0, 0, width, height) in points for the current orientation.
    CGRect bounds() const;
    // The part of the bounds an app's window content may use: the bounds
    // below the status bar while it shows (the whole bounds while it doesn't).
    CGRect applicationFrame() const;
    // The screen's size held upright.
    CGSize portraitSize() const { return m_portraitSize; }
    double scale() const { return m_scale; }
    // Pixels per point of the panel itself (the Plus phones downsample their 3x rendering).
    double nativeScale() const;

    UIInterfaceOrientation interfaceOrientation() const { return m_orientation; }
    // Windows call this while they rotate (UIWindow::rotate); nothing else moves.
    void setInterfaceOrientation(UIInterfaceOrientation orientation);

    // The status bar: 20 points tall, hidden when the app hides it and on
    // phones held sideways (iOS 8 drops it there).
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden) { m_statusBarHidden = hidden; }
    double statusBarHeight() const;
    static constexpr double kStatusBarHeight = 20;

    // Tests: back to the current device's screen, upright, status bar shown.
    static void resetMainScreen();

private:
    UIScreen() = default;
    void refreshIfDeviceChanged();
    void loadFromDevice();

    CGSize m_portraitSize{};
    double m_scale = 1;
    bool m_pad = false;
    UIInterfaceOrientation m_orientation = UIInterfaceOrientation::Portrait;
    bool m_statusBarHidden = false;
    // What the screen was built from, to notice a changed device.
    std::string m_deviceKey;
};
