#include "platform/uikit/UIPresentationManager.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

namespace {

using Style = UIModalPresentationStyle;

// Holds a presented controller's view in the window; named after the platform's views in dumps.
class PresentationContainerView : public UIView {
public:
    explicit PresentationContainerView(Style style) : m_style(style) {}
    std::string className() const override {
        switch (m_style) {
            case Style::Popover:
                return "UIPopoverView";
            case Style::FormSheet:
            case Style::PageSheet:
                return "UIDropShadowView";
            default:
                return "UITransitionView";
        }
    }
    void setStyle(Style style) { m_style = style; }

private:
    Style m_style;
};

// Covers the window behind a sheet or popover. Behind a popover it is clear,
// lets touches through to the passthrough views and turns a tap elsewhere
// into the popover's dismissal; behind a sheet it dims and swallows touches.
class DimmingView : public UIView {
public:
    explicit DimmingView(std::weak_ptr<UIViewController> presented) : m_presented(std::move(presented)) {}
    std::string className() const override { return "UIDimmingView"; }

    UIView* hitTest(const CGPoint& point, const UIEvent* event) override {
        if (UIPopoverPresentationController* popover = shownPopover()) {
            if (popover->isPassthroughPoint(convertPointToView(point, nullptr))) {
                return nullptr;
            }
        }
        return UIView::hitTest(point, event);
    }
    void touchesBegan(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) override {}
    void touchesMoved(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) override {}
    void touchesCancelled(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) override {}
    void touchesEnded(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) override {
        if (UIPopoverPresentationController* popover = shownPopover()) {
            popover->handleTapOutside();
        }
    }

private:
    UIPopoverPresentationController* shownPopover() const {
        auto presented = m_presented.lock();
        if (!presented || presented->presentedStyle() != Style::Popover) {
            return nullptr;
        }
        return presented->popoverPresentationController();
    }

    std::weak_ptr<UIViewController> m_presented;
};

bool coversPresenter(Style style) {
    return style == Style::FullScreen || style == Style::CurrentContext;
}

bool needsDimming(Style style) {
    return style == Style::Popover || style == Style::FormSheet || style == Style::PageSheet;
}

std::shared_ptr<UIView> makeDimmingView(UIViewController& presented, Style style, UIWindow& window) {
    auto dimming = std::make_shared<DimmingView>(presented.weak_from_this());
    dimming->setFrame(window.bounds());
    dimming->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    dimming->setBackgroundColor(style == Style::Popover ? UIColor::clearColor()
                                                        : UIColor::blackColor().colorWithAlphaComponent(
                                                              UIPresentationManager::kDimmingAlpha));
    return dimming;
}

// The controllers presented one above the other, starting with `first`.
std::vector<std::shared_ptr<UIViewController>> presentedChain(std::shared_ptr<UIViewController> first) {
    std::vector<std::shared_ptr<UIViewController>> chain;
    for (auto c = std::move(first); c; c = c->sharedPresentedViewController()) {
        if (!chain.empty() && c->presentingViewController() != chain.back().get()) {
            break;  // an ancestor's presentation, not one made on top of the previous
        }
        chain.push_back(c);
    }
    return chain;
}

void runAfterTransition(bool animated, std::function<void()> finish) {
    if (animated) {
        UIView::animateWithDuration(UIViewController::kTransitionDuration, nullptr,
                                    [finish = std::move(finish)](bool) { finish(); });
    } else {
        finish();
    }
}

}  // namespace

std::string UIPresentationManager::describe(const UIViewController* controller) {
    if (!controller) {
        return "(null)";
    }
    return fmt::format("<{}: {}>", controller->className(), fmt::ptr(controller));
}

UIModalPresentationStyle UIPresentationManager::adaptedStyle(UIViewController& controller,
                                                             const UITraitCollection& traits) {
    bool compactWidth = traits.horizontalSizeClass == UIUserInterfaceSizeClass::Compact;
    Style declared = controller.modalPresentationStyle();
    Style style = declared;
    if (declared == Style::Popover) {
        UIPopoverPresentationController* popover = controller.popoverPresentationController();
        auto delegate = popover ? popover->delegate() : nullptr;
        if (delegate) {
            style = delegate->adaptivePresentationStyleForPresentationController(*popover, traits);
            if (style == Style::None) {
                style = Style::Popover;
            }
        } else {
            style = compactWidth ? Style::FullScreen : Style::Popover;
        }
    }
    if (compactWidth && (style == Style::FormSheet || style == Style::PageSheet)) {
        style = Style::FullScreen;
    }
    return style;
}

