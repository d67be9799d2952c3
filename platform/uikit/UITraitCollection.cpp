#include "platform/uikit/UITraitCollection.h"

#include <algorithm>

#include <fmt/format.h>

namespace {

const char* sizeClassName(UIUserInterfaceSizeClass sizeClass) {
    switch (sizeClass) {
        case UIUserInterfaceSizeClass::Compact:
            return "Compact";
        case UIUserInterfaceSizeClass::Regular:
            return "Regular";
        case UIUserInterfaceSizeClass::Unspecified:
            break;
    }
    return "Unspecified";
}

}  // namespace

UITraitCollection UITraitCollection::forDevice(const DeviceProfile& device, const CGSize& windowSize) {
    using S = UIUserInterfaceSizeClass;
    UITraitCollection traits;
    traits.displayScale = device.scale;
    switch (device.idiom) {
        case DeviceIdiom::Pad:
            traits.userInterfaceIdiom = UIUserInterfaceIdiom::Pad;
            traits.horizontalSizeClass =
                windowSize.width >= kPadRegularMinimumWidth ? S::Regular : S::Compact;
            traits.verticalSizeClass = S::Regular;
            break;
        case DeviceIdiom::Phone:
        case DeviceIdiom::Unspecified: {
            traits.userInterfaceIdiom = device.idiom == DeviceIdiom::Phone
                                            ? UIUserInterfaceIdiom::Phone
                                            : UIUserInterfaceIdiom::Unspecified;
            bool landscape = windowSize.width > windowSize.height;
            bool plus = std::max(device.screenWidth, device.screenHeight) >= kPlusPhoneMinimumHeight;
            traits.horizontalSizeClass = landscape && plus ? S::Regular : S::Compact;
            traits.verticalSizeClass = landscape ? S::Compact : S::Regular;
            break;
        }
    }
    return traits;
}

std::string UITraitCollection::description() const {
    const char* idiom = userInterfaceIdiom == UIUserInterfaceIdiom::Pad     ? "Pad"
                        : userInterfaceIdiom == UIUserInterfaceIdiom::Phone ? "Phone"
                                                                            : "Unspecified";
    return fmt::format("{{w: {}, h: {}, {}, @{}x}}", sizeClassName(horizontalSizeClass),
                       sizeClassName(verticalSizeClass), idiom, displayScale);
}
