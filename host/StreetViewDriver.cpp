/*
 * Drives and reads the street-level screen. execute() routes open-streetview, panorama and minimap
 * to open(), panorama() and miniMap(), and runs the main loop until idle only when one succeeds.
 * Commands on a shown screen find it with shownScreen() and check with fingerReaches() that a
 * finger at the target's middle would land on it. They then act through the panorama view's or
 * mini map's simulate calls or a gesture tap, so the screen handles them as it handles a user.
 * dump("panorama") reads the same screen back as JSON.
 */
#include "host/StreetViewDriver.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/LXAppDelegate.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "host/HostArguments.h"
#include "host/ImageNames.h"
#include "map/LXMapViewController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXStreetViewViewController.h"

namespace {

nlohmann::json coordinateJSON(CLLocationCoordinate2D c) {
    return {{"latitude", c.latitude}, {"longitude", c.longitude}};
}

nlohmann::json frameJSON(const CGRect& f) {
    return {f.origin.x, f.origin.y, f.size.width, f.size.height};
}

// The heading b - a the short way round, [-180, 180).
double turn(double a, double b) {
    // Example: a=350, b=10 gives 10-350+180 = -160, fmod keeps -160, adding 360 gives 200, so the
    // result is 20 (turn right). a=10, b=350 gives 520, fmod 160, so the result is -20.
    double d = std::fmod(b - a + 180, 360.0);
    if (d < 0) {
        d += 360;
    }
    return d - 180;
}

// Whether a finger at the middle of `view` touches it (or something inside it).
bool fingerReaches(UIView& view, const std::string& what, std::string* error) {
    // Detached or hidden views fail before any hit test.
    UIWindow* window = view.window();
    if (window == nullptr || view.isHidden()) {
        *error = what + " is not on screen";
        return false;
    }
    CGRect b = view.bounds();
    CGPoint middle =
        view.convertPointToView({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}, window);
    // Hit-tests the view's middle in window coordinates; a hit on anything that is neither the
    // view nor inside it means the view is covered.
    UIView* hit = window->hitTest(middle, nullptr);
    if (hit == nullptr || (hit != &view && !hit->isDescendantOfView(&view))) {
        *error = fmt::format("{} is covered by {}", what, hit ? hit->className() : "nothing on screen");
        return false;
    }
    return true;
}

std::optional<CLLocationCoordinate2D> coordinateArgs(const std::vector<std::string>& args, size_t at) {
    // Exactly at+2 arguments are needed: "longpress 48.1 11.5" with at=1 has size 3. Latitude must
    // lie within ±90 and longitude within ±180.
    if (args.size() != at + 2) {
        return std::nullopt;
    }
    auto latitude = finiteNumber(args[at]);
    auto longitude = finiteNumber(args[at + 1]);
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180) {
        return std::nullopt;
    }
    return CLLocationCoordinate2D{*latitude, *longitude};
}

}  // namespace

bool StreetViewDriver::handles(const std::string& command) {
    return command == "open-streetview" || command == "panorama" || command == "minimap";
}

std::optional<bool> StreetViewDriver::execute(const std::string& command,
                                              const std::vector<std::string>& args, std::string* error) {
    bool ok = false;
    if (command == "open-streetview") {
        ok = open(args, error);
    } else if (command == "panorama") {
        ok = panorama(args, error);
    } else if (command == "minimap") {
        ok = miniMap(args, error);
    } else {
        return std::nullopt;
    }
    // The loop runs only after success, so a failed command leaves pending work untouched.
    if (ok) {
        RunLoop::main().runUntilIdle();
    }
    return ok;
}

LXStreetViewViewController* StreetViewDriver::shownScreen(const std::string& command, std::string* error) {
    // Before launch the key window is not consulted.
    UIWindow* window = UIApplication::sharedApplication().isLaunched() ? UIWindow::keyWindow() : nullptr;
    if (window == nullptr) {
        *error = command + ": the app is not running (launch first)";
        return nullptr;
    }
    // Wherever it is presented (over the map screen, over place details...): the frontmost one.
    LXStreetViewViewController* screen = nullptr;
    // Only screens whose view is loaded count; the last one the window lists wins.
    for (UIViewController* controller : window->allViewControllers()) {
        if (auto* found = dynamic_cast<LXStreetViewViewController*>(controller);
            found && found->isViewLoaded()) {
            screen = found;
        }
    }
    if (screen == nullptr) {
        *error = command + ": no street-level screen is shown (open one first)";
    }
    return screen;
}

