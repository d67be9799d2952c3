#pragma once
// The buttons of the directions strip: one per route (its summary, mode line
// and totals) and one per step (a short paragraph, at most three lines),
// each a styled text over a plain button. The step text is also the info
// window's text for a step marker. The page's texts go into the HTML
// escaped; a step's instructions are the page's own HTML. Main thread only.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

class LXDirectionsOverlay;
class UIButton;

// The route text view's tag inside a route button.
inline constexpr int kDirectionsRouteTextTag = 999;

// A route button: tag `index`; touch-up-inside tells `strip` (held weakly) routeButtonTapped.
std::shared_ptr<UIButton> buttonWithRoute(const nlohmann::json& route, int index, LXDirectionsOverlay& strip);
// A step button: tag `index`; touch-up-inside tells `strip` (held weakly) stepButtonTapped.
std::shared_ptr<UIButton> buttonWithStep(const nlohmann::json& step, int index, LXDirectionsOverlay& strip);

// The route button's HTML: summary in bold, the transit modes when the route
// has them, then (duration, distance); centred.
std::string stringForDirectionsRoute(const nlohmann::json& route);
// The step button's HTML: a transit step's departure in bold, the
// instructions, where to get off, then (line [short name], stops, duration);
// any other step's instructions (distance, duration); centred.
std::string stringForDirectionsStep(const nlohmann::json& step);

// Fits a route button's text view to the button: as wide as the button less
// 5 on each side, as tall as its text needs (centred) when that is less than
// the room.
void layoutAttributedTextView(UIButton& button);
// NO: clear, highlighted white 0.1 at alpha 0.35; YES: the two swapped.
void setIsCurrentlySelected(UIButton& button, bool selected);
