#pragma once
// Views: geometry, the view tree, autoresizing, the layout cycle, hit testing
// and animations. Views are always owned through std::shared_ptr (make them
// with std::make_shared); a superview owns its subviews, a subview refers to
// its superview without owning it. Main thread only.
//
// Layout: setNeedsLayout() marks a view; at the end of the run-loop turn every
// marked view is laid out, outermost first. layoutIfNeeded() lays out at once.
// A view that is a controller's root view tells the controller around its
// layoutSubviews (viewWillLayoutSubviews / viewDidLayoutSubviews).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIResponder.h"

class UIViewController;
class UIWindow;
class UIGestureRecognizer;

enum UIViewAutoresizing : uint32_t {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum class UIViewContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Auto Layout's two axes and the priorities a view's content keeps its
// intrinsic size with (see VisualFormatLayout).
enum class UILayoutConstraintAxis { Horizontal = 0, Vertical = 1 };
using UILayoutPriority = float;
inline constexpr UILayoutPriority UILayoutPriorityRequired = 1000;
inline constexpr UILayoutPriority UILayoutPriorityDefaultHigh = 750;
inline constexpr UILayoutPriority UILayoutPriorityDefaultLow = 250;

// The layer's look that the app sets (border, corners, shadow).
struct UIViewLayer {
    double borderWidth = 0;
    UIColor borderColor = UIColor::blackColor();
    double cornerRadius = 0;
    bool masksToBounds = false;
    UIColor shadowColor = UIColor::blackColor();
    double shadowOpacity = 0;
    CGSize shadowOffset{0, -3};
    double shadowRadius = 3;
};

class UIView : public UIResponder, public std::enable_shared_from_this<UIView> {
public:
    UIView() = default;
    explicit UIView(const CGRect& frame);
    ~UIView() override;
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    // The class name shown in dumps ("UIView", "UILabel", "LXMarkerView"...).
    virtual std::string className() const { return "UIView"; }
    // Text a dump shows for this view (a label's text, a button's title).
    virtual std::string debugText() const { return {}; }
    // Non-null only for windows (UIWindow overrides it).
    virtual UIWindow* asWindow() { return nullptr; }
    virtual const UIWindow* asWindow() const { return nullptr; }

    // --- Geometry (frame is derived from center, bounds size and transform) ---
    CGRect frame() const;
    virtual void setFrame(const CGRect& frame);
    CGRect bounds() const { return m_bounds; }
    virtual void setBounds(const CGRect& bounds);
    CGPoint center() const { return m_center; }
    void setCenter(const CGPoint& center);
    CGAffineTransform transform() const { return m_transform; }
    void setTransform(const CGAffineTransform& transform);

    // --- Appearance ---
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    bool isHidden() const { return m_hidden; }
    virtual void setHidden(bool hidden);
    std::optional<UIColor> backgroundColor() const { return m_backgroundColor; }
    virtual void setBackgroundColor(std::optional<UIColor> color);
    // The tint colour: this view's own, else the nearest ancestor's, else the system blue.
    UIColor tintColor() const;
    void setTintColor(std::optional<UIColor> color);
    virtual void tintColorDidChange() {}
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips) { m_clipsToBounds = clips; }
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    UIViewContentMode contentMode() const { return m_contentMode; }
    void setContentMode(UIViewContentMode mode);
    UIViewLayer& layer() { return m_layer; }
    const UIViewLayer& layer() const { return m_layer; }
    void setNeedsDisplay() { ++m_displayGeneration; }
    uint64_t displayGeneration() const { return m_displayGeneration; }

    // --- Identity ---
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // This view or the first descendant (depth first, in subview order) with the tag.
    UIView* viewWithTag(int tag);
    std::shared_ptr<UIView> sharedViewWithTag(int tag);

