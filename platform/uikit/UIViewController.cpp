#include "platform/uikit/UIViewController.h"

#include <algorithm>

#include "platform/device/DeviceProfile.h"
#include "platform/log/Log.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIPresentationManager.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

namespace {

std::function<void(UIViewController&)>& layoutExtension() {
    static std::function<void(UIViewController&)> step;
    return step;
}

}  // namespace

// --- Transitions ---

void UIViewControllerTransitionCoordinator::animateAlongsideTransition(std::function<void()> animation,
                                                                       std::function<void()> completion) {
    if (animation) {
        animation();
    }
    if (!completion) {
        return;
    }
    if (m_ended) {
        completion();
    } else {
        m_completions.push_back(std::move(completion));
    }
}

std::shared_ptr<UIViewControllerTransitionCoordinator> UIViewController::beginTransition(
    const std::vector<UIViewController*>& participants, bool animated) {
    auto coordinator = std::make_shared<UIViewControllerTransitionCoordinator>(animated);
    for (UIViewController* c : participants) {
        if (c) {
            c->m_transitionCoordinator = coordinator;
            coordinator->m_participants.push_back(c->weak_from_this());
        }
    }
    return coordinator;
}

void UIViewController::endTransition(
    const std::shared_ptr<UIViewControllerTransitionCoordinator>& coordinator) {
    if (!coordinator || coordinator->m_ended) {
        return;
    }
    coordinator->m_ended = true;
    for (auto& weak : coordinator->m_participants) {
        if (auto c = weak.lock(); c && c->m_transitionCoordinator == coordinator) {
            c->m_transitionCoordinator.reset();
        }
    }
    // A completion may begin the next transition (a dismissal that waited).
    auto completions = std::move(coordinator->m_completions);
    coordinator->m_completions.clear();
    for (auto& completion : completions) {
        completion();
    }
}

std::shared_ptr<UIViewControllerTransitionCoordinator> UIViewController::transitionCoordinator() const {
    for (const UIViewController* c = this; c; c = c->m_parent) {
        if (c->m_transitionCoordinator) {
            return c->m_transitionCoordinator;
        }
    }
    return nullptr;
}

UIViewController::UIViewController() = default;

UIViewController::~UIViewController() {
    forgetIfFirstResponder();
    if (m_view && m_view->viewController() == this) {
        m_view->setViewController(nullptr);
    }
    for (auto& child : m_children) {
        child->m_parent = nullptr;
    }
    if (m_presented) {
        m_presented->m_presenting = nullptr;
    }
}

// --- The view ---

std::shared_ptr<UIView> UIViewController::view() {
    if (!m_view && !m_loadingView) {
        m_loadingView = true;
        loadView();
        if (!m_view) {
            LXLog("{} made no view in loadView; using a plain one", className());
            UIViewController::loadView();
        }
        m_loadingView = false;
        if (!m_traits) {
            m_traits = inheritedTraitCollection();
        }
        viewDidLoad();
    }
    return m_view;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
    if (view == m_view) {
        return;
    }
    if (m_view && m_view->viewController() == this) {
        m_view->setViewController(nullptr);
    }
    m_view = std::move(view);
    if (m_view) {
        m_view->setViewController(this);
    }
}

void UIViewController::loadView() {
    auto view = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(std::move(view));
}

void UIViewController::viewWillLayoutSubviews() {
    if (auto& step = layoutExtension()) {
        step(*this);
    }
}

void UIViewController::setViewWillLayoutSubviewsExtension(std::function<void(UIViewController&)> step) {
    layoutExtension() = std::move(step);
}

// --- Appearance ---

bool UIViewController::isChildViewInside(const UIViewController& child) const {
    return m_view && child.m_view && child.m_view->isDescendantOfView(m_view.get());
}

void UIViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        if (m_appearState == AppearState::Appeared || m_appearState == AppearState::Appearing) {
            return;
        }
    } else if (m_appearState == AppearState::Disappeared || m_appearState == AppearState::Disappearing) {
        return;
    }
    view();
    m_appearanceAnimated = animated;
    m_appearState = appearing ? AppearState::Appearing : AppearState::Disappearing;
    appearanceTransitionWillBegin(appearing);
    if (appearing) {
        viewWillAppear(animated);
    } else {
        viewWillDisappear(animated);
    }
    if (!shouldAutomaticallyForwardAppearanceMethods()) {
        return;
    }
    auto children = m_children;  // a callback may change containment
    for (auto& child : children) {
        if (child->m_parent == this && isChildViewInside(*child)) {
            child->beginAppearanceTransition(appearing, animated);
        }
    }
}

void UIViewController::endAppearanceTransition() {
    bool appeared;
    if (m_appearState == AppearState::Appearing) {
        m_appearState = AppearState::Appeared;
        appeared = true;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearState == AppearState::Disappearing) {
        m_appearState = AppearState::Disappeared;
        appeared = false;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        return;
    }
    if (shouldAutomaticallyForwardAppearanceMethods()) {
        auto children = m_children;
        for (auto& child : children) {
            if (child->m_parent == this && (child->m_appearState == AppearState::Appearing ||
                                            child->m_appearState == AppearState::Disappearing)) {
                child->endAppearanceTransition();
            }
        }
    }
    appearanceTransitionDidEnd(appeared);
}

void UIViewController::rootViewWillMoveToWindow(UIWindow* window) {
    if (m_windowMoveTransition) {
        return;
    }
    // Explicit transitions (window install, push, present) change the state
    // before they move the view, so they never meet these two conditions.
    if (window && !window->isHidden() && m_appearState == AppearState::Disappeared) {
        m_windowMoveTransition = true;
        beginAppearanceTransition(true, false);
    } else if (!window && m_appearState == AppearState::Appeared) {
        m_windowMoveTransition = true;
        beginAppearanceTransition(false, false);
    }
}

void UIViewController::rootViewDidMoveToWindow(UIWindow*) {
    if (m_windowMoveTransition) {
        m_windowMoveTransition = false;
        endAppearanceTransition();
    }
}

// --- Identity and bars ---

void UIViewController::setTitle(const std::string& title) {
    m_title = title;
    navigationItem().setTitle(title);
}

UINavigationItem& UIViewController::navigationItem() {
    return *sharedNavigationItem();
}

std::shared_ptr<UINavigationItem> UIViewController::sharedNavigationItem() {
    if (!m_navigationItem) {
        m_navigationItem = std::make_shared<UINavigationItem>(m_title);
    }
    return m_navigationItem;
}

UINavigationController* UIViewController::navigationController() const {
    for (UIViewController* c = m_parent; c; c = c->m_parent) {
        if (auto* nav = dynamic_cast<UINavigationController*>(c)) {
            return nav;
        }
    }
    return nullptr;
}

void UIViewController::setToolbarItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated) {
    m_toolbarItems = std::move(items);
    if (UINavigationController* nav = navigationController(); nav && nav->topViewController() == this) {
        nav->updateToolbarItems(animated);
    }
}

void UIViewController::setHidesBottomBarWhenPushed(bool hides) {
    m_hidesBottomBarWhenPushed = hides;
    parentLayoutDidChange();
}

void UIViewController::setEdgesForExtendedLayout(uint32_t edges) {
    m_edgesForExtendedLayout = edges;
    parentLayoutDidChange();
}

void UIViewController::setExtendedLayoutIncludesOpaqueBars(bool on) {
    m_extendedLayoutIncludesOpaqueBars = on;
    parentLayoutDidChange();
}

void UIViewController::parentLayoutDidChange() {
    if (UIView* parentView = m_parent ? m_parent->viewIfLoaded() : nullptr) {
        parentView->setNeedsLayout();
    }
}

