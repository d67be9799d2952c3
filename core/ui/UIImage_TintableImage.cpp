#include "core/ui/UIImage_TintableImage.h"

std::shared_ptr<UIImage> tintedImageWithStartColor(const std::shared_ptr<UIImage>& image,
                                                   std::optional<UIColor> start, std::optional<UIColor> end) {
    if (!image || (!start && !end)) {
        return image;
    }
    // Either colour alone tints the shape flat.
    UIColor top = start.value_or(*end);
    UIColor bottom = end.value_or(*start);
    // The image, then the gradient through the image's alpha, on a bitmap of
    // the image's own pixels (top-left based, so the gradient needs no flip).
    return image->imageByDrawingGradientOverShape(top, bottom);
}

std::shared_ptr<UIImage> imageWithColor(const UIColor& color) {
    return UIImage::imageWithColor(color, {1, 1}, 1);
}
