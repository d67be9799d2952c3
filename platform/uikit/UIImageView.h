#pragma once
// Shows an image (or its highlighted variant, or a sequence of frames that
// advance on the run loop's clock). Template images take the tint colour.
// Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIView.h"

class UIImage;

class UIImageView : public UIView {
public:
    UIImageView();
    explicit UIImageView(std::shared_ptr<UIImage> image);
    UIImageView(std::shared_ptr<UIImage> image, std::shared_ptr<UIImage> highlightedImage);
    ~UIImageView() override;

    std::string className() const override { return "UIImageView"; }

    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage> image);
    const std::shared_ptr<UIImage>& highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(std::shared_ptr<UIImage> image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // The image on screen now: the current animation frame, else the
    // highlighted image while highlighted (when there is one), else the image.
    std::shared_ptr<UIImage> displayedImage() const;
    // Whether the displayed image is drawn as a mask in the tint colour.
    bool drawsTemplateImage() const;

    const std::vector<std::shared_ptr<UIImage>>& animationImages() const { return m_animationImages; }
    void setAnimationImages(std::vector<std::shared_ptr<UIImage>> images);
    // Seconds for one pass over the frames; 0 means 1/30 s per frame.
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds) { m_animationDuration = seconds; }
    // 0 repeats forever.
    int animationRepeatCount() const { return m_animationRepeatCount; }
    void setAnimationRepeatCount(int count) { m_animationRepeatCount = count; }
    // Frames follow the run loop's clock from the moment animation starts.
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;
    // The index of the frame shown while animating (-1 when not animating).
    int currentAnimationFrame() const;

    // The displayed image's size (zero without one), whatever size is offered.
    CGSize sizeThatFits(const CGSize& size) const override;
    CGSize intrinsicContentSize() const override;
    // Where the displayed image is drawn within the bounds for the content mode.
    CGRect imageRect() const;

    void tintColorDidChange() override { setNeedsDisplay(); }

private:
    double frameInterval() const;
    // Seconds since animation started, or nullopt when not animating.
    std::optional<double> animationElapsed() const;

    std::shared_ptr<UIImage> m_image;
    std::shared_ptr<UIImage> m_highlightedImage;
    bool m_highlighted = false;
    std::vector<std::shared_ptr<UIImage>> m_animationImages;
    double m_animationDuration = 0;
    int m_animationRepeatCount = 0;
    bool m_animating = false;
    double m_animationStart = 0;
    // Ends a counted animation when its passes are done.
    RunLoop::ItemId m_stopTimer{};
};
