#include "host/MapDriver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "app/LXAppDelegate.h"
#include "host/HostArguments.h"
#include "map/LXDraggablePegManView.h"
#include "map/LXInfoWindow.h"
#include "map/LXMapView.h"
#include "map/LXMapViewController.h"
#include "map/LXStreetViewButton.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/mapview/MapMarker.h"
#include "platform/styledtext/StyledTextContentView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"

namespace {

std::optional<CLLocationCoordinate2D> coordinate(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return std::nullopt;
    }
    auto latitude = finiteNumber(args[0]);
    auto longitude = finiteNumber(args[1]);
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180) {
        return std::nullopt;
    }
    return CLLocationCoordinate2D{*latitude, *longitude};
}

CGPoint middle(const CGRect& rect) {
    return {CGRectGetMidX(rect), CGRectGetMidY(rect)};
}

// "LXInfoWindow", or "StyledTextContentView in LXInfoWindow" for a view inside a map element.
std::string describe(const UIView& view) {
    std::string text = view.className();
    if (view.tag() != 0) {
        text += fmt::format(" #{}", view.tag());
    }
    for (const UIView* up = view.superview(); up != nullptr; up = up->superview()) {
        if (dynamic_cast<const LXMapViewElement*>(up) != nullptr) {
            return text + " in " + up->className();
        }
    }
    return text;
}

// Whether a finger at `point` (in `view`'s coordinates) touches `view` itself
// (`exactly`) or something inside it; otherwise an error names what it touches.
bool touches(UIView& view, CGPoint point, bool exactly, const std::string& what, std::string* error) {
    // The map's own input as much as UIKit's: no touch lands while interaction is off.
    if (std::string why = UIGestureEnvironment::refusalForNewTouches(); !why.empty()) {
        *error = what + " is refused, " + why + " (wait for it to end)";
        return false;
    }
    UIWindow* window = view.window();
    if (window == nullptr) {
        *error = what + " is not on screen (a screen in front of the map hides it)";
        return false;
    }
    UIView* hit = window->hitTest(view.convertPointToView(point, window), nullptr);
    if (hit == nullptr) {
        *error = what + " is off the screen";
        return false;
    }
    if (hit == &view || (!exactly && hit->isDescendantOfView(&view))) {
        return true;
    }
    *error = fmt::format("{} is under {} (a finger there would touch that)", what, describe(*hit));
    return false;
}

// A gesture injected through UIKit's touch path reached the app, else an error says why not.
bool delivered(const UITouchDelivery& delivery, const std::string& what, std::string* error) {
    if (!delivery) {
        *error = what + " is refused, " + delivery.refusal + " (wait for it to end)";
    }
    return delivery.delivered;
}

// The map point must lie within the map's visible area.
bool onMap(const LXMapView& map, CGPoint point, const std::string& what, std::string* error) {
    const CGRect box = map.bounds();
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !CGRectContainsPoint(box, point)) {
        *error = fmt::format("{} is off the visible map (at {:.0f}, {:.0f} of {:g} x {:g} points)", what,
                             point.x, point.y, box.size.width, box.size.height);
        return false;
    }
    return true;
}

std::vector<std::shared_ptr<MapMarker>> markersOf(const LXMapView& map) {
    std::vector<std::shared_ptr<MapMarker>> markers;
    for (const auto& overlay : map.overlays()) {
        if (auto marker = std::dynamic_pointer_cast<MapMarker>(overlay)) {
            markers.push_back(std::move(marker));
        }
    }
    return markers;
}

// The info window when it shows a marker's normal content, else null with a message.
LXInfoWindow* shownInfoWindow(LXMapView& map, const std::string& command, std::string* error) {
    LXInfoWindow* info = map.infoWindow().get();
    if (info == nullptr || info->isHidden() || !info->marker()) {
        *error = command + ": no info window is shown (select a marker first)";
        return nullptr;
    }
    return info;
}

}  // namespace

bool MapDriver::handles(const std::string& command) {
    return command == "tap-map" || command == "longpress" || command == "pan" || command == "zoom" ||
           command == "tap-marker" || command == "tap-infowindow" || command == "swipe-infowindow" ||
           command == "drag-figure";
}

std::optional<bool> MapDriver::execute(const std::string& command, const std::vector<std::string>& args,
                                       std::string* error) {
    bool ok = false;
    if (command == "tap-map" || command == "longpress") {
        ok = atCoordinate(command, args, error);
    } else if (command == "pan") {
        ok = pan(args, error);
    } else if (command == "zoom") {
        ok = zoom(args, error);
    } else if (command == "tap-marker") {
        ok = tapMarker(args, error);
    } else if (command == "tap-infowindow") {
        ok = tapInfoWindow(args, error);
    } else if (command == "swipe-infowindow") {
        ok = swipeInfoWindow(args, error);
    } else if (command == "drag-figure") {
        ok = dragFigure(args, error);
    } else {
        return std::nullopt;
    }
    if (ok) {
        // Geocoding and street-level answers come back through the page on the run loop.
        RunLoop::main().runUntilIdle();
    }
    return ok;
}

