#include "platform/uikit/UINavigationController.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPresentationManager.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

// The nav controller's own view: lays the bars and the top view out whenever it lays out.
class UINavigationController::ContainerView : public UIView {
public:
    explicit ContainerView(UINavigationController* owner) : m_owner(owner) {}
    std::string className() const override { return "UILayoutContainerView"; }
    void layoutSubviews() override {
        if (m_owner) {
            m_owner->layoutContainer();
        }
    }
    void forgetOwner() { m_owner = nullptr; }

private:
    UINavigationController* m_owner;
};

namespace {

class TransitionView : public UIView {
public:
    std::string className() const override { return "UINavigationTransitionView"; }
};

bool contains(const std::vector<std::shared_ptr<UIViewController>>& list,
              const UIViewController* controller) {
    return std::any_of(list.begin(), list.end(), [&](const auto& c) { return c.get() == controller; });
}

}  // namespace

UINavigationController::UINavigationController()
    : m_bar(std::make_shared<UINavigationBar>()),
      m_toolbar(std::make_shared<UIToolbar>()),
      m_transitionView(std::make_shared<TransitionView>()) {
    m_bar->setBackAction([this] { popViewControllerAnimated(true); });
    m_toolbar->setHidden(true);
}

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> rootViewController)
    : UINavigationController() {
    if (rootViewController) {
        changeStack({std::move(rootViewController)}, false);
    }
}

UINavigationController::~UINavigationController() {
    m_bar->setBackAction(nullptr);
    if (auto* container = dynamic_cast<ContainerView*>(viewIfLoaded())) {
        container->forgetOwner();
    }
}

