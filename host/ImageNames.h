#pragma once
// What the dumps call an image: the name the app asked for it by
// (UIImage::name(), kept through tints and resizes). Main thread.

#include <memory>
#include <string>

class UIImage;
class UIView;

// "" without an image, or for one the app drew without a resource.
std::string imageName(const std::shared_ptr<UIImage>& image);
// The image a view shows: an image view's own, a button's current image, else
// that of the first image view inside it (depth first, hidden ones too, so a
// dump can name the picture of a view that is hidden); "" for none.
std::string imageNameIn(const UIView* view);