CGRect UIPresentationManager::containerFrame(UIViewController& presented, UIWindow& window) {
    CGRect bounds = window.bounds();
    Style style = presented.presentedStyle();
    switch (style) {
        case Style::FormSheet: {
            const CGSize preferred = presented.preferredContentSize();
            CGSize size{
                std::min(preferred.width > 0 ? preferred.width : kFormSheetSize.width, bounds.size.width),
                std::min(preferred.height > 0 ? preferred.height : kFormSheetSize.height,
                         bounds.size.height)};
            return {{CGRectGetMidX(bounds) - size.width / 2, CGRectGetMidY(bounds) - size.height / 2}, size};
        }
        case Style::PageSheet: {
            double width = std::min(UIScreen::mainScreen().portraitSize().width, bounds.size.width);
            return {{CGRectGetMidX(bounds) - width / 2, 0}, {width, bounds.size.height}};
        }
        case Style::Popover:
            if (UIPopoverPresentationController* popover = presented.popoverPresentationController()) {
                return popover->frameInWindow(window, popover->contentSize());
            }
            return bounds;
        default:
            return bounds;
    }
}

void UIPresentationManager::present(UIViewController& requester, std::shared_ptr<UIViewController> controller,
                                    bool animated, std::function<void()> completion) {
    if (!controller) {
        return;
    }
    UIViewController& presenter = *requester.presentationContextFor(controller->modalPresentationStyle());
    if (presenter.m_presented) {
        LXLog("Warning: Attempt to present {} on {} which is already presenting {}",
              describe(controller.get()), describe(&presenter), describe(presenter.m_presented.get()));
        return;
    }
    if (presenter.m_beingPresented || presenter.m_beingDismissed) {
        LXLog("Warning: Attempt to present {} on {} while a presentation is in progress!",
              describe(controller.get()), describe(&presenter));
        return;
    }
    bool active = controller->m_presenting || controller->m_parent;
    for (UIViewController* c = &presenter; c && !active; c = c->m_parent ? c->m_parent : c->m_presenting) {
        active = c == controller.get();
    }
    if (active) {
        LXLog("Application tried to present modally an active controller {}.", describe(controller.get()));
        return;
    }
    UIWindow* window = presenter.window();
    if (!window) {
        LXLog("Warning: Attempt to present {} on {} whose view is not in the window hierarchy!",
              describe(controller.get()), describe(&presenter));
        return;
    }
    animated = animated && UIView::areAnimationsEnabled();

    presenter.m_presented = controller;
    controller->m_presenting = &presenter;
    controller->m_beingPresented = true;
    std::shared_ptr<UIViewControllerTransitionCoordinator> coordinator =
        UIViewController::beginTransition({&presenter, controller.get()}, animated);

    UITraitCollection traits = window->traitCollection();
    auto record = std::make_unique<UIPresentationRecord>();
    record->style = adaptedStyle(*controller, traits);
    if (UIPopoverPresentationController* popover = controller->popoverPresentationController()) {
        if (auto delegate = popover->delegate()) {
            if (record->style == Style::Popover) {
                delegate->prepareForPopoverPresentation(*popover);
            } else if (delegate->viewControllerForAdaptivePresentationStyle(*popover, record->style)) {
                LXLog(
                    "a replacement controller for the adapted presentation of {} is not supported; showing "
                    "it "
                    "as it is",
                    describe(controller.get()));
            }
        }
    }
    Style presenterStyle = presenter.presentedStyle();
    record->presenterDisappeared = coversPresenter(record->style);
    bool removesPresenterView = record->style == Style::FullScreen &&
                                (presenterStyle == Style::None || presenterStyle == Style::FullScreen);
    auto container = std::make_shared<PresentationContainerView>(record->style);
    if (needsDimming(record->style)) {
        record->dimmingView = makeDimmingView(*controller, record->style, *window);
    }
    record->container = container;
    controller->m_presentation = std::move(record);
    UIPresentationRecord& rec = *controller->m_presentation;

    container->setFrame(containerFrame(*controller, *window));
    container->setAutoresizingMask(
        rec.style == Style::Popover ? UIViewAutoresizingNone
        : rec.style == Style::FullScreen
            ? UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight
            : UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                  UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    if (rec.style == Style::Popover) {
        if (UIPopoverPresentationController* popover = controller->popoverPresentationController()) {
            container->setBackgroundColor(popover->backgroundColor());
        }
    }

    std::shared_ptr<UIView> view = controller->view();
    controller->updateTraitCollection(traits);
    view->setFrame(container->bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

    bool presenterDisappears = rec.presenterDisappeared;
    if (presenterDisappears) {
        presenter.beginAppearanceTransition(false, animated);
    }
    controller->beginAppearanceTransition(true, animated);
    if (rec.dimmingView) {
        window->addSubview(rec.dimmingView);
    }
    window->addSubview(container);
    container->addSubview(view);
    view->layoutIfNeeded();

    if (rec.style == Style::Popover) {
        std::weak_ptr<UIViewController> weak = controller;
        RunLoop::main().post([weak] {
            auto presented = weak.lock();
            UIPopoverPresentationController* popover =
                presented ? presented->popoverPresentationController() : nullptr;
            if (popover && presented->presentedStyle() == Style::Popover && !popover->sourceView() &&
                !popover->barButtonItem()) {
                LXLog(
                    "UIPopoverPresentationController ({}) should have a non-nil sourceView or barButtonItem "
                    "set "
                    "before the presentation occurs.",
                    describe(presented.get()));
            }
        });
    }

    std::shared_ptr<UIViewController> keepPresenter = presenter.weak_from_this().lock();
    UIViewController* presenterPtr = &presenter;
    // The platform takes no touches while a transition runs.
    std::shared_ptr<void> interactionOff = animated ? UIApplication::sharedApplication().holdInteractionOff(
                                                          "the presentation of " + controller->className())
                                                    : nullptr;
    auto finish = [keepPresenter, presenterPtr, controller, presenterDisappears, removesPresenterView,
                   interactionOff, coordinator, completion = std::move(completion)] {
        UIViewController& presenter = *presenterPtr;
        if (removesPresenterView && controller->m_presentation && presenter.m_presented == controller) {
            if (std::shared_ptr<UIView> covered = presenter.m_view; covered && covered->superview()) {
                controller->m_presentation->removedPresenterView = covered;
                controller->m_presentation->removedPresenterSuperview =
                    covered->superview()->weak_from_this();
                covered->removeFromSuperview();
            }
        }
        if (presenterDisappears) {
            presenter.endAppearanceTransition();
        }
        controller->endAppearanceTransition();
        controller->m_beingPresented = false;
        if (completion) {
            completion();
        }
        UIViewController::endTransition(coordinator);
    };
    runAfterTransition(animated, std::move(finish));
}

void UIPresentationManager::dismiss(UIViewController& requester, bool animated,
                                    std::function<void()> completion) {
    UIViewController* presenter = nullptr;
    for (UIViewController* c = &requester; c && !presenter; c = c->m_parent) {
        if (c->m_presented) {
            presenter = c;
        }
    }
    for (UIViewController* c = &requester; c && !presenter; c = c->m_parent) {
        presenter = c->m_presenting;
    }
    if (!presenter) {
        return;
    }
    std::vector<std::shared_ptr<UIViewController>> chain = presentedChain(presenter->m_presented);
    for (auto& c : chain) {
        if (c->m_beingPresented || c->m_beingDismissed) {
            LXLog(
                "Warning: Attempt to dismiss from view controller {} while a presentation or dismiss is in "
                "progress!",
                describe(presenter));
            return;
        }
    }
    animated = animated && UIView::areAnimationsEnabled();
    for (auto& c : chain) {
        c->m_beingDismissed = true;
    }
    std::vector<UIViewController*> participants{presenter};
    for (auto& c : chain) {
        participants.push_back(c.get());
    }
    std::shared_ptr<UIViewControllerTransitionCoordinator> coordinator =
        UIViewController::beginTransition(participants, animated);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->beginAppearanceTransition(false, animated);
    }
    UIPresentationRecord& first = *chain.front()->m_presentation;
    bool presenterAppears = first.presenterDisappeared;
    // The appearance starts before the view returns to the window, so the
    // window move is not taken for an appearance of its own.
    if (presenterAppears) {
        presenter->beginAppearanceTransition(true, animated);
    }
    if (first.removedPresenterView) {
        std::shared_ptr<UIView> covered = std::move(first.removedPresenterView);
        if (auto superview = first.removedPresenterSuperview.lock()) {
            covered->setFrame(superview->bounds());
            if (first.container && first.container->superview() == superview.get()) {
                superview->insertSubviewBelow(
                    covered, first.dimmingView ? first.dimmingView.get() : first.container.get());
            } else {
                superview->addSubview(covered);
            }
        }
    }

    std::shared_ptr<UIViewController> keepPresenter = presenter->weak_from_this().lock();
    std::shared_ptr<void> interactionOff = animated ? UIApplication::sharedApplication().holdInteractionOff(
                                                          "the dismissal of " + chain.front()->className())
                                                    : nullptr;
    auto finish = [keepPresenter, presenter, chain, presenterAppears, interactionOff, coordinator,
                   completion = std::move(completion)] {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            (*it)->endAppearanceTransition();
        }
        if (presenterAppears) {
            presenter->endAppearanceTransition();
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            UIViewController& c = **it;
            if (c.m_presentation) {
                if (c.m_presentation->container) {
                    c.m_presentation->container->removeFromSuperview();
                }
                if (c.m_presentation->dimmingView) {
                    c.m_presentation->dimmingView->removeFromSuperview();
                }
            }
            if (c.m_view && c.m_view->superview()) {
                c.m_view->removeFromSuperview();
            }
            c.m_presentation.reset();
            c.m_beingDismissed = false;
            if (c.m_presenting && c.m_presenting->m_presented.get() == &c) {
                c.m_presenting->m_presented.reset();
            }
            c.m_presenting = nullptr;
        }
        if (completion) {
            completion();
        }
        UIViewController::endTransition(coordinator);
    };
    runAfterTransition(animated, std::move(finish));
}