// --- The stack ---

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller, bool animated) {
    if (!controller) {
        return;
    }
    if (m_transitioning) {
        m_pending.push_back([this, controller, animated] { pushViewController(controller, animated); });
        return;
    }
    if (contains(m_stack, controller.get())) {
        LXLog("Pushing the same view controller instance more than once is not supported ({})",
              UIPresentationManager::describe(controller.get()));
        return;
    }
    if (controller.get() == this || controller->presentingViewController()) {
        LXLog("refusing to push {}: it is presented or is the navigation controller itself",
              UIPresentationManager::describe(controller.get()));
        return;
    }
    auto stack = m_stack;
    stack.push_back(std::move(controller));
    changeStack(std::move(stack), animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    if (m_transitioning) {
        m_pending.push_back([this, animated] { popViewControllerAnimated(animated); });
        return nullptr;
    }
    if (m_stack.size() < 2) {
        return nullptr;
    }
    auto stack = m_stack;
    auto popped = stack.back();
    stack.pop_back();
    changeStack(std::move(stack), animated);
    return popped;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewControllerAnimated(
    bool animated) {
    if (m_transitioning) {
        m_pending.push_back([this, animated] { popToRootViewControllerAnimated(animated); });
        return {};
    }
    if (m_stack.size() < 2) {
        return {};
    }
    std::vector<std::shared_ptr<UIViewController>> popped(m_stack.begin() + 1, m_stack.end());
    changeStack({m_stack.front()}, animated);
    return popped;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    UIViewController* controller, bool animated) {
    if (m_transitioning) {
        std::weak_ptr<UIViewController> weak =
            controller ? controller->weak_from_this() : std::weak_ptr<UIViewController>();
        m_pending.push_back([this, weak, animated] {
            if (auto target = weak.lock()) {
                popToViewController(target.get(), animated);
            }
        });
        return {};
    }
    auto it =
        std::find_if(m_stack.begin(), m_stack.end(), [&](const auto& c) { return c.get() == controller; });
    if (it == m_stack.end()) {
        LXLog("Tried to pop to a view controller that doesn't exist ({})",
              UIPresentationManager::describe(controller));
        return {};
    }
    std::vector<std::shared_ptr<UIViewController>> popped(it + 1, m_stack.end());
    if (popped.empty()) {
        return {};
    }
    changeStack(std::vector<std::shared_ptr<UIViewController>>(m_stack.begin(), it + 1), animated);
    return popped;
}

void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                                                bool animated) {
    if (m_transitioning) {
        m_pending.push_back([this, controllers, animated] { setViewControllers(controllers, animated); });
        return;
    }
    std::erase(controllers, nullptr);
    for (size_t i = 0; i < controllers.size(); ++i) {
        bool repeated = std::find(controllers.begin() + static_cast<long>(i) + 1, controllers.end(),
                                  controllers[i]) != controllers.end();
        if (repeated || controllers[i].get() == this || controllers[i]->presentingViewController()) {
            LXLog("refusing a stack that repeats, presents or contains the navigation controller itself ({})",
                  UIPresentationManager::describe(controllers[i].get()));
            return;
        }
    }
    changeStack(std::move(controllers), animated);
}

UIViewController* UINavigationController::visibleViewController() const {
    if (UIViewController* presented = presentedViewController()) {
        return presented;
    }
    return topViewController();
}

bool UINavigationController::isOnScreen() const {
    UIView* root = viewIfLoaded();
    return root && root->window() && appearState() == AppearState::Appeared;
}

void UINavigationController::changeStack(std::vector<std::shared_ptr<UIViewController>> stack,
                                         bool animated) {
    std::vector<std::shared_ptr<UIViewController>> old = m_stack;
    std::shared_ptr<UIViewController> from = old.empty() ? nullptr : old.back();
    std::shared_ptr<UIViewController> to = stack.empty() ? nullptr : stack.back();
    std::vector<std::shared_ptr<UIViewController>> added;
    std::vector<std::shared_ptr<UIViewController>> removed;
    for (auto& c : stack) {
        if (!contains(old, c.get())) {
            added.push_back(c);
        }
    }
    for (auto& c : old) {
        if (!contains(stack, c.get())) {
            removed.push_back(c);
        }
    }
    for (auto& c : added) {
        addChildViewController(c);
    }
    for (auto& c : removed) {
        c->willMoveToParentViewController(nullptr);
    }
    m_stack = std::move(stack);
    std::vector<std::shared_ptr<UINavigationItem>> items;
    for (auto& c : m_stack) {
        items.push_back(c->sharedNavigationItem());
    }
    m_bar->setItems(std::move(items), animated);

    if (from == to) {
        finishStackChange(added, removed);
        return;
    }
    if (!to || !isOnScreen()) {
        swapViewsQuietly(from, to);
        finishStackChange(added, removed);
        return;
    }

    animated = animated && from && UIView::areAnimationsEnabled();
    bool push = !contains(old, to.get());
    std::shared_ptr<UIViewControllerTransitionCoordinator> coordinator =
        beginTransition({this, from.get(), to.get()}, animated);
    std::shared_ptr<UIView> toView = to->view();
    if (auto delegate = m_delegate.lock()) {
        delegate->willShowViewController(*this, *to, animated);
    }
    if (from) {
        from->m_movingFromParent = contains(removed, from.get());
        from->beginAppearanceTransition(false, animated);
    }
    to->m_movingToParent = contains(added, to.get());
    to->beginAppearanceTransition(true, animated);
    UIView* fromView = from ? from->viewIfLoaded() : nullptr;
    if (!push && fromView && fromView->superview() == m_transitionView.get()) {
        m_transitionView->insertSubviewBelow(toView, fromView);
    } else {
        m_transitionView->addSubview(toView);
    }
    placeTopView(*to);
    updateToolbarItems(false);
    if (UIView* root = viewIfLoaded()) {
        root->setNeedsLayout();
    }
    toView->layoutIfNeeded();

    m_transitioning = animated;
    std::shared_ptr<UIViewController> keep = weak_from_this().lock();
    // The platform takes no touches while a transition runs.
    std::shared_ptr<void> interactionOff =
        animated ? UIApplication::sharedApplication().holdInteractionOff(
                       std::string(push ? "the push of " : "the pop to ") + to->className())
                 : nullptr;
    auto finish = [this, keep, from, to, added, removed, animated, interactionOff, coordinator] {
        if (from && from != to) {
            if (UIView* view = from->viewIfLoaded(); view && view->superview() == m_transitionView.get()) {
                view->removeFromSuperview();
            }
            from->endAppearanceTransition();
            from->m_movingFromParent = false;
        }
        to->endAppearanceTransition();
        to->m_movingToParent = false;
        finishStackChange(added, removed);
        if (auto delegate = m_delegate.lock()) {
            delegate->didShowViewController(*this, *to, animated);
        }
        m_transitioning = false;
        endTransition(coordinator);
        runPending();
    };
    if (animated) {
        UIView::animateWithDuration(kTransitionDuration, nullptr, [finish](bool) { finish(); });
    } else {
        finish();
    }
}

void UINavigationController::swapViewsQuietly(const std::shared_ptr<UIViewController>& from,
                                              const std::shared_ptr<UIViewController>& to) {
    m_showPending = true;
    if (!isViewLoaded()) {
        return;
    }
    if (to) {
        std::shared_ptr<UIView> toView = to->view();
        // Appearing now: the new top joins the appearance its parent is in the middle of.
        if (appearState() == AppearState::Appearing) {
            to->beginAppearanceTransition(true, false);
        }
        if (toView->superview() != m_transitionView.get()) {
            m_transitionView->addSubview(toView);
        }
        placeTopView(*to);
    }
    if (from && from != to) {
        if (from->appearState() != AppearState::Disappeared) {
            from->beginAppearanceTransition(false, false);
            from->endAppearanceTransition();
        }
        if (UIView* view = from->viewIfLoaded(); view && view->superview() == m_transitionView.get()) {
            view->removeFromSuperview();
        }
    }
    updateToolbarItems(false);
    viewIfLoaded()->setNeedsLayout();
}

void UINavigationController::finishStackChange(
    const std::vector<std::shared_ptr<UIViewController>>& added,
    const std::vector<std::shared_ptr<UIViewController>>& removed) {
    for (auto& c : added) {
        if (c->parentViewController() == this) {
            c->didMoveToParentViewController(this);
        }
    }
    for (auto& c : removed) {
        if (c->parentViewController() == this && !contains(m_stack, c.get())) {
            c->removeFromParentViewController();
        }
    }
}

void UINavigationController::runPending() {
    while (!m_transitioning && !m_pending.empty()) {
        auto next = std::move(m_pending.front());
        m_pending.pop_front();
        next();
    }
}

void UINavigationController::appearanceTransitionWillBegin(bool appearing) {
    if (appearing) {
        // The top controller's view loads when the nav controller first comes on screen, as on the platform.
        placeTopViewIfNeeded();
    }
    if (appearing && m_showPending && topViewController()) {
        m_showPending = false;
        m_showingOnAppearance = true;
        if (auto delegate = m_delegate.lock()) {
            delegate->willShowViewController(*this, *topViewController(), false);
        }
    }
}

void UINavigationController::appearanceTransitionDidEnd(bool appeared) {
    if (appeared && m_showingOnAppearance) {
        m_showingOnAppearance = false;
        if (auto delegate = m_delegate.lock(); delegate && topViewController()) {
            delegate->didShowViewController(*this, *topViewController(), false);
        }
    }
}

// --- Bars ---

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    if (hidden == m_barHidden) {
        return;
    }
    m_barHidden = hidden;
    m_bar->setHidden(hidden);
    UIView* root = viewIfLoaded();
    if (!root) {
        return;
    }
    if (animated && UIView::areAnimationsEnabled()) {
        // The bar's new place applies at once; the animation only records how long the slide takes.
        UIView::animateWithDuration(kHideShowBarDuration, [root] { root->setNeedsLayout(); });
    } else {
        root->setNeedsLayout();
    }
}