UILayoutGuide UIViewController::topLayoutGuide() const {
    if (!m_view) {
        return {};
    }
    UIWindow* win = m_view->window();
    double statusBar = win ? win->statusBarHeight() : UIScreen::mainScreen().statusBarHeight();
    // Measured from the view's top edge: a scroll view's guides stay put while it scrolls.
    const CGPoint origin = m_view->bounds().origin;
    double viewTop = m_view->convertPointToView(origin, nullptr).y;
    double guide = std::max(0.0, statusBar - viewTop);
    UINavigationController* nav = navigationController();
    if (nav && nav->isViewLoaded() && !nav->isNavigationBarHidden()) {
        double barBottom = nav->navigationBarBottom();
        double inView = m_view->convertPointFromView({0, barBottom}, nav->viewIfLoaded()).y - origin.y;
        guide = std::max(guide, inView);
    }
    return {guide};
}

void UIViewController::adjustScrollViewInsets() {
    if (!m_adjustsScrollViewInsets || !m_view) {
        return;
    }
    auto* scroll = dynamic_cast<UIScrollView*>(m_view.get());
    if (!scroll && !m_view->subviews().empty()) {
        scroll = dynamic_cast<UIScrollView*>(m_view->subviews().front().get());
    }
    if (!scroll) {
        return;
    }
    if (m_adjustedScrollView.lock().get() != scroll) {
        m_adjustedScrollView = std::static_pointer_cast<UIScrollView>(scroll->shared_from_this());
        m_adjustedInsets = {};
    }
    const double top = topLayoutGuide().length;
    const double bottom = bottomLayoutGuide().length;
    const double topChange = top - m_adjustedInsets.top;
    const double bottomChange = bottom - m_adjustedInsets.bottom;
    if (topChange == 0 && bottomChange == 0) {
        return;
    }
    m_adjustedInsets = {top, 0, bottom, 0};
    const bool atTop = scroll->contentOffset().y == -scroll->contentInset().top;
    UIEdgeInsets content = scroll->contentInset();
    content.top += topChange;
    content.bottom += bottomChange;
    scroll->setContentInset(content);
    UIEdgeInsets indicators = scroll->scrollIndicatorInsets();
    indicators.top += topChange;
    indicators.bottom += bottomChange;
    scroll->setScrollIndicatorInsets(indicators);
    if (atTop) {
        scroll->setContentOffset({scroll->contentOffset().x, -content.top});
    }
}

UILayoutGuide UIViewController::bottomLayoutGuide() const {
    UINavigationController* nav = navigationController();
    if (!m_view || !nav || !nav->isViewLoaded() || nav->isToolbarHidden() || m_hidesBottomBarWhenPushed) {
        return {};
    }
    double toolbarTop = nav->toolbarTop();
    double inView =
        m_view->convertPointFromView({0, toolbarTop}, nav->viewIfLoaded()).y - m_view->bounds().origin.y;
    return {std::max(0.0, m_view->bounds().size.height - inView)};
}

// --- Containment ---

void UIViewController::addChildViewController(std::shared_ptr<UIViewController> child) {
    if (!child || child.get() == this || child->m_parent == this) {
        return;
    }
    for (UIViewController* c = this; c; c = c->m_parent) {
        if (c == child.get()) {
            LXLog("refusing to make {} a child of its own descendant {}", child->className(), className());
            return;
        }
    }
    if (child->m_parent) {
        child->removeFromParentViewController();
    }
    child->willMoveToParentViewController(this);
    m_children.push_back(child);
    child->m_parent = this;
    if (child->isViewLoaded()) {
        child->updateTraitCollection(traitCollection());
    }
}

void UIViewController::removeFromParentViewController() {
    if (!m_parent) {
        return;
    }
    auto keep = weak_from_this().lock();  // the parent may hold the last reference
    auto& siblings = m_parent->m_children;
    std::erase_if(siblings, [this](const auto& c) { return c.get() == this; });
    m_parent = nullptr;
    didMoveToParentViewController(nullptr);
}

// --- Presentation ---

void UIViewController::presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                                             std::function<void()> completion) {
    UIPresentationManager::present(*this, std::move(controller), animated, std::move(completion));
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    UIPresentationManager::dismiss(*this, animated, std::move(completion));
}

