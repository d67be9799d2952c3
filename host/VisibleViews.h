#pragma once
// Finding what a user can see in a view tree, as the host's commands aim at
// it: a view hidden or nearly transparent hides its whole subtree, and later
// subviews stand in front of earlier ones. Main thread.

#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

// Why no finger can reach the middle of `view`, visible as it is in the
// tree: the middle lies outside a view that holds it (a scroll view scrolled
// away from it, say) or off the window, so a touch there would meet another
// view or none. nullopt when it lies within them all.
std::optional<std::string> outOfSight(const UIView& view);

// The first visible view of type T in the subtree, front to back.
template <class T>
T* frontmost(UIView& view) {
    if (view.isHidden() || view.alpha() < 0.01) {
        return nullptr;
    }
    const auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (T* found = frontmost<T>(**it)) {
            return found;
        }
    }
    return dynamic_cast<T*>(&view);
}

// Every visible view of type T in the subtree, front to back.
template <class T>
void collectVisible(UIView& view, std::vector<T*>& out) {
    if (view.isHidden() || view.alpha() < 0.01) {
        return;
    }
    const auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        collectVisible<T>(**it, out);
    }
    if (T* found = dynamic_cast<T*>(&view)) {
        out.push_back(found);
    }
}
