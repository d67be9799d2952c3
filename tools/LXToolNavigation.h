#pragma once
// What the tool screens share about their place in a navigation stack: the
// bar's look, the left item that closes a sheet or goes back, and leaving.
// Main thread only.

#include <functional>
#include <memory>

#include "core/ui/LXBarButtonItem.h"

class UIViewController;

// An item of the app's system type whose button runs `action` on touch-up-inside.
std::shared_ptr<LXBarButtonItem> toolBarItem(LXBarButtonSystemType type, std::function<void()> action);

// Whether the controller is the first of its navigation controller (false without one).
bool isFirstInNavigationController(const UIViewController& controller);

// The navigation bar takes the app's bar scheme, opaque, and the standard back button is hidden.
void configureToolNavigationBar(UIViewController& controller);

// Dismisses the sheet the controller's navigation controller is shown in,
// animated; false (nothing happens) when that navigation controller is not presented.
bool dismissToolSheet(UIViewController& controller, std::function<void()> completion = nullptr);

// Runs `fn` with the controller when it is still alive (callbacks that may
// outlive the screen hold it weakly).
template <class T>
std::function<void()> whileAlive(T& controller, std::function<void(T&)> fn) {
    std::weak_ptr<UIViewController> weak = controller.weak_from_this();
    return [weak, fn = std::move(fn)] {
        if (auto alive = weak.lock()) {
            fn(static_cast<T&>(*alive));
        }
    };
}