UIViewController* UIViewController::presentedViewController() const {
    return sharedPresentedViewController().get();
}

std::shared_ptr<UIViewController> UIViewController::sharedPresentedViewController() const {
    for (const UIViewController* c = this; c; c = c->m_parent) {
        if (c->m_presented) {
            return c->m_presented;
        }
    }
    return nullptr;
}

UIViewController* UIViewController::presentingViewController() const {
    for (const UIViewController* c = this; c; c = c->m_parent) {
        if (c->m_presenting) {
            return c->m_presenting;
        }
    }
    return nullptr;
}

UIViewController* UIViewController::presentationContextFor(UIModalPresentationStyle style) {
    if (style == UIModalPresentationStyle::CurrentContext ||
        style == UIModalPresentationStyle::OverCurrentContext) {
        for (UIViewController* c = this; c; c = c->m_parent) {
            if (c->m_definesPresentationContext) {
                return c;
            }
        }
    }
    UIViewController* outermost = this;
    while (outermost->m_parent) {
        outermost = outermost->m_parent;
    }
    return outermost;
}

void UIViewController::setModalPresentationStyle(UIModalPresentationStyle style) {
    m_modalPresentationStyle = style;
    if (style == UIModalPresentationStyle::Popover && !m_popover) {
        m_popover = std::make_unique<UIPopoverPresentationController>(*this);
    }
}

UIModalPresentationStyle UIViewController::presentedStyle() const {
    return m_presentation ? m_presentation->style : UIModalPresentationStyle::None;
}

void UIViewController::setPreferredContentSize(const CGSize& size) {
    if (size == m_preferredContentSize) {
        return;
    }
    m_preferredContentSize = size;
    preferredContentSizeDidChange();
}

void UIViewController::preferredContentSizeDidChange() {
    if (m_parent) {
        m_parent->preferredContentSizeDidChangeForChildContentContainer(this);
    }
    if (m_presentation) {
        UIPresentationManager::preferredContentSizeDidChange(*this);
    }
}

// --- Traits and rotation ---

UITraitCollection UIViewController::inheritedTraitCollection() const {
    if (m_view) {
        if (UIWindow* win = m_view->window()) {
            return win->traitCollection();
        }
    }
    if (m_parent) {
        return m_parent->traitCollection();
    }
    if (m_presenting) {
        return m_presenting->traitCollection();
    }
    return UITraitCollection::forDevice(DeviceProfile::current(), UIScreen::mainScreen().bounds().size);
}

UITraitCollection UIViewController::traitCollection() const {
    return m_traits ? *m_traits : inheritedTraitCollection();
}

void UIViewController::updateTraitCollection(const UITraitCollection& collection) {
    if (isViewLoaded()) {
        UITraitCollection previous = traitCollection();
        m_traits = collection;
        if (!(previous == collection)) {
            traitCollectionDidChange(previous);
        }
    }
    auto children = m_children;
    for (auto& child : children) {
        child->updateTraitCollection(collection);
    }
    if (auto presented = m_presented) {
        presented->updateTraitCollection(collection);
    }
}

uint32_t UIViewController::supportedInterfaceOrientations() const {
    return DeviceProfile::current().idiom == DeviceIdiom::Pad ? UIInterfaceOrientationMaskAll
                                                              : UIInterfaceOrientationMaskAllButUpsideDown;
}

UIInterfaceOrientation UIViewController::interfaceOrientation() const {
    return UIScreen::mainScreen().interfaceOrientation();
}

void UIViewController::setNeedsStatusBarAppearanceUpdate() {
    if (UIWindow* win = window()) {
        win->statusBarAppearanceDidChange();
    }
}

UIWindow* UIViewController::window() const {
    return m_view ? m_view->window() : nullptr;
}

UIResponder* UIViewController::nextResponder() const {
    if (m_presenting) {
        return m_presenting;
    }
    if (m_view && m_view->superview()) {
        return m_view->superview();
    }
    return m_parent;
}
