#include "platform/uikit/UIDevice.h"

#include <memory>
#include <random>
#include <regex>

#include <fmt/format.h>

#include "platform/device/DeviceProfile.h"
#include "platform/files/FileSystem.h"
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
    FileSystem& files = FileSystem::current();
    auto path = vendorIdentifierPath();
    std::string stored;
    FileStatus read = files.readFile(path, &stored);
    std::string firstLine = stored.substr(0, stored.find('\n'));
    if (read && looksLikeUUID(firstLine)) {
        m_vendorIdentifier = firstLine;
        return m_vendorIdentifier;
    }
    if (!read.isMissing()) {
        // Kept aside, never overwritten: it may be all that is left of the old identifier.
        std::filesystem::path aside;
        FileStatus moved = files.moveAside(path, "corrupt", &aside);
        if (!moved) {
            // Stable for this process at least; the file stays for whoever can read it.
            LXLog(
                "unreadable vendor identifier ({}) that could not be moved aside ({}); using a new one "
                "until quit",
                read ? "malformed" : read.message(), moved.message());
            m_vendorIdentifier = makeUUID();
            return m_vendorIdentifier;
        }
        LXLog("unreadable vendor identifier ({}): moved it aside to {}, making a new one",
              read ? "malformed" : read.message(), aside.string());
    }
    m_vendorIdentifier = makeUUID();
    FileStatus written = files.writeAtomically(path, m_vendorIdentifier + "\n");
    if (!written) {
        // Stable for this process at least; the next launch makes another.
        LXLog("could not store the vendor identifier: {}", written.message());
    }
    return m_vendorIdentifier;
}
