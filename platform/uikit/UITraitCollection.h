#pragma once
// Traits: size classes, idiom and scale, as a value. Any thread.

#include <string>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/device/DeviceProfile.h"

enum class UIUserInterfaceSizeClass { Unspecified = 0, Compact = 1, Regular = 2 };

enum class UIUserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

struct UITraitCollection {
    UIUserInterfaceSizeClass horizontalSizeClass = UIUserInterfaceSizeClass::Unspecified;
    UIUserInterfaceSizeClass verticalSizeClass = UIUserInterfaceSizeClass::Unspecified;
    UIUserInterfaceIdiom userInterfaceIdiom = UIUserInterfaceIdiom::Unspecified;
    double displayScale = 0;

    bool operator==(const UITraitCollection&) const = default;

    // The traits of the current device for a window of `size` points. A pad
    // is regular tall, and regular wide unless the window is narrower than
    // kPadRegularMinimumWidth (a side-by-side window). A phone is compact
    // wide, and compact tall in landscape (except the Plus size, regular wide
    // in landscape, as iOS 8 does).
    static UITraitCollection forDevice(const DeviceProfile& device, const CGSize& windowSize);

    // "{w: Compact, h: Regular, Phone, @2x}" for logs and test messages.
    std::string description() const;

    static constexpr double kPadRegularMinimumWidth = 600;
    // A phone whose longer side reaches this is a Plus.
    static constexpr double kPlusPhoneMinimumHeight = 736;
};