LXMapView* MapDriver::mainMap(const std::string& command, std::string* error) {
    LXAppDelegate* app = LXAppDelegate::shared();
    if (!UIApplication::sharedApplication().isLaunched() || app == nullptr || !app->viewController()) {
        *error = command + ": the app is not running (launch first)";
        return nullptr;
    }
    LXMapView* map = app->viewController()->mapView().get();
    if (map == nullptr) {
        *error = command + ": the map screen has no map yet";
    }
    return map;
}

bool MapDriver::atCoordinate(const std::string& command, const std::vector<std::string>& args,
                             std::string* error) {
    auto where = coordinate(args);
    if (!where) {
        *error = "usage: " + command + " LAT LNG (latitude within ±90, longitude within ±180)";
        return false;
    }
    LXMapView* map = mainMap(command, error);
    if (map == nullptr) {
        return false;
    }
    const CGPoint point = map->projection().pointForCoordinate(*where);
    const std::string what = fmt::format("{}: {},{}", command, args[0], args[1]);
    // Only the bare map takes the gesture: a view over it would take the finger instead.
    if (!onMap(*map, point, what, error) || !touches(*map, point, true, what, error)) {
        return false;
    }
    if (command == "tap-map") {
        map->simulateTapAtPoint(point);
    } else {
        map->simulateLongPressAtPoint(point);
    }
    return true;
}

bool MapDriver::pan(const std::vector<std::string>& args, std::string* error) {
    std::optional<double> dx = args.size() == 2 ? finiteNumber(args[0]) : std::nullopt;
    std::optional<double> dy = args.size() == 2 ? finiteNumber(args[1]) : std::nullopt;
    if (!dx || !dy) {
        *error = "usage: pan DX DY (points the finger moves; the map follows it)";
        return false;
    }
    LXMapView* map = mainMap("pan", error);
    if (map == nullptr || !touches(*map, middle(map->bounds()), false, "pan: the middle of the map", error)) {
        return false;
    }
    if (!map->simulatePan(*dx, *dy)) {
        *error = "pan: the map does not scroll (its scroll gestures are off)";
        return false;
    }
    return true;
}

bool MapDriver::zoom(const std::vector<std::string>& args, std::string* error) {
    auto usage = [error](double lowest, double highest) {
        *error = fmt::format("usage: zoom Z (a zoom level from {:g} to {:g})", lowest, highest);
        return false;
    };
    std::optional<double> level = args.size() == 1 ? finiteNumber(args[0]) : std::nullopt;
    if (!level) {
        return usage(MapView::kMinZoomLimit, MapView::kMaxZoomLimit);
    }
    LXMapView* map = mainMap("zoom", error);
    if (map == nullptr) {
        return false;
    }
    if (*level < map->minZoom() || *level > map->maxZoom()) {
        return usage(map->minZoom(), map->maxZoom());
    }
    if (!touches(*map, middle(map->bounds()), false, "zoom: the middle of the map", error)) {
        return false;
    }
    // A pinch spreads the fingers by the factor that takes the camera to that level.
    if (!map->simulatePinch(std::exp2(*level - map->camera().zoom))) {
        *error = "zoom: the map does not zoom (its zoom gestures are off)";
        return false;
    }
    return true;
}

bool MapDriver::tapMarker(const std::vector<std::string>& args, std::string* error) {
    if (args.size() != 1 || args[0].empty()) {
        *error =
            "usage: tap-marker INDEX|TITLE (the index in dump map's markers, or the exact title, "
            "in double quotes when it has spaces)";
        return false;
    }
    LXMapView* map = mainMap("tap-marker", error);
    if (map == nullptr) {
        return false;
    }
    const std::vector<std::shared_ptr<MapMarker>> markers = markersOf(*map);
    const std::string& key = args[0];
    std::shared_ptr<MapMarker> marker;
    size_t index = 0;
    if (std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
        if (ec != std::errc() || index >= markers.size()) {
            *error = fmt::format("tap-marker: there is no marker {} (the map has {})", key, markers.size());
            return false;
        }
        marker = markers[index];
    } else {
        auto found =
            std::find_if(markers.begin(), markers.end(), [&](const auto& m) { return m->title() == key; });
        if (found == markers.end()) {
            *error = "tap-marker: no marker is titled \"" + key + "\"";
            return false;
        }
        index = static_cast<size_t>(found - markers.begin());
        marker = *found;
    }
    // The middle of the pin's icon, where a finger aims.
    const CGPoint point =
        middle(marker->iconRectAtPoint(map->projection().pointForCoordinate(marker->position())));
    const std::string what = fmt::format("tap-marker: marker {} (\"{}\")", index, marker->title());
    if (!onMap(*map, point, what, error) || !touches(*map, point, true, what, error)) {
        return false;
    }
    map->simulateTapAtPoint(point);
    return true;
}

