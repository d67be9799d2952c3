#pragma once
// The device as UIKit describes it, read from the simulated DeviceProfile:
// idiom, system name and version, model, name, orientation and the vendor
// identifier. Main thread only.

#include <filesystem>
#include <string>

#include "platform/uikit/UITraitCollection.h"

enum class UIDeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

inline constexpr const char* UIDeviceOrientationDidChangeNotification =
    "UIDeviceOrientationDidChangeNotification";

class UIDevice {
public:
    static UIDevice& currentDevice();
    // Tests: forget the orientation and the cached vendor identifier (the stored one stays).
    static void resetCurrentDevice();

    // Unspecified when the device profile says so: callers must cope with it.
    UIUserInterfaceIdiom userInterfaceIdiom() const;
    std::string systemName() const;
    std::string systemVersion() const;
    // "iPhone" or "iPad" (by idiom), "iPhone" when unspecified.
    std::string model() const;
    std::string name() const;

    UIDeviceOrientation orientation() const { return m_orientation; }
    // Rotation sets it; a change posts UIDeviceOrientationDidChangeNotification
    // (object: the device) while orientation notifications are generated.
    void setOrientation(UIDeviceOrientation orientation);
    void beginGeneratingDeviceOrientationNotifications() { ++m_generating; }
    void endGeneratingDeviceOrientationNotifications();
    bool isGeneratingDeviceOrientationNotifications() const { return m_generating > 0; }

    // An upper-case UUID, the same for every launch on this data folder (kept
    // in Library/identifierForVendor, written atomically); a new one when the
    // folder is new. An unreadable file is moved aside (.corrupt, then
    // .corrupt-2...) before a new identifier replaces it.
    std::string identifierForVendor();

private:
    UIDevice() = default;
    static std::filesystem::path vendorIdentifierPath();

    UIDeviceOrientation m_orientation = UIDeviceOrientation::Portrait;
    int m_generating = 1;  // UIKit generates them for any app that rotates
    std::string m_vendorIdentifier;
};
