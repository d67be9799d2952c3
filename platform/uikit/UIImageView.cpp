/*
 * Shows an image, a highlighted alternative or a looping frame animation, and works out where the
 * image sits in the bounds for each content mode. The image shown is chosen on every read: a
 * running animation's frame first, then the highlighted image while highlighted, else the plain
 * one. No timer drives the frames; each frame is computed from the main run loop's clock and the
 * start time. A single posted timer only ends a run that has a repeat count.
 */
#include "platform/uikit/UIImageView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIImage.h"

namespace {
// Used when there are no frames or the duration is not a positive finite number: 30 frames per
// second.
constexpr double kDefaultFrameInterval = 1.0 / 30;
// The clock counts seconds since 1970: adding 0.1 to it is only exact to a
// few tenths of a microsecond, so frame boundaries get this much grace.
constexpr double kClockGrace = 1e-6;
}  // namespace

UIImageView::UIImageView() {
    // Touches are not taken unless interaction is turned back on; the other constructor does the
    // same.
    setUserInteractionEnabled(false);
}

UIImageView::UIImageView(std::shared_ptr<UIImage> image) : UIImageView(std::move(image), nullptr) {}

// The frame starts at the origin with the image's size in points, or zero size without an image.
UIImageView::UIImageView(std::shared_ptr<UIImage> image, std::shared_ptr<UIImage> highlightedImage)
    : UIView(CGRect{CGPointZero, image ? image->size() : CGSizeZero}),
      m_image(std::move(image)),
      m_highlightedImage(std::move(highlightedImage)) {
    setUserInteractionEnabled(false);
}

UIImageView::~UIImageView() {
    // The stop timer captures `this`, so it is cancelled before the view goes away.
    if (m_stopTimer) {
        RunLoop::main().cancel(m_stopTimer);
    }
}

void UIImageView::setImage(std::shared_ptr<UIImage> image) {
    // Setting the same shared pointer again skips the redraw.
    if (m_image == image) {
        return;
    }
    m_image = std::move(image);
    setNeedsDisplay();
}

void UIImageView::setHighlightedImage(std::shared_ptr<UIImage> image) {
    m_highlightedImage = std::move(image);
    setNeedsDisplay();
}

