#include "platform/uikit/UIDevice.h"

#include <fstream>
#include <memory>
#include <random>
#include <regex>

#include <fmt/format.h>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/log/Log.h"

namespace {
std::unique_ptr<UIDevice> g_device;

std::string makeUUID() {
    std::random_device source;
    std::mt19937_64 random(static_cast<uint64_t>(source()) << 32 | source());
    uint64_t high = random();
    uint64_t low = random();
    high = (high & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;  // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;    // RFC 4122 variant
    return fmt::format("{:08X}-{:04X}-{:04X}-{:04X}-{:012X}", high >> 32, (high >> 16) & 0xFFFF,
                       high & 0xFFFF, low >> 48, low & 0xFFFFFFFFFFFFULL);
}

bool looksLikeUUID(const std::string& text) {
    static const std::regex pattern("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    return std::regex_match(text, pattern);
}
}  // namespace

UIDevice& UIDevice::currentDevice() {
    if (!g_device) {
        g_device.reset(new UIDevice);
    }
    return *g_device;
}

void UIDevice::resetCurrentDevice() {
    g_device.reset();
}

UIUserInterfaceIdiom UIDevice::userInterfaceIdiom() const {
    switch (DeviceProfile::current().idiom) {
        case DeviceIdiom::Phone:
            return UIUserInterfaceIdiom::Phone;
        case DeviceIdiom::Pad:
            return UIUserInterfaceIdiom::Pad;
        case DeviceIdiom::Unspecified:
            break;
    }
    return UIUserInterfaceIdiom::Unspecified;
}

std::string UIDevice::systemName() const {
    return DeviceProfile::current().systemName;
}

std::string UIDevice::systemVersion() const {
    return DeviceProfile::current().systemVersion;
}

std::string UIDevice::model() const {
    return userInterfaceIdiom() == UIUserInterfaceIdiom::Pad ? "iPad" : "iPhone";
}

std::string UIDevice::name() const {
    return DeviceProfile::current().name;
}

void UIDevice::setOrientation(UIDeviceOrientation orientation) {
    if (m_orientation == orientation) {
        return;
    }
    m_orientation = orientation;
    if (isGeneratingDeviceOrientationNotifications()) {
        NSNotificationCenter::defaultCenter().postNotificationName(UIDeviceOrientationDidChangeNotification,
                                                                   this);
    }
}

void UIDevice::endGeneratingDeviceOrientationNotifications() {
    if (m_generating > 0) {
        --m_generating;
    }
}

std::filesystem::path UIDevice::vendorIdentifierPath() {
    return DeviceProfile::current().libraryDir() / "identifierForVendor";
}

std::string UIDevice::identifierForVendor() {
    if (!m_vendorIdentifier.empty()) {
        return m_vendorIdentifier;
    }
    auto path = vendorIdentifierPath();
    std::string stored;
    if (std::ifstream in(path); in) {
        std::getline(in, stored);
    }
    if (looksLikeUUID(stored)) {
        m_vendorIdentifier = stored;
        return m_vendorIdentifier;
    }
    std::error_code ec;
    if (!stored.empty()) {
        auto aside = path;
        aside += ".corrupt";
        std::filesystem::rename(path, aside, ec);
        LXLog("malformed vendor identifier in {}: moved aside, making a new one", path.string());
    }
    m_vendorIdentifier = makeUUID();
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::trunc);
    out << m_vendorIdentifier << '\n';
    if (!out.flush()) {
        // Stable for this process at least; the next launch makes another.
        LXLog("could not store the vendor identifier in {}", path.string());
    }
    return m_vendorIdentifier;
}