void UINavigationController::setToolbarHidden(bool hidden, bool animated) {
    if (hidden == m_toolbarHidden) {
        return;
    }
    m_toolbarHidden = hidden;
    UIView* root = viewIfLoaded();
    if (!root) {
        return;
    }
    if (animated && UIView::areAnimationsEnabled()) {
        UIView::animateWithDuration(kHideShowBarDuration, [root] { root->setNeedsLayout(); });
    } else {
        root->setNeedsLayout();
    }
}

void UINavigationController::updateToolbarItems(bool animated) {
    UIViewController* top = topViewController();
    m_toolbar->setItems(top ? top->toolbarItems() : std::vector<std::shared_ptr<UIBarButtonItem>>{},
                        animated);
}

// --- Layout ---

void UINavigationController::loadView() {
    auto container = std::make_shared<ContainerView>(this);
    container->setFrame(UIScreen::mainScreen().bounds());
    container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    container->addSubview(m_transitionView);
    container->addSubview(m_toolbar);
    container->addSubview(m_bar);
    setView(container);
    updateToolbarItems(false);
    layoutBars();
}

void UINavigationController::placeTopViewIfNeeded() {
    UIViewController* top = topViewController();
    if (!top || !isViewLoaded() || m_transitioning) {
        return;
    }
    std::shared_ptr<UIView> view = top->view();
    if (view->superview() != m_transitionView.get()) {
        m_transitionView->addSubview(view);
        placeTopView(*top);
    }
}