void UIImageView::setHighlighted(bool highlighted) {
    if (m_highlighted == highlighted) {
        return;
    }
    m_highlighted = highlighted;
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UIImageView::displayedImage() const {
    int frame = currentAnimationFrame();
    if (frame >= 0) {
        // A frame is non-negative only while the frame list is non-empty, so this index is always
        // in range.
        return m_animationImages[static_cast<size_t>(frame)];
    }
    if (m_highlighted && m_highlightedImage) {
        return m_highlightedImage;
    }
    return m_image;
}

bool UIImageView::drawsTemplateImage() const {
    auto image = displayedImage();
    return image && image->renderingMode() == UIImageRenderingMode::AlwaysTemplate;
}

void UIImageView::setAnimationImages(std::vector<std::shared_ptr<UIImage>> images) {
    // Null frames are dropped. An empty list stops any animation, and a running one restarts with
    // the new frames.
    std::erase(images, nullptr);
    m_animationImages = std::move(images);
    if (m_animationImages.empty()) {
        stopAnimating();
    } else if (m_animating) {
        startAnimating();  // the new frames start from the first
    }
    setNeedsDisplay();
}

double UIImageView::frameInterval() const {
    if (m_animationImages.empty() || !(m_animationDuration > 0) || !std::isfinite(m_animationDuration)) {
        return kDefaultFrameInterval;
    }
    // A duration is shared evenly: 1.2 seconds over 4 frames gives 0.3 seconds each.
    return m_animationDuration / static_cast<double>(m_animationImages.size());
}

void UIImageView::startAnimating() {
    if (m_animationImages.empty()) {
        return;
    }
    RunLoop& loop = RunLoop::main();
    // Restarting cancels an earlier stop timer so that an old run cannot end the new one early.
    if (m_stopTimer) {
        loop.cancel(m_stopTimer);
        m_stopTimer = {};
    }
    m_animating = true;
    m_animationStart = loop.now();
    // With a repeat count, one timer fires after every run has finished: 4 frames at 0.3 seconds,
    // twice, stop after 2.4 seconds. A count of 0 or less loops until stopped.
    if (m_animationRepeatCount > 0) {
        double total =
            frameInterval() * static_cast<double>(m_animationImages.size()) * m_animationRepeatCount;
        // Cancelled by the destructor, so `this` is alive whenever it runs.
        m_stopTimer = loop.postAfter(total, [this] {
            m_stopTimer = {};
            stopAnimating();
        });
    }
    setNeedsDisplay();
}

void UIImageView::stopAnimating() {
    if (m_stopTimer) {
        RunLoop::main().cancel(m_stopTimer);
        m_stopTimer = {};
    }
    if (m_animating) {
        m_animating = false;
        setNeedsDisplay();
    }
}

std::optional<double> UIImageView::animationElapsed() const {
    if (!m_animating || m_animationImages.empty()) {
        return std::nullopt;
    }
    // The grace counts a boundary the clock just reached as reached; a clock reading before the
    // start counts as 0.
    double elapsed = std::max(0.0, RunLoop::main().now() - m_animationStart + kClockGrace);
    if (m_animationRepeatCount > 0) {
        double total =
            frameInterval() * static_cast<double>(m_animationImages.size()) * m_animationRepeatCount;
        // Past the last run this already reports no animation before the stop timer fires, so no
        // frame is shown after the end.
        if (elapsed >= total) {
            return std::nullopt;
        }
    }
    return elapsed;
}

bool UIImageView::isAnimating() const {
    return animationElapsed().has_value();
}

int UIImageView::currentAnimationFrame() const {
    auto elapsed = animationElapsed();
    if (!elapsed) {
        return -1;
    }
    // The frame is whole intervals elapsed modulo the frame count: at 0.3 seconds over 4 frames,
    // 1.0 seconds is step 3 (frame 3) and 1.3 seconds is step 4 (frame 0).
    auto step = static_cast<long long>(std::floor(*elapsed / frameInterval()));
    return static_cast<int>(step % static_cast<long long>(m_animationImages.size()));
}

CGSize UIImageView::sizeThatFits(const CGSize& /*size*/) const {
    auto image = displayedImage();
    return image ? image->size() : CGSizeZero;
}

CGSize UIImageView::intrinsicContentSize() const {
    auto image = displayedImage();
    return image ? image->size() : CGSize{-1, -1};
}

CGRect UIImageView::imageRect() const {
    CGRect b = bounds();
    auto image = displayedImage();
    if (!image) {
        return b;
    }
    CGSize s = image->size();
    auto place = [&](double x, double y, CGSize size) { return CGRect{{x, y}, size}; };
    double left = b.origin.x;
    double top = b.origin.y;
    // These place the image flush with the far edges; they fall before the origin when the image
    // is larger than the bounds.
    double right = b.origin.x + b.size.width - s.width;
    double bottom = b.origin.y + b.size.height - s.height;
    double midX = b.origin.x + (b.size.width - s.width) / 2;
    double midY = b.origin.y + (b.size.height - s.height) / 2;
    switch (contentMode()) {
        case UIViewContentMode::ScaleToFill:
        case UIViewContentMode::Redraw:
            return b;
        case UIViewContentMode::ScaleAspectFit:
        case UIViewContentMode::ScaleAspectFill: {
            // A zero-sized image cannot be scaled, so it takes the whole bounds.
            if (s.width <= 0 || s.height <= 0) {
                return b;
            }
            double sx = b.size.width / s.width;
            double sy = b.size.height / s.height;
            // Fit uses the smaller ratio and fill the larger: a 100 x 50 image in 200 x 200 bounds
            // fits as 200 x 100 at y 50, or fills as 400 x 200 at x -100.
            double k =
                contentMode() == UIViewContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            CGSize scaled{s.width * k, s.height * k};
            return place(b.origin.x + (b.size.width - scaled.width) / 2,
                         b.origin.y + (b.size.height - scaled.height) / 2, scaled);
        }
        case UIViewContentMode::Center:
            return place(midX, midY, s);
        case UIViewContentMode::Top:
            return place(midX, top, s);
        case UIViewContentMode::Bottom:
            return place(midX, bottom, s);
        case UIViewContentMode::Left:
            return place(left, midY, s);
        case UIViewContentMode::Right:
            return place(right, midY, s);
        case UIViewContentMode::TopLeft:
            return place(left, top, s);
        case UIViewContentMode::TopRight:
            return place(right, top, s);
        case UIViewContentMode::BottomLeft:
            return place(left, bottom, s);
        case UIViewContentMode::BottomRight:
            return place(right, bottom, s);
    }
    // A content mode not listed above fills the bounds.
    return b;
}
