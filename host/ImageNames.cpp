#include "host/ImageNames.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

std::string imageName(const std::shared_ptr<UIImage>& image) {
    return image ? image->name() : "";
}

std::string imageNameIn(const UIView* view) {
    if (view == nullptr) {
        return "";
    }
    if (const auto* imageView = dynamic_cast<const UIImageView*>(view)) {
        return imageName(imageView->image());
    }
    if (const auto* button = dynamic_cast<const UIButton*>(view)) {
        return imageName(button->currentImage());
    }
    for (const auto& child : view->subviews()) {
        if (std::string name = imageNameIn(child.get()); !name.empty()) {
            return name;
        }
    }
    return "";
}