    // --- Interaction ---
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool exclusive) { m_exclusiveTouch = exclusive; }
    virtual bool pointInside(const CGPoint& point, const UIEvent* event) const;
    // The deepest visible, interactive, non-transparent view containing the point (in this view's
    // coordinates).
    virtual UIView* hitTest(const CGPoint& point, const UIEvent* event);

    // --- Gesture recognizers ---
    void addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer);
    void removeGestureRecognizer(const UIGestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return m_gestures; }

    // --- The view tree ---
    UIView* superview() const { return m_superview; }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return m_subviews; }
    void addSubview(std::shared_ptr<UIView> view);
    void insertSubview(std::shared_ptr<UIView> view, size_t index);
    void insertSubviewBelow(std::shared_ptr<UIView> view, const UIView* sibling);
    void insertSubviewAbove(std::shared_ptr<UIView> view, const UIView* sibling);
    void bringSubviewToFront(const UIView* view);
    void sendSubviewToBack(const UIView* view);
    void exchangeSubviews(size_t a, size_t b);
    void removeFromSuperview();
    bool isDescendantOfView(const UIView* view) const;
    // The window this view is in, or null.
    UIWindow* window() const;
    // The controller whose root view this is, or null.
    UIViewController* viewController() const { return m_viewController; }

    // Hooks, in UIKit's order around tree changes.
    virtual void willMoveToSuperview(UIView* /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(UIWindow* /*newWindow*/) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(UIView* /*subview*/) {}
    virtual void willRemoveSubview(UIView* /*subview*/) {}

    // --- Autoresizing ---
    uint32_t autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(uint32_t mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool on) { m_autoresizesSubviews = on; }
    // The frame a subview with `mask` and `frame` gets when its superview's
    // bounds size goes from `oldSize` to `newSize` (UIKit's arithmetic).
    static CGRect autoresizedFrame(const CGRect& frame, uint32_t mask, const CGSize& oldSize,
                                   const CGSize& newSize);

    // --- Layout ---
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual CGSize sizeThatFits(const CGSize& size) const;
    virtual void sizeToFit();
    virtual CGSize intrinsicContentSize() const { return {-1, -1}; }
    // How far the view's content lies inside its frame on each side: layouts
    // that line views up (a bar's items) place the frame less these insets.
    virtual UIEdgeInsets alignmentRectInsets() const { return UIEdgeInsetsZero; }
    // How strongly the view resists growing past (hugging) or shrinking below
    // (compression resistance) its intrinsic size on an axis; UIKit's
    // defaults, 250 and 750.
    UILayoutPriority contentHuggingPriorityForAxis(UILayoutConstraintAxis axis) const {
        return m_hugging[static_cast<int>(axis)];
    }
    void setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis) {
        m_hugging[static_cast<int>(axis)] = priority;
    }
    UILayoutPriority contentCompressionResistancePriorityForAxis(UILayoutConstraintAxis axis) const {
        return m_compressionResistance[static_cast<int>(axis)];
    }
    void setContentCompressionResistancePriority(UILayoutPriority priority, UILayoutConstraintAxis axis) {
        m_compressionResistance[static_cast<int>(axis)] = priority;
    }

    // --- Coordinates ---
    // `view` null means the window's coordinates: those of the topmost ancestor itself.
    CGPoint convertPointToView(const CGPoint& point, const UIView* view) const;
    CGPoint convertPointFromView(const CGPoint& point, const UIView* view) const;
    CGRect convertRectToView(const CGRect& rect, const UIView* view) const;
    CGRect convertRectFromView(const CGRect& rect, const UIView* view) const;

    // --- Animations: final values apply at once; completions follow on the run loop ---
    static void animateWithDuration(double duration, std::function<void()> animations,
                                    std::function<void(bool)> completion = nullptr);
    static void animateWithDuration(double duration, double delay, uint32_t options,
                                    std::function<void()> animations, std::function<void(bool)> completion);
    // Spring animations: the same, the spring's parameters only shape the curve.
    static void animateWithDuration(double duration, double delay, double damping, double velocity,
                                    uint32_t options, std::function<void()> animations,
                                    std::function<void(bool)> completion);
    static void transitionWithView(UIView* view, double duration, uint32_t options,
                                   std::function<void()> animations, std::function<void(bool)> completion);
    static void performWithoutAnimation(const std::function<void()>& actions);
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    // Animation blocks begun so far (tests read what was animated and for how long).
    struct AnimationRecord {
        double duration;
        double delay;
        double startTime;
    };
    static const std::vector<AnimationRecord>& animationLog();
    static void resetAnimationState();

    // Lays out every view marked with setNeedsLayout (the end-of-turn pass; tests may call it).
    static void layoutPendingViews();

    UIResponder* nextResponder() const override;

protected:
    // A view whose frame size changed; subclasses that track their size hook here.
    virtual void boundsSizeDidChange(const CGSize& /*oldSize*/) {}

private:
    friend class UIViewController;
    friend class UIWindow;
    void setViewController(UIViewController* controller) { m_viewController = controller; }
    void attach(std::shared_ptr<UIView> view, size_t index);
    void detachFromSuperview(bool notify);
    void propagateWindow(UIWindow* oldWindow, UIWindow* newWindow, bool will);
    void resizeSubviews(const CGSize& oldSize);
    void runLayoutPass();
    CGAffineTransform transformToSuperview() const;
    void applyBoundsSizeChange(const CGSize& oldSize);
    std::vector<const UIView*> ancestry() const;
    const UIView* topmostAncestor() const;
    CGPoint convertToTop(const CGPoint& point) const;
    CGPoint convertFromTop(const CGPoint& point) const;

    CGPoint m_center{0, 0};
    CGRect m_bounds{};
    CGAffineTransform m_transform{};
    double m_alpha = 1;
    bool m_hidden = false;
    std::optional<UIColor> m_backgroundColor;
    std::optional<UIColor> m_tintColor;
    bool m_clipsToBounds = false;
    bool m_opaque = true;
    UIViewContentMode m_contentMode = UIViewContentMode::ScaleToFill;
    UIViewLayer m_layer;
    uint64_t m_displayGeneration = 0;
    int m_tag = 0;
    bool m_userInteractionEnabled = true;
    bool m_multipleTouchEnabled = false;
    bool m_exclusiveTouch = false;
    uint32_t m_autoresizingMask = UIViewAutoresizingNone;
    bool m_autoresizesSubviews = true;
    bool m_needsLayout = false;
    bool m_inLayout = false;
    UILayoutPriority m_hugging[2] = {UILayoutPriorityDefaultLow, UILayoutPriorityDefaultLow};
    UILayoutPriority m_compressionResistance[2] = {UILayoutPriorityDefaultHigh, UILayoutPriorityDefaultHigh};
    UIView* m_superview = nullptr;
    std::vector<std::shared_ptr<UIView>> m_subviews;
    std::vector<std::shared_ptr<UIGestureRecognizer>> m_gestures;
    UIViewController* m_viewController = nullptr;
};

// Animation option bits the app passes (only the ones that change behaviour here).
enum UIViewAnimationOptions : uint32_t {
    UIViewAnimationOptionLayoutSubviews = 1 << 0,
    UIViewAnimationOptionAllowUserInteraction = 1 << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
    UIViewAnimationOptionCurveEaseInOut = 0 << 16,
    UIViewAnimationOptionCurveEaseIn = 1 << 16,
    UIViewAnimationOptionCurveEaseOut = 2 << 16,
    UIViewAnimationOptionCurveLinear = 3 << 16,
    UIViewAnimationOptionTransitionCrossDissolve = 5 << 20,
};