double UINavigationController::statusBarInset() const {
    UIView* root = viewIfLoaded();
    if (!root) {
        return UIScreen::mainScreen().statusBarHeight();
    }
    UIWindow* win = root->window();
    double statusBar = win ? win->statusBarHeight() : UIScreen::mainScreen().statusBarHeight();
    double top = root->convertPointToView({0, 0}, nullptr).y;
    return std::max(0.0, statusBar - top);
}

double UINavigationController::navigationBarBottom() const {
    return statusBarInset() + UINavigationBar::heightForTraits(traitCollection());
}

double UINavigationController::toolbarTop() const {
    UIView* root = viewIfLoaded();
    double height = root ? root->bounds().size.height : UIScreen::mainScreen().bounds().size.height;
    return height - UIToolbar::heightForTraits(traitCollection());
}

CGRect UINavigationController::contentFrameFor(const UIViewController& controller) const {
    UIView* root = viewIfLoaded();
    CGSize size = root ? root->bounds().size : UIScreen::mainScreen().bounds().size;
    uint32_t edges = controller.edgesForExtendedLayout();
    double top = 0;
    double bottom = size.height;
    if (!m_barHidden) {
        bool under = (edges & UIRectEdgeTop) &&
                     (m_bar->isTranslucent() || controller.extendedLayoutIncludesOpaqueBars());
        if (!under) {
            top = navigationBarBottom();
        }
    } else if (!(edges & UIRectEdgeTop)) {
        top = statusBarInset();
    }
    bool toolbarShown = !m_toolbarHidden && !controller.hidesBottomBarWhenPushed();
    if (toolbarShown) {
        bool under = (edges & UIRectEdgeBottom) &&
                     (m_toolbar->isTranslucent() || controller.extendedLayoutIncludesOpaqueBars());
        if (!under) {
            bottom = toolbarTop();
        }
    }
    return {{0, top}, {size.width, std::max(0.0, bottom - top)}};
}

void UINavigationController::placeTopView(UIViewController& controller) {
    if (UIView* view = controller.viewIfLoaded()) {
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        view->setFrame(contentFrameFor(controller));
    }
}

void UINavigationController::layoutContainer() {
    if (!isViewLoaded()) {
        return;
    }
    placeTopViewIfNeeded();
    layoutBars();
}

void UINavigationController::layoutBars() {
    UIView* root = viewIfLoaded();
    CGSize size = root->bounds().size;
    UITraitCollection traits = traitCollection();
    double barHeight = UINavigationBar::heightForTraits(traits);
    m_bar->setFrame({{0, statusBarInset()}, {size.width, barHeight}});
    m_bar->setHidden(m_barHidden);
    UIViewController* top = topViewController();
    double toolbarHeight = UIToolbar::heightForTraits(traits);
    m_toolbar->setFrame({{0, size.height - toolbarHeight}, {size.width, toolbarHeight}});
    m_toolbar->setHidden(m_toolbarHidden || (top && top->hidesBottomBarWhenPushed()));
    m_transitionView->setFrame({{0, 0}, size});
    // Only the top view follows the bars; one leaving keeps its place until it goes.
    if (UIView* view = top ? top->viewIfLoaded() : nullptr;
        view && view->superview() == m_transitionView.get()) {
        placeTopView(*top);
        top->adjustScrollViewInsets();
        // The guide moves without the view changing size when the bar comes or goes.
        double guide = top->topLayoutGuide().length;
        if (guide != m_lastTopGuide) {
            m_lastTopGuide = guide;
            view->setNeedsLayout();
        }
    }
}
