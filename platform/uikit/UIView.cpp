#include "platform/uikit/UIView.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

namespace {

// Views marked with setNeedsLayout that are waiting for the end of the turn.
struct LayoutQueue {
    std::vector<std::weak_ptr<UIView>> pending;
    uint64_t observedLoop = 0;
};

LayoutQueue& layoutQueue() {
    static LayoutQueue queue;
    return queue;
}

void ensureLayoutObserver() {
    LayoutQueue& queue = layoutQueue();
    RunLoop& loop = RunLoop::main();
    if (queue.observedLoop != loop.instanceId()) {
        queue.observedLoop = loop.instanceId();
        queue.pending.clear();
        loop.addTurnObserver([] { UIView::layoutPendingViews(); });
    }
}

struct AnimationState {
    bool enabled = true;
    std::vector<UIView::AnimationRecord> log;
};

AnimationState& animationState() {
    static AnimationState state;
    return state;
}

constexpr size_t kAnimationLogLimit = 1000;
constexpr int kLayoutPassLimit = 50;

}  // namespace

UIView::UIView(const CGRect& frame) {
    m_bounds = {{0, 0}, frame.size};
    m_center = {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

UIView::~UIView() {
    forgetIfFirstResponder();
    for (auto& sub : m_subviews) {
        sub->m_superview = nullptr;
    }
    for (auto& g : m_gestures) {
        g->setView(nullptr);
    }
}

// --- Geometry ---

CGRect UIView::frame() const {
    CGRect local{{-m_bounds.size.width / 2, -m_bounds.size.height / 2}, m_bounds.size};
    if (!CGAffineTransformIsIdentity(m_transform)) {
        local = CGRectApplyAffineTransform(local, m_transform);
    }
    return CGRectOffset(local, m_center.x, m_center.y);
}

void UIView::setFrame(const CGRect& frame) {
    CGRect f = CGRectStandardize(frame);
    m_center = {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    if (!CGAffineTransformIsIdentity(m_transform)) {
        return;  // with a transform, the frame only moves the view, as on the platform
    }
    CGSize old = m_bounds.size;
    m_bounds.size = f.size;
    if (!(old == f.size)) {
        applyBoundsSizeChange(old);
    }
}

void UIView::setBounds(const CGRect& bounds) {
    CGSize old = m_bounds.size;
    bool moved = !(bounds.origin == m_bounds.origin);
    m_bounds = bounds;
    if (!(old == bounds.size)) {
        applyBoundsSizeChange(old);
    } else if (moved) {
        setNeedsLayout();  // scrolling lays the content out again
    }
}

void UIView::setCenter(const CGPoint& center) {
    m_center = center;
}

void UIView::setTransform(const CGAffineTransform& transform) {
    m_transform = transform;
}

void UIView::applyBoundsSizeChange(const CGSize& oldSize) {
    boundsSizeDidChange(oldSize);
    if (m_autoresizesSubviews) {
        resizeSubviews(oldSize);
    }
    setNeedsLayout();
}

void UIView::resizeSubviews(const CGSize& oldSize) {
    auto subviews = m_subviews;  // a subview's hooks may change the list
    for (auto& sub : subviews) {
        if (sub->m_autoresizingMask == UIViewAutoresizingNone) {
            continue;
        }
        sub->setFrame(autoresizedFrame(sub->frame(), sub->m_autoresizingMask, oldSize, m_bounds.size));
    }
}

namespace {

// One axis: margin before, length, margin after; the flexible ones share the
// change in proportion to their current lengths (equally when all are zero).
void resizeAxis(double& origin, double& length, double oldSuper, double newSuper, bool flexBefore,
                bool flexLength, bool flexAfter) {
    double delta = newSuper - oldSuper;
    if (delta == 0 || !(flexBefore || flexLength || flexAfter)) {
        return;
    }
    double before = origin;
    double after = oldSuper - origin - length;
    double parts[3] = {flexBefore ? before : 0, flexLength ? length : 0, flexAfter ? after : 0};
    bool flex[3] = {flexBefore, flexLength, flexAfter};
    double sum = parts[0] + parts[1] + parts[2];
    int flexCount = int(flexBefore) + int(flexLength) + int(flexAfter);
    double share[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!flex[i]) {
            continue;
        }
        share[i] = sum != 0 ? delta * parts[i] / sum : delta / flexCount;
    }
    origin += share[0];
    length += share[1];
}

}  // namespace

CGRect UIView::autoresizedFrame(const CGRect& frame, uint32_t mask, const CGSize& oldSize,
                                const CGSize& newSize) {
    CGRect f = frame;
    resizeAxis(f.origin.x, f.size.width, oldSize.width, newSize.width,
               mask & UIViewAutoresizingFlexibleLeftMargin, mask & UIViewAutoresizingFlexibleWidth,
               mask & UIViewAutoresizingFlexibleRightMargin);
    resizeAxis(f.origin.y, f.size.height, oldSize.height, newSize.height,
               mask & UIViewAutoresizingFlexibleTopMargin, mask & UIViewAutoresizingFlexibleHeight,
               mask & UIViewAutoresizingFlexibleBottomMargin);
    return f;
}

// --- Appearance ---

void UIView::setAlpha(double alpha) {
    m_alpha = std::isnan(alpha) ? 0 : std::clamp(alpha, 0.0, 1.0);
}

void UIView::setHidden(bool hidden) {
    m_hidden = hidden;
}

void UIView::setBackgroundColor(std::optional<UIColor> color) {
    m_backgroundColor = color;
}

UIColor UIView::tintColor() const {
    for (const UIView* v = this; v; v = v->m_superview) {
        if (v->m_tintColor) {
            return *v->m_tintColor;
        }
    }
    return UIColor::colorWithRGBA(0, 122.0 / 255, 1);
}

void UIView::setTintColor(std::optional<UIColor> color) {
    m_tintColor = color;
    std::vector<UIView*> stack{this};
    while (!stack.empty()) {
        UIView* v = stack.back();
        stack.pop_back();
        v->tintColorDidChange();
        for (auto& sub : v->m_subviews) {
            if (!sub->m_tintColor) {
                stack.push_back(sub.get());
            }
        }
    }
}

void UIView::setContentMode(UIViewContentMode mode) {
    m_contentMode = mode;
    setNeedsDisplay();
}

// --- Identity ---

UIView* UIView::viewWithTag(int tag) {
    if (m_tag == tag) {
        return this;
    }
    for (auto& sub : m_subviews) {
        if (UIView* found = sub->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

std::shared_ptr<UIView> UIView::sharedViewWithTag(int tag) {
    UIView* found = viewWithTag(tag);
    return found ? found->shared_from_this() : nullptr;
}

// --- Hit testing ---

bool UIView::pointInside(const CGPoint& point, const UIEvent*) const {
    return CGRectContainsPoint(m_bounds, point);
}

UIView* UIView::hitTest(const CGPoint& point, const UIEvent* event) {
    if (m_hidden || !m_userInteractionEnabled || m_alpha < 0.01 || !pointInside(point, event)) {
        return nullptr;
    }
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        UIView* sub = it->get();
        if (UIView* hit = sub->hitTest(sub->convertPointFromView(point, this), event)) {
            return hit;
        }
    }
    return this;
}

// --- Gestures ---

void UIView::addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer) {
    if (!recognizer) {
        return;
    }
    if (UIView* old = recognizer->view(); old && old != this) {
        old->removeGestureRecognizer(recognizer.get());
    }
    if (std::find(m_gestures.begin(), m_gestures.end(), recognizer) == m_gestures.end()) {
        m_gestures.push_back(recognizer);
    }
    recognizer->setView(this);
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer* recognizer) {
    auto it = std::find_if(m_gestures.begin(), m_gestures.end(),
                           [&](const auto& g) { return g.get() == recognizer; });
    if (it != m_gestures.end()) {
        auto keep = *it;
        m_gestures.erase(it);
        keep->setView(nullptr);
    }
}

// --- The view tree ---

UIWindow* UIView::window() const {
    const UIView* v = this;
    while (v->m_superview) {
        v = v->m_superview;
    }
    return const_cast<UIView*>(v)->asWindow();
}

bool UIView::isDescendantOfView(const UIView* view) const {
    for (const UIView* v = this; v; v = v->m_superview) {
        if (v == view) {
            return true;
        }
    }
    return false;
}

void UIView::propagateWindow(UIWindow* oldWindow, UIWindow* newWindow, bool will) {
    if (oldWindow == newWindow) {
        return;
    }
    if (will) {
        willMoveToWindow(newWindow);
        if (m_viewController) {
            m_viewController->rootViewWillMoveToWindow(newWindow);
        }
    } else {
        didMoveToWindow();
        if (m_viewController) {
            m_viewController->rootViewDidMoveToWindow(newWindow);
        }
        if (m_needsLayout && newWindow) {
            ensureLayoutObserver();
            layoutQueue().pending.push_back(weak_from_this());
        }
    }
    auto subviews = m_subviews;
    for (auto& sub : subviews) {
        sub->propagateWindow(oldWindow, newWindow, will);
    }
}

void UIView::attach(std::shared_ptr<UIView> view, size_t index) {
    if (!view || view.get() == this) {
        return;
    }
    if (isDescendantOfView(view.get())) {
        LXLog("refusing to add {} inside its own subtree", view->className());
        return;
    }
    if (view->m_superview == this) {
        // Already ours: only the order changes.
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        size_t from = static_cast<size_t>(it - m_subviews.begin());
        m_subviews.erase(it);
        if (index > from) {
            --index;
        }
        m_subviews.insert(m_subviews.begin() + static_cast<long>(std::min(index, m_subviews.size())), view);
        return;
    }
    UIWindow* oldWindow = view->window();
    UIWindow* newWindow = window();
    view->willMoveToSuperview(this);
    view->propagateWindow(oldWindow, newWindow, true);
    if (view->m_superview) {
        UIView* old = view->m_superview;
        old->willRemoveSubview(view.get());
        std::erase(old->m_subviews, view);
    }
    m_subviews.insert(m_subviews.begin() + static_cast<long>(std::min(index, m_subviews.size())), view);
    view->m_superview = this;
    view->propagateWindow(oldWindow, newWindow, false);
    view->didMoveToSuperview();
    didAddSubview(view.get());
    view->setNeedsLayout();
    if (!m_inLayout) {
        setNeedsLayout();  // a view adding subviews in its own layoutSubviews must not loop
    }
}

void UIView::addSubview(std::shared_ptr<UIView> view) {
    attach(std::move(view), m_subviews.size());
}

void UIView::insertSubview(std::shared_ptr<UIView> view, size_t index) {
    attach(std::move(view), index);
}

void UIView::insertSubviewBelow(std::shared_ptr<UIView> view, const UIView* sibling) {
    auto it =
        std::find_if(m_subviews.begin(), m_subviews.end(), [&](const auto& v) { return v.get() == sibling; });
    size_t index = it == m_subviews.end() ? m_subviews.size() : static_cast<size_t>(it - m_subviews.begin());
    attach(std::move(view), index);
}

void UIView::insertSubviewAbove(std::shared_ptr<UIView> view, const UIView* sibling) {
    auto it =
        std::find_if(m_subviews.begin(), m_subviews.end(), [&](const auto& v) { return v.get() == sibling; });
    size_t index =
        it == m_subviews.end() ? m_subviews.size() : static_cast<size_t>(it - m_subviews.begin()) + 1;
    attach(std::move(view), index);
}

void UIView::bringSubviewToFront(const UIView* view) {
    auto it =
        std::find_if(m_subviews.begin(), m_subviews.end(), [&](const auto& v) { return v.get() == view; });
    if (it != m_subviews.end()) {
        auto keep = *it;
        m_subviews.erase(it);
        m_subviews.push_back(keep);
    }
}

void UIView::sendSubviewToBack(const UIView* view) {
    auto it =
        std::find_if(m_subviews.begin(), m_subviews.end(), [&](const auto& v) { return v.get() == view; });
    if (it != m_subviews.end()) {
        auto keep = *it;
        m_subviews.erase(it);
        m_subviews.insert(m_subviews.begin(), keep);
    }
}

void UIView::exchangeSubviews(size_t a, size_t b) {
    if (a < m_subviews.size() && b < m_subviews.size()) {
        std::swap(m_subviews[a], m_subviews[b]);
    }
}

void UIView::removeFromSuperview() {
    if (!m_superview) {
        return;
    }
    auto keep = shared_from_this();  // the superview holds the last reference
    UIView* old = m_superview;
    UIWindow* oldWindow = window();
    // Leaving the window takes first-responder status with it.
    if (UIResponder* first = UIResponder::currentFirstResponder()) {
        if (auto* firstView = dynamic_cast<UIView*>(first);
            firstView && firstView->isDescendantOfView(this)) {
            firstView->resignFirstResponder();
        }
    }
    willMoveToSuperview(nullptr);
    propagateWindow(oldWindow, nullptr, true);
    old->willRemoveSubview(this);
    std::erase(old->m_subviews, keep);
    m_superview = nullptr;
    propagateWindow(oldWindow, nullptr, false);
    didMoveToSuperview();
    if (!old->m_inLayout) {
        old->setNeedsLayout();
    }
}

UIResponder* UIView::nextResponder() const {
    if (m_viewController) {
        return m_viewController;
    }
    return m_superview;
}

// --- Layout ---

void UIView::setNeedsLayout() {
    if (m_needsLayout) {
        return;
    }
    m_needsLayout = true;
    if (window()) {
        ensureLayoutObserver();
        layoutQueue().pending.push_back(weak_from_this());
    }
}

void UIView::runLayoutPass() {
    auto keep = shared_from_this();
    if (m_needsLayout) {
        m_needsLayout = false;
        m_inLayout = true;
        UIViewController* controller = m_viewController;
        if (controller) {
            controller->viewWillLayoutSubviews();
        }
        layoutSubviews();
        if (controller && m_viewController == controller) {
            controller->viewDidLayoutSubviews();
        }
        m_inLayout = false;
    }
    auto subviews = m_subviews;
    for (auto& sub : subviews) {
        if (sub->m_superview == this) {
            sub->runLayoutPass();
        }
    }
}

void UIView::layoutIfNeeded() {
    // Lay out from the outermost ancestor that is waiting, as the platform does.
    UIView* root = this;
    for (UIView* v = m_superview; v; v = v->m_superview) {
        if (v->m_needsLayout) {
            root = v;
        }
    }
    root->runLayoutPass();
    if (root != this) {
        runLayoutPass();
    }
}

std::vector<const UIView*> UIView::ancestry() const {
    std::vector<const UIView*> chain;
    for (const UIView* v = this; v; v = v->m_superview) {
        chain.push_back(v);
    }
    return chain;
}

void UIView::layoutPendingViews() {
    LayoutQueue& queue = layoutQueue();
    for (int pass = 0; pass < kLayoutPassLimit && !queue.pending.empty(); ++pass) {
        std::vector<std::shared_ptr<UIView>> views;
        for (auto& weak : queue.pending) {
            if (auto v = weak.lock(); v && v->m_needsLayout && v->window()) {
                views.push_back(v);
            }
        }
        queue.pending.clear();
        // Outermost first, so a parent's pass has placed its children before they lay out.
        std::stable_sort(views.begin(), views.end(), [](const auto& a, const auto& b) {
            return a->ancestry().size() < b->ancestry().size();
        });
        for (auto& v : views) {
            if (v->m_needsLayout) {
                v->layoutIfNeeded();
            }
        }
    }
    if (!queue.pending.empty()) {
        LXLog("layout did not settle after {} passes; {} views left for the next turn", kLayoutPassLimit,
              queue.pending.size());
    }
}

CGSize UIView::sizeThatFits(const CGSize&) const {
    return m_bounds.size;
}

void UIView::sizeToFit() {
    CGSize size = sizeThatFits(m_bounds.size);
    CGRect f = frame();
    setFrame({f.origin, size});
}

// --- Coordinates ---

CGAffineTransform UIView::transformToSuperview() const {
    // local -> centred on the bounds' middle -> transformed -> moved to the center.
    CGAffineTransform t = CGAffineTransformMakeTranslation(-(m_bounds.origin.x + m_bounds.size.width / 2),
                                                           -(m_bounds.origin.y + m_bounds.size.height / 2));
    t = CGAffineTransformConcat(t, m_transform);
    return CGAffineTransformConcat(t, CGAffineTransformMakeTranslation(m_center.x, m_center.y));
}

const UIView* UIView::topmostAncestor() const {
    const UIView* v = this;
    while (v->m_superview) {
        v = v->m_superview;
    }
    return v;
}

CGPoint UIView::convertToTop(const CGPoint& point) const {
    CGPoint p = point;
    for (const UIView* v = this; v->m_superview; v = v->m_superview) {
        p = CGPointApplyAffineTransform(p, v->transformToSuperview());
    }
    return p;
}

CGPoint UIView::convertFromTop(const CGPoint& point) const {
    std::vector<const UIView*> chain;
    for (const UIView* v = this; v->m_superview; v = v->m_superview) {
        chain.push_back(v);
    }
    CGPoint p = point;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        p = CGPointApplyAffineTransform(p, CGAffineTransformInvert((*it)->transformToSuperview()));
    }
    return p;
}

// `view` null means the coordinates of the topmost ancestor (the window's).
// Views in different trees meet in the space their topmost views are placed in.
CGPoint UIView::convertPointToView(const CGPoint& point, const UIView* view) const {
    CGPoint p = convertToTop(point);
    if (!view) {
        return p;
    }
    const UIView* top = topmostAncestor();
    const UIView* targetTop = view->topmostAncestor();
    if (top != targetTop) {
        p = CGPointApplyAffineTransform(p, top->transformToSuperview());
        p = CGPointApplyAffineTransform(p, CGAffineTransformInvert(targetTop->transformToSuperview()));
    }
    return view->convertFromTop(p);
}

CGPoint UIView::convertPointFromView(const CGPoint& point, const UIView* view) const {
    if (!view) {
        return convertFromTop(point);
    }
    return view->convertPointToView(point, this);
}

CGRect UIView::convertRectToView(const CGRect& rect, const UIView* view) const {
    CGRect r = CGRectStandardize(rect);
    CGPoint corners[4] = {r.origin,
                          {r.origin.x + r.size.width, r.origin.y},
                          {r.origin.x, r.origin.y + r.size.height},
                          {r.origin.x + r.size.width, r.origin.y + r.size.height}};
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        CGPoint p = convertPointToView(corners[i], view);
        x0 = i ? std::min(x0, p.x) : p.x;
        x1 = i ? std::max(x1, p.x) : p.x;
        y0 = i ? std::min(y0, p.y) : p.y;
        y1 = i ? std::max(y1, p.y) : p.y;
    }
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

CGRect UIView::convertRectFromView(const CGRect& rect, const UIView* view) const {
    if (!view) {
        CGRect r = CGRectStandardize(rect);
        CGPoint a = convertPointFromView(r.origin, nullptr);
        CGPoint b = convertPointFromView({r.origin.x + r.size.width, r.origin.y + r.size.height}, nullptr);
        return CGRectStandardize({a, {b.x - a.x, b.y - a.y}});
    }
    return view->convertRectToView(rect, this);
}

// --- Animations ---

void UIView::animateWithDuration(double duration, std::function<void()> animations,
                                 std::function<void(bool)> completion) {
    animateWithDuration(duration, 0, 0, std::move(animations), std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, uint32_t, std::function<void()> animations,
                                 std::function<void(bool)> completion) {
    AnimationState& state = animationState();
    bool animated = state.enabled && duration > 0;
    if (state.log.size() >= kAnimationLogLimit) {
        state.log.erase(state.log.begin(), state.log.begin() + kAnimationLogLimit / 2);
    }
    state.log.push_back({animated ? duration : 0, delay > 0 ? delay : 0, RunLoop::main().now()});
    if (animations) {
        animations();
    }
    if (completion) {
        double wait = (animated ? duration : 0) + (delay > 0 ? delay : 0);
        RunLoop::main().postAfter(wait, [completion = std::move(completion)] { completion(true); });
    }
}

void UIView::animateWithDuration(double duration, double delay, double, double, uint32_t options,
                                 std::function<void()> animations, std::function<void(bool)> completion) {
    animateWithDuration(duration, delay, options, std::move(animations), std::move(completion));
}

void UIView::transitionWithView(UIView*, double duration, uint32_t options, std::function<void()> animations,
                                std::function<void(bool)> completion) {
    animateWithDuration(duration, 0, options, std::move(animations), std::move(completion));
}

void UIView::performWithoutAnimation(const std::function<void()>& actions) {
    AnimationState& state = animationState();
    bool was = state.enabled;
    state.enabled = false;
    actions();
    state.enabled = was;
}

void UIView::setAnimationsEnabled(bool enabled) {
    animationState().enabled = enabled;
}

bool UIView::areAnimationsEnabled() {
    return animationState().enabled;
}

const std::vector<UIView::AnimationRecord>& UIView::animationLog() {
    return animationState().log;
}

void UIView::resetAnimationState() {
    animationState().enabled = true;
    animationState().log.clear();
}
