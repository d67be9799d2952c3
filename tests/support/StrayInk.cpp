#include "tests/support/StrayInk.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/ViewPainter.h"

namespace {

std::shared_ptr<UIImage> picture(const UIView& root) {
    const std::vector<uint8_t> png = paintViewToPNGData(root, 1, nullptr);
    return png.empty() ? nullptr : UIImage::imageWithData(std::span<const uint8_t>(png));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const StrayInk& ink) {
    out << ink.pixels << " pixels";
    if (ink.pixels > 0) {
        out << " within (" << ink.box.origin.x << "," << ink.box.origin.y << "," << ink.box.size.width << ","
            << ink.box.size.height << ")";
    }
    return out;
}

StrayInk inkOutside(const UIView& root, UIView& view, const CGRect& frame) {
    const bool wasHidden = view.isHidden();
    view.setHidden(false);
    std::shared_ptr<UIImage> shown = picture(root);
    view.setHidden(true);
    std::shared_ptr<UIImage> hidden = picture(root);
    view.setHidden(wasHidden);
    if (!shown || !hidden) {
        return {-1, {}};
    }
    const int width = shown->pixelWidth();
    const int height = shown->pixelHeight();
    const double x0 = std::floor(CGRectGetMinX(frame)) - 1;
    const double y0 = std::floor(CGRectGetMinY(frame)) - 1;
    const double x1 = std::ceil(CGRectGetMaxX(frame)) + 1;
    const double y1 = std::ceil(CGRectGetMaxY(frame)) + 1;
    StrayInk ink;
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (x >= x0 && x < x1 && y >= y0 && y < y1) {
                continue;
            }
            if (shown->pixelAt(x, y) != hidden->pixelAt(x, y)) {
                ++ink.pixels;
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x), bottom = std::max(bottom, y);
            }
        }
    }
    if (ink.pixels > 0) {
        ink.box = CGRectMake(left, top, right - left + 1, bottom - top + 1);
    }
    return ink;
}
