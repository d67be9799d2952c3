#pragma once
// Tinted icons and plain coloured images. Images never change once made, so
// these are callable from any thread.

#include <memory>
#include <optional>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

// The image's shape filled with a vertical gradient, `start` at the top edge
// and `end` at the bottom edge, in a new image of the same size and scale.
// One colour alone (either one) tints the shape flat; with neither colour the
// image itself is returned. A null image gives null.
std::shared_ptr<UIImage> tintedImageWithStartColor(const std::shared_ptr<UIImage>& image,
                                                   std::optional<UIColor> start, std::optional<UIColor> end);

// One point by one point at scale 1, filled with the colour.
std::shared_ptr<UIImage> imageWithColor(const UIColor& color);