bool StreetViewDriver::open(const std::vector<std::string>& args, std::string* error) {
    const char* usage = "usage: open-streetview LAT,LNG RANGE (metres, 0 or more)";
    // The size check guards args[0] below. Range must be a number of 0 or more, and the coordinate
    // needs a comma and must be valid.
    std::optional<double> range = args.size() == 2 ? finiteNumber(args[1]) : std::nullopt;
    CLLocationCoordinate2D where = args.size() == 2 ? coordinateValue(args[0]) : CLLocationCoordinate2D{};
    if (!range || *range < 0 || args[0].find(',') == std::string::npos ||
        !CLLocationCoordinate2DIsValid(where)) {
        *error = usage;
        return false;
    }
    LXAppDelegate* app = LXAppDelegate::shared();
    if (!UIApplication::sharedApplication().isLaunched() || app == nullptr || !app->viewController()) {
        *error = "open-streetview: the app is not running (launch first)";
        return false;
    }
    // Place details will open the screen this way; until it exists the map screen stands in as opener.
    std::shared_ptr<LXMapViewController> opener = app->viewController();
    // The screen holds its opener only through a weak pointer, so it does not keep the map screen
    // alive.
    LXStreetViewViewController::presentStreetView(
        *opener, std::make_shared<LXStreetViewViewController>(
                     where, *range, std::weak_ptr<LXStreetViewViewControllerDelegate>(opener)));
    return true;
}

bool StreetViewDriver::panorama(const std::vector<std::string>& args, std::string* error) {
    const char* usage = "usage: panorama look HEADING [PITCH] | panorama zoom in|out | panorama step";
    // look takes a numeric heading and an optional numeric pitch, zoom takes exactly in or out,
    // and step takes nothing.
    const bool look = !args.empty() && args[0] == "look" && (args.size() == 2 || args.size() == 3) &&
                      finiteNumber(args[1]) && (args.size() == 2 || finiteNumber(args[2]));
    const bool zoom = args.size() == 2 && args[0] == "zoom" && (args[1] == "in" || args[1] == "out");
    const bool step = args.size() == 1 && args[0] == "step";
    if (!look && !zoom && !step) {
        *error = usage;
        return false;
    }
    LXStreetViewViewController* screen = shownScreen("panorama", error);
    if (screen == nullptr) {
        return false;
    }
    PanoramaView& view = *screen->panoramaView();
    // Zoom needs no loaded panorama, so it is handled before that check; it taps the button's
    // middle once nothing covers it.
    if (zoom) {
        UIButton& button = args[1] == "in" ? *screen->zoomInButton() : *screen->zoomOutButton();
        if (!fingerReaches(button, "panorama zoom: the zoom " + args[1] + " button", error)) {
            return false;
        }
        CGRect b = button.bounds();
        UIWindow* window = button.window();
        UIGestureEnvironment::tap(*window,
                                  button.convertPointToView({b.size.width / 2, b.size.height / 2}, window));
        return true;
    }
    if (!view.panorama()) {
        *error = "panorama: no panorama is shown yet (wait for it)";
        return false;
    }
    if (!fingerReaches(view, "panorama: the middle of the panorama", error)) {
        return false;
    }
    if (look) {
        std::optional<double> heading = finiteNumber(args[1]);
        std::optional<double> pitch = args.size() == 3 ? finiteNumber(args[2]) : view.camera().pitch;
        // A drag that turns the camera there: the picture follows the finger.
        const double pointsPerDegree = view.bounds().size.width / view.camera().fieldOfView();
        const double dx = -turn(view.camera().heading, *heading) * pointsPerDegree;
        const double dy =
            (std::clamp(*pitch, PanoramaCamera::kMinPitch, PanoramaCamera::kMaxPitch) - view.camera().pitch) *
            pointsPerDegree;
        if (!view.simulatePan(dx, dy)) {
            *error = "panorama look: the panorama does not turn (its gestures are off)";
            return false;
        }
        return true;
    }
    CGRect b = view.bounds();
    // A tap in the middle steps along the way at the current heading; false means there is no way
    // there.
    if (!view.simulateTapAtPoint({b.size.width / 2, b.size.height / 2})) {
        *error = fmt::format("panorama step: no way on at heading {:.0f}", view.camera().heading);
        return false;
    }
    return true;
}

