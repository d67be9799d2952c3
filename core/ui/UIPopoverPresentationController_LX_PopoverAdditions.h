#pragma once
// Anchoring the app's popovers under the bar item that opened them, their
// colours, and keeping their size and position up to date. Send these to the
// presented controller's popover presentation controller, before or after
// presenting it. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/uikit/UIPopoverPresentationController.h"

class UIBarButtonItem;
class UINavigationBar;
class UIView;

// Anchors the popover 2 points below the bar holding the item's custom view
// (source view: the view's superview) and remembers the item as barItem().
// Presents nothing; `animated` is not used. An item without a custom view in
// a superview leaves the anchor as it was (with a log line) but is still
// remembered.
void presentPopoverFromCustomBarButtonItem(UIPopoverPresentationController& popover,
                                           const std::shared_ptr<UIBarButtonItem>& item,
                                           uint32_t arrowDirections, bool animated);
// Anchors as above, then lets touches through to the custom views of the
// navigation bar's top item (left items, then right items), followed by
// `otherPassthroughViews`. `map` is not used.
void presentPopoverFromCustomBarButtonItem(UIPopoverPresentationController& popover,
                                           const std::shared_ptr<UIBarButtonItem>& item,
                                           UINavigationBar* navigationBar, UIView* map,
                                           const std::vector<UIView*>& otherPassthroughViews,
                                           uint32_t arrowDirections, bool animated);
void presentPopoverFromCustomBarButtonItem(UIPopoverPresentationController& popover,
                                           const std::shared_ptr<UIBarButtonItem>& item,
                                           UINavigationBar* navigationBar, UIView* map,
                                           uint32_t arrowDirections, bool animated);

// Anchors again at barItem(), arrow up only; nothing without a remembered item.
void repositionFromBarItem(UIPopoverPresentationController& popover);

// The item the popover was last anchored at (held strongly), or null.
std::shared_ptr<UIBarButtonItem> barItem(const UIPopoverPresentationController& popover);
void setBarItem(UIPopoverPresentationController& popover, std::shared_ptr<UIBarButtonItem> item);

// White 0.11 at alpha 0.85 when translucent, else opaque white 0.21.
void configureColourSchemeWithTranslucency(UIPopoverPresentationController& popover, bool translucent);

// Whether the popover's controller is what its presenter presents now.
bool popoverIsVisble(const UIPopoverPresentationController& popover);

// While its controller is presented, the popover takes the controller's preferred content size again.
void updatePopoverSize(UIPopoverPresentationController& popover);
