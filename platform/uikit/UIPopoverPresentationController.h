#pragma once
// The popover side of a presented controller: where it is anchored, which
// ways its arrow may point, which views stay usable around it, and the
// delegate that decides how it adapts to compact widths and whether a tap
// outside dismisses it. Made by UIViewController::setModalPresentationStyle
// (Popover) and owned by that controller. Main thread only.
//
// The anchor may be set just after presentViewController (as on the
// platform, where the presentation starts a moment later): a popover
// without one sits in the middle of the window until it gets one, and says
// so in the log at the end of the turn.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UITraitCollection.h"
#include "platform/uikit/UIViewController.h"

class UIBarButtonItem;
class UIView;
class UIWindow;
class UIPopoverPresentationController;

enum UIPopoverArrowDirection : uint32_t {
    UIPopoverArrowDirectionUp = 1,
    UIPopoverArrowDirectionDown = 2,
    UIPopoverArrowDirectionLeft = 4,
    UIPopoverArrowDirectionRight = 8,
    UIPopoverArrowDirectionAny = 15,
    UIPopoverArrowDirectionUnknown = 0xFFFFFFFF,
};

class UIPopoverPresentationControllerDelegate {
public:
    virtual ~UIPopoverPresentationControllerDelegate() = default;
    // Asked at presentation and whenever the window's traits change. The
    // default keeps the platform's choice: at compact width the one-argument
    // form (full screen unless overridden), else None (no adaptation).
    virtual UIModalPresentationStyle adaptivePresentationStyleForPresentationController(
        UIPopoverPresentationController& controller, const UITraitCollection& traits);
    virtual UIModalPresentationStyle adaptivePresentationStyleForPresentationController(
        UIPopoverPresentationController& controller);
    // Told when the popover adapts to another style; a replacement controller is not supported (null).
    virtual UIViewController* viewControllerForAdaptivePresentationStyle(
        UIPopoverPresentationController& /*controller*/, UIModalPresentationStyle /*style*/) {
        return nullptr;
    }
    // Told when the controller is about to show as a popover (not when
    // adapted), and again when the traits turn it back from another style.
    virtual void prepareForPopoverPresentation(UIPopoverPresentationController& /*controller*/) {}
    // A tap outside the popover dismisses it unless this answers false.
    virtual bool popoverPresentationControllerShouldDismissPopover(
        UIPopoverPresentationController& /*controller*/) {
        return true;
    }
    // After a tap outside has dismissed the popover.
    virtual void popoverPresentationControllerDidDismissPopover(
        UIPopoverPresentationController& /*controller*/) {}
};

class UIPopoverPresentationController {
public:
    explicit UIPopoverPresentationController(UIViewController& presented);
    UIPopoverPresentationController(const UIPopoverPresentationController&) = delete;
    UIPopoverPresentationController& operator=(const UIPopoverPresentationController&) = delete;

    UIViewController* presentedViewController() const { return &m_presented; }
    UIViewController* presentingViewController() const { return m_presented.presentingViewController(); }

    // --- The anchor: a bar button item's view, else a rectangle in a source view ---
    UIView* sourceView() const;
    void setSourceView(UIView* view);
    CGRect sourceRect() const { return m_sourceRect; }
    void setSourceRect(const CGRect& rect);
    std::shared_ptr<UIBarButtonItem> barButtonItem() const { return m_barButtonItem; }
    void setBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
    uint32_t permittedArrowDirections() const { return m_permittedArrowDirections; }
    void setPermittedArrowDirections(uint32_t directions);
    // The way the arrow points while shown as a popover; Unknown otherwise.
    UIPopoverArrowDirection arrowDirection() const { return m_arrowDirection; }

    // Views that keep taking touches while the popover shows.
    std::vector<UIView*> passthroughViews() const;
    void setPassthroughViews(const std::vector<UIView*>& views);
    bool isPassthroughPoint(const CGPoint& windowPoint) const;

    std::optional<UIColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<UIColor> color);

    std::shared_ptr<UIPopoverPresentationControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UIPopoverPresentationControllerDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // The presented controller's preferred size changed: the popover takes it.
    void preferredContentSizeDidChangeForChildContentContainer(UIViewController* child);

    // The style the controller shows in now (Popover, or what it adapted to); None when not presented.
    UIModalPresentationStyle adaptivePresentationStyle() const { return m_presented.presentedStyle(); }
    // The view holding the presented controller's view while presented, or null.
    UIView* containerView() const;

    // Where the popover goes in `window` for content of `size`, choosing the
    // arrow's direction: the first permitted of up, down, left, right that
    // fits, else the one with the most room (the content is shortened).
    CGRect frameInWindow(const UIWindow& window, CGSize size);
    // Content size asked of the presented controller, with the platform's defaults for zero sides.
    CGSize contentSize() const;

    // A tap outside the popover (not on a passthrough view): asks the
    // delegate, then dismisses animated and tells the delegate afterwards.
    void handleTapOutside();

    static constexpr double kArrowHeight = 13;
    static constexpr double kWindowMargin = 10;
    static constexpr CGSize kDefaultContentSize{320, 480};

private:
    std::optional<CGRect> anchorInWindow() const;

    UIViewController& m_presented;
    std::weak_ptr<UIView> m_sourceView;
    CGRect m_sourceRect{};
    std::shared_ptr<UIBarButtonItem> m_barButtonItem;
    uint32_t m_permittedArrowDirections = UIPopoverArrowDirectionAny;
    UIPopoverArrowDirection m_arrowDirection = UIPopoverArrowDirectionUnknown;
    std::vector<std::weak_ptr<UIView>> m_passthroughViews;
    std::optional<UIColor> m_backgroundColor;
    std::weak_ptr<UIPopoverPresentationControllerDelegate> m_delegate;
};