bool StreetViewDriver::miniMap(const std::vector<std::string>& args, std::string* error) {
    const char* usage = "usage: minimap longpress LAT LNG | minimap drag-marker LAT LNG";
    std::optional<CLLocationCoordinate2D> where = coordinateArgs(args, 1);
    // where is nullopt unless there are exactly 3 arguments, so args[0] is read only when it
    // exists.
    if (!where || (args[0] != "longpress" && args[0] != "drag-marker")) {
        *error = usage;
        return false;
    }
    LXStreetViewViewController* screen = shownScreen("minimap", error);
    if (screen == nullptr) {
        return false;
    }
    MapView& map = *screen->miniMap();
    if (screen->isMiniMapHidden()) {
        *error = "minimap: the mini map is hidden";
        return false;
    }
    // The target must project inside the mini map's bounds, or the gesture would land off it.
    const CGPoint point = map.projection().pointForCoordinate(*where);
    if (!CGRectContainsPoint(map.bounds(), point)) {
        *error = fmt::format("minimap: {},{} is off the mini map", args[1], args[2]);
        return false;
    }
    if (args[0] == "longpress") {
        map.simulateLongPressAtPoint(point);
        return true;
    }
    // The marker drag fails both when there is no marker and when the map refuses the drag.
    if (!screen->panoramaMarker() || !map.simulateDragMarker(*screen->panoramaMarker(), point)) {
        *error = "minimap drag-marker: there is no panorama marker to drag yet";
        return false;
    }
    return true;
}

std::optional<nlohmann::json> StreetViewDriver::dump(const std::string& what) {
    if (what != "panorama") {
        return std::nullopt;
    }
    std::string error;
    // Having no screen is not an error for a dump: the message is dropped and only "shown": false
    // is returned.
    LXStreetViewViewController* screen = shownScreen("dump", &error);
    if (screen == nullptr) {
        return nlohmann::json{{"shown", false}};
    }
    const PanoramaView& view = *screen->panoramaView();
    const MapView& map = *screen->miniMap();
    // identifier and position are null until a panorama has loaded.
    nlohmann::json doc = {
        {"shown", true},
        {"identifier", view.panorama() ? nlohmann::json(view.panorama()->panoramaID) : nullptr},
        {"position", view.panorama() ? coordinateJSON(view.panorama()->coordinate) : nullptr},
        {"camera",
         {{"heading", view.camera().heading}, {"pitch", view.camera().pitch}, {"zoom", view.camera().zoom}}},
        {"frame", frameJSON(view.frame())},
        {"fullScreen", screen->isFullScreen()},
        {"miniMapHidden", screen->isMiniMapHidden()}};
    doc["miniMap"] = {{"frame", frameJSON(map.frame())},
                      {"camera",
                       {{"target", coordinateJSON(map.camera().target)},
                        {"zoom", map.camera().zoom},
                        {"bearing", map.camera().bearing},
                        {"viewingAngle", map.camera().viewingAngle}}}};
    nlohmann::json buttons = nlohmann::json::array();
    // Missing buttons are skipped, so the list can be shorter than four.
    for (const auto& button : {screen->fullScreenButton(), screen->zoomInButton(), screen->zoomOutButton(),
                               screen->shrinkMiniMapButton()}) {
        if (button) {
            buttons.push_back({{"tag", button->tag()},
                               {"image", imageNameIn(button.get())},
                               {"frame", frameJSON(button->frame())},
                               {"hidden", button->isHidden()}});
        }
    }
    doc["buttons"] = buttons;
    if (const auto& marker = screen->panoramaMarker()) {
        doc["marker"] = {{"position", coordinateJSON(marker->position())},
                         {"rotation", marker->rotation()},
                         {"icon", imageName(marker->icon())}};
    } else {
        doc["marker"] = nullptr;
    }
    return doc;
}