bool MapDriver::tapInfoWindow(const std::vector<std::string>& args, std::string* error) {
    const std::string part = args.empty() ? "body" : args[0];
    if (args.size() > 1 || (part != "left" && part != "right" && part != "body")) {
        *error =
            "usage: tap-infowindow [left|right|body] (the left icon, the right icon, or the text; "
            "body when not given)";
        return false;
    }
    LXMapView* map = mainMap("tap-infowindow", error);
    LXInfoWindow* info = map ? shownInfoWindow(*map, "tap-infowindow", error) : nullptr;
    if (info == nullptr) {
        return false;
    }
    if (info->isExpanded()) {
        *error = "tap-infowindow: the info window shows its menu (tap a row with tap UIButton \"TITLE\")";
        return false;
    }
    UIView& target = part == "left"    ? static_cast<UIView&>(info->leftIcon())
                     : part == "right" ? static_cast<UIView&>(info->rightIcon())
                                       : static_cast<UIView&>(info->textView());
    if (part != "body" && !static_cast<UIImageView&>(target).image()) {
        *error = "tap-infowindow: the info window has no " + part + " icon";
        return false;
    }
    const CGPoint point = middle(target.bounds());
    if (!touches(target, point, false, "tap-infowindow: the info window's " + part, error)) {
        return false;
    }
    return delivered(
        UIGestureEnvironment::tap(*target.window(), target.convertPointToView(point, target.window())),
        "tap-infowindow: the info window's " + part, error);
}

bool MapDriver::swipeInfoWindow(const std::vector<std::string>& args, std::string* error) {
    if (args.size() != 1 || (args[0] != "left" && args[0] != "right")) {
        *error = "usage: swipe-infowindow left|right (the way the finger moves)";
        return false;
    }
    LXMapView* map = mainMap("swipe-infowindow", error);
    LXInfoWindow* info = map ? shownInfoWindow(*map, "swipe-infowindow", error) : nullptr;
    if (info == nullptr) {
        return false;
    }
    // Across the bubble's body, 10 points in from the edge it starts at; a
    // narrow bubble is left behind, as a finger would, to make a full swipe.
    const CGRect box = info->bounds();
    const double y = (box.size.height - LXInfoWindow::kPointerHeight) / 2;
    const double length = std::max(box.size.width - 20, UISwipeGestureRecognizer::kMinimumDistance + 10);
    const bool leftward = args[0] == "left";
    const CGPoint from{leftward ? box.size.width - 10 : 10, y};
    const CGPoint to{from.x + (leftward ? -length : length), y};
    if (!touches(*info, from, false, "swipe-infowindow: the info window", error)) {
        return false;
    }
    UIWindow* window = info->window();
    return delivered(UIGestureEnvironment::swipe(*window, info->convertPointToView(from, window),
                                                 info->convertPointToView(to, window)),
                     "swipe-infowindow: the info window", error);
}

bool MapDriver::dragFigure(const std::vector<std::string>& args, std::string* error) {
    std::optional<double> x = args.size() == 2 ? finiteNumber(args[0]) : std::nullopt;
    std::optional<double> y = args.size() == 2 ? finiteNumber(args[1]) : std::nullopt;
    if (!x || !y) {
        *error = "usage: drag-figure X Y (where the finger lifts, in the map view's points)";
        return false;
    }
    LXMapView* map = mainMap("drag-figure", error);
    if (map == nullptr) {
        return false;
    }
    auto button =
        std::dynamic_pointer_cast<LXStreetViewButton>(map->elementWithKey(LXMapView::kStreetViewButtonTag));
    if (!button || button->isHidden() || !button->pegManView()) {
        *error = "drag-figure: the map has no street-level button";
        return false;
    }
    const CGPoint drop{*x, *y};
    if (!onMap(*map, drop, fmt::format("drag-figure: {:g}, {:g}", *x, *y), error)) {
        return false;
    }
    LXDraggablePegManView& figure = *button->pegManView();
    const CGPoint grip = middle(figure.bounds());
    if (!touches(figure, grip, false, "drag-figure: the street-level figure", error)) {
        return false;
    }
    UIWindow* window = figure.window();
    return delivered(UIGestureEnvironment::pan(*window, figure.convertPointToView(grip, window),
                                               map->convertPointToView(drop, window)),
                     "drag-figure: the street-level figure", error);
}