void UIPresentationManager::preferredContentSizeDidChange(UIViewController& presented) {
    const Style style = presented.presentedStyle();
    if (style == Style::Popover || style == Style::FormSheet) {
        updateLayout(presented);
    }
}

void UIPresentationManager::updateLayout(UIViewController& presented) {
    UIPresentationRecord* rec = presented.m_presentation.get();
    if (!rec || !rec->container) {
        return;
    }
    if (UIWindow* window = rec->container->window()) {
        rec->container->setFrame(containerFrame(presented, *window));
    }
}

void UIPresentationManager::windowDidChangeSize(UIWindow& window) {
    UITraitCollection traits = window.traitCollection();
    for (UIViewController* c : window.allViewControllers()) {
        UIPresentationRecord* rec = c->m_presentation.get();
        if (!rec || !rec->container || rec->container->window() != &window) {
            continue;
        }
        Style style = adaptedStyle(*c, traits);
        if (style != rec->style) {
            UIPopoverPresentationController* popover = c->popoverPresentationController();
            if (auto delegate = popover ? popover->delegate() : nullptr) {
                // Back from full screen, the content gets ready for the popover again.
                if (style == Style::Popover) {
                    delegate->prepareForPopoverPresentation(*popover);
                } else {
                    delegate->viewControllerForAdaptivePresentationStyle(*popover, style);
                }
            }
            rec->style = style;
            static_cast<PresentationContainerView*>(rec->container.get())->setStyle(style);
            if (rec->dimmingView) {
                rec->dimmingView->removeFromSuperview();
                rec->dimmingView.reset();
            }
            if (needsDimming(style)) {
                rec->dimmingView = makeDimmingView(*c, style, window);
                window.insertSubviewBelow(rec->dimmingView, rec->container.get());
            }
            if (rec->removedPresenterView && style != Style::FullScreen) {
                // No longer covered: the presenter's view goes back under the container.
                std::shared_ptr<UIView> covered = std::move(rec->removedPresenterView);
                if (auto superview = rec->removedPresenterSuperview.lock()) {
                    covered->setFrame(superview->bounds());
                    superview->insertSubview(covered, 0);
                }
            }
        }
        rec->container->setFrame(containerFrame(*c, window));
    }
}
