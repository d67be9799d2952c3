/*
 * Drives the alarm and route-recorder screens the way a user would, for a scripted host. execute
 * sends each command to a handler that checks its words, then checks the app is launched, then
 * acts through the app's own controllers. After a success it lets the main run loop's due work
 * run, so presentations, saves and permission answers settle before the next command.
 * frontController finds the screen now in front, which the editor-map tap and the editor and
 * statistics dumps all depend on.
 */
#include "host/ToolsDriver.h"

#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "app/LXAppDelegate.h"
#include "core/location/LXLocationManager.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/store/LXAlarmFence.h"
#include "core/store/LXRouteTrackerRoute.h"
#include "core/ui/UIViewController_additions.h"
#include "host/HostArguments.h"
#include "map/LXMapViewController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/mapview/MapCircle.h"
#include "platform/mapview/MapView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UIWindow.h"
#include "tools/LXAlarmMapTableViewCell.h"
#include "tools/LXAlarmSliderTableViewCell.h"
#include "tools/LXAlarmViewController.h"
#include "tools/LXEditAlarmFenceViewController.h"
#include "tools/LXRouteTrackerStatisticsViewController.h"
#include "tools/LXRouteTrackerViewController.h"

namespace {

// The lists' sheet, as the map's shortcuts present them.
constexpr CGSize kSheetSize{320, 480};

// Shared launch check; the message starts with the command word, e.g. "record: the app is not
// running (launch first)".
bool running(const std::string& command, std::string* error) {
    if (!UIApplication::sharedApplication().isLaunched()) {
        *error = command + ": the app is not running (launch first)";
        return false;
    }
    return true;
}

// The controller in front: through presentations and to the top of stacks.
UIViewController* frontController() {
    UIWindow* window = UIWindow::keyWindow();
    UIViewController* controller = window ? window->rootViewController() : nullptr;
    // Steps into a presentation only when the presented controller is a different one that names
    // this controller as its presenter; otherwise it steps to a navigation stack's top. The
    // 32-step cap ends the walk even if the chain loops.
    for (int depth = 0; controller && depth < 32; ++depth) {
        if (UIViewController* presented = controller->presentedViewController();
            presented && presented != controller && presented->presentingViewController() == controller) {
            controller = presented;
        } else if (auto* navigation = dynamic_cast<UINavigationController*>(controller);
                   navigation && navigation->topViewController()) {
            controller = navigation->topViewController();
        } else {
            break;
        }
    }
    return controller;
}

// A coordinate becomes a two-element array, latitude then longitude.
nlohmann::json coordinateJSON(CLLocationCoordinate2D c) {
    return {c.latitude, c.longitude};
}

nlohmann::json editorJSON(LXEditAlarmFenceViewController& editor) {
    const CLLocationCoordinate2D centre = editor.coordinate();
    // chosen is false when either component is exactly zero, and centre is then written as null.
    const bool chosen = centre.latitude != 0 && centre.longitude != 0;
    nlohmann::json doc = {
        {"shown", true},
        {"title", editor.title()},
        {"identifier",
         editor.fence() ? nlohmann::json(editor.fence()->identifier()) : nlohmann::json(nullptr)},
        {"fields", {{"title", editor.summary()}, {"message", editor.message()}}},
        {"centre", chosen ? coordinateJSON(centre) : nlohmann::json(nullptr)},
        {"radius", editor.radius()},
        {"singleUse", editor.singleUse()},
        {"active", editor.active()},
        {"validation", editor.validationErrors()},
    };
    UITableView* table = editor.tableView();
    // The slider entry appears only when the radius row's cell exists and is a slider cell;
    // otherwise the key is absent.
    if (auto slider = std::dynamic_pointer_cast<LXAlarmSliderTableViewCell>(
            table->cellForRowAtIndexPath({0, LXEditAlarmFenceViewController::kRadiusField}))) {
        doc["slider"] = {{"value", slider->slider()->value()}, {"label", slider->sliderValueLabel()->text()}};
    }
    // map and circle are written only when the editor has its map cell. circle is null unless the
    // cell's circle is attached to that very map view.
    if (LXAlarmMapTableViewCell* cell = editor.mapCell()) {
        const MapCameraPosition& camera = cell->mapView()->camera();
        doc["map"] = {{"target", coordinateJSON(camera.target)}, {"zoom", camera.zoom}};
        const auto& circle = cell->circle();
        doc["circle"] =
            circle && circle->map() == cell->mapView().get()
                ? nlohmann::json{{"centre", coordinateJSON(circle->position())}, {"radius", circle->radius()}}
                : nlohmann::json(nullptr);
    }
    return doc;
}

nlohmann::json statisticsJSON(LXRouteTrackerStatisticsViewController& statistics) {
    nlohmann::json figures = nlohmann::json::array();
    for (const auto& [label, value] : statistics.figureTexts()) {
        figures.push_back({{"label", label}, {"value", value}});
    }
    // name is the empty string when the screen has no route; measured carries the computed path
    // values beside the displayed figure texts.
    return {{"shown", true},
            {"name", statistics.route() ? statistics.route()->summary() : ""},
            {"figures", figures},
            {"showingOnMap", statistics.isShowingRouteOnMap()},
            {"measured",
             {{"fixes", statistics.path().count()},
              {"distance", statistics.pathDistance()},
              {"duration", statistics.pathDuration()},
              {"avgSpeed", statistics.avgSpeed()},
              {"maxSpeed", statistics.maxSpeed()}}}};
}

}  // namespace

bool ToolsDriver::handles(const std::string& command) {
    return command == "open" || command == "editor-map" || command == "alarm" || command == "record";
}

std::optional<bool> ToolsDriver::execute(const std::string& command, const std::vector<std::string>& args,
                                         std::string* error) {
    bool ok = false;
    if (command == "open") {
        ok = open(args, error);
    } else if (command == "editor-map") {
        ok = editorMap(args, error);
    } else if (command == "alarm") {
        ok = alarm(args, error);
    } else if (command == "record") {
        ok = record(args, error);
    } else {
        return std::nullopt;
    }
    // The run loop is drained only after success, letting the work the handler queued, such as a
    // sheet's presentation, run before execute returns.
    if (ok) {
        RunLoop::main().runUntilIdle();
    }
    return ok;
}

bool ToolsDriver::open(const std::vector<std::string>& args, std::string* error) {
    // Arguments are checked before the launch check, so a bad word reports usage even with no app
    // running.
    if (args.size() != 1 || (args[0] != "alarms" && args[0] != "routes")) {
        *error = "usage: open alarms|routes";
        return false;
    }
    if (!running("open", error)) {
        return false;
    }
    LXAppDelegate* app = LXAppDelegate::shared();
    // The sheet is presented over the app delegate's map controller, so that controller must
    // exist.
    if (!app || !app->viewController()) {
        *error = "open: there is no map screen to open it over";
        return false;
    }
    std::shared_ptr<UIViewController> list;
    if (args[0] == "alarms") {
        list = std::make_shared<LXAlarmViewController>();
    } else {
        list = std::make_shared<LXRouteTrackerViewController>();
    }
    // The list is wrapped in a navigation controller and shown as a form sheet of kSheetSize, 320
    // by 480.
    auto sheet = std::make_shared<UINavigationController>(std::move(list));
    sheet->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    setSizeForModalPresentation(*sheet, kSheetSize);
    ::presentViewController(*app->viewController(), sheet, true, true, nullptr);
    return true;
}

bool ToolsDriver::editorMap(const std::vector<std::string>& args, std::string* error) {
    const char* usage = "usage: editor-map tap LAT LNG";
    // The numbers are parsed only when exactly three words came. Any other count leaves them empty
    // and falls through to the usage message.
    auto latitude = args.size() == 3 ? finiteNumber(args[1]) : std::nullopt;
    auto longitude = args.size() == 3 ? finiteNumber(args[2]) : std::nullopt;
    if (args.empty() || args[0] != "tap" || !latitude || !longitude || std::abs(*latitude) > 90 ||
        std::abs(*longitude) > 180) {
        *error = usage;
        return false;
    }
    if (!running("editor-map", error)) {
        return false;
    }
    // Only a front alarm editor that has its map cell can take the tap.
    auto* editor = dynamic_cast<LXEditAlarmFenceViewController*>(frontController());
    LXAlarmMapTableViewCell* cell = editor ? editor->mapCell() : nullptr;
    if (!cell) {
        *error = "editor-map: no alarm editor with its map is on screen";
        return false;
    }
    MapView& map = *cell->mapView();
    // The coordinate must project to a finite point inside the map's bounds, so a place outside
    // the small map's current view is refused rather than tapped.
    const CGPoint point = map.projection().pointForCoordinate({*latitude, *longitude});
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !CGRectContainsPoint(map.bounds(), point)) {
        *error = fmt::format("editor-map: {},{} is off the editor's map", *latitude, *longitude);
        return false;
    }
    UIWindow* window = map.window();
    // Hit-testing at the point in window coordinates finds what a finger there would touch. The
    // tap goes ahead only when that is the map or one of its subviews; otherwise the error names
    // the covering view's class.
    UIView* hit = window ? window->hitTest(map.convertPointToView(point, window), nullptr) : nullptr;
    if (hit != &map && !(hit && hit->isDescendantOfView(&map))) {
        *error = fmt::format("editor-map: {},{} is under {} (a finger there would touch that)", *latitude,
                             *longitude, hit ? hit->className() : "nothing");
        return false;
    }
    map.simulateTapAtPoint(point);
    return true;
}

bool ToolsDriver::alarm(const std::vector<std::string>& args, std::string* error) {
    const char* usage = "usage: alarm add LAT LNG RADIUS TITLE MESSAGE [single]";
    // The command takes six words, or seven when the last is single. "alarm add 51.5 -0.12 200
    // Home Arrived single" asks for a 200 radius with single use.
    if (args.size() < 6 || args.size() > 7 || args[0] != "add" || (args.size() == 7 && args[6] != "single")) {
        *error = usage;
        return false;
    }
    auto latitude = finiteNumber(args[1]);
    auto longitude = finiteNumber(args[2]);
    auto radius = finiteNumber(args[3]);
    // Radius must be strictly positive and the coordinate within ±90 and ±180.
    if (!latitude || !longitude || !radius || *radius <= 0 || std::abs(*latitude) > 90 ||
        std::abs(*longitude) > 180) {
        *error = usage;
        return false;
    }
    if (!running("alarm", error)) {
        return false;
    }
    // The editor's own save, with the working copies its rows would set.
    auto editor = std::make_shared<LXEditAlarmFenceViewController>(nullptr);
    // Each setter does what the matching editor row would; singleUse is true exactly when the
    // seventh word was given.
    editor->setAlarmLocation({*latitude, *longitude});
    editor->setSummary(args[4]);
    editor->setMessage(args[5]);
    editor->setSliderRadius(*radius);
    editor->setSingleUse(args.size() == 7);
    // Only the first validation problem is reported, and nothing is saved while any exist.
    if (auto problems = editor->validationErrors(); !problems.empty()) {
        *error = "alarm: the editor would not save it (" + problems.front() + ")";
        return false;
    }
    editor->saveTapped();
    // saveTapped returns nothing, so a fence still unset afterwards is taken as the store not
    // keeping the alarm.
    if (!editor->fence()) {
        *error = "alarm: the store refused the alarm (see the log)";
        return false;
    }
    return true;
}

bool ToolsDriver::record(const std::vector<std::string>& args, std::string* error) {
    if (args.size() != 1 || (args[0] != "start" && args[0] != "stop")) {
        *error = "usage: record start|stop";
        return false;
    }
    if (!running("record", error)) {
        return false;
    }
    const bool start = args[0] == "start";
    LXRouteTrackerManager& recorder = LXRouteTrackerManager::sharedManager();
    // When the recorder is already in the wanted state this succeeds without tapping, so repeating
    // record start changes nothing.
    if (recorder.isTracking() == start) {
        return true;
    }
    // The list's start/stop row, tapped as a user would: a first tap may only
    // ask for permission, and the next one, after the answer, starts.
    auto list = std::make_shared<LXRouteTrackerViewController>();
    // Read before the tap: only when permission was still undecided can the first tap be a request
    // rather than a start.
    const bool firstTapOnlyAsks =
        LXLocationManager::authorizationStatus() == CLAuthorizationStatus::NotDetermined;
    list->toggleTrackingTapped();
    RunLoop::main().runUntilIdle();
    const CLAuthorizationStatus status = LXLocationManager::authorizationStatus();
    // A second tap is made only when starting, the first tap met undecided permission, recording
    // hasn't begun, and the answer that arrived while the run loop drained grants either level of
    // location use.
    if (start && firstTapOnlyAsks && !recorder.isTracking() &&
        (status == CLAuthorizationStatus::AuthorizedAlways ||
         status == CLAuthorizationStatus::AuthorizedWhenInUse)) {
        list->toggleTrackingTapped();
        RunLoop::main().runUntilIdle();
    }
    // The error tells apart a stop that failed, a start the store blocked (could not open, or
    // refused the route), and a start without location permission.
    if (recorder.isTracking() != start) {
        if (!start) {
            *error = "record: recording did not stop";
        } else if (const auto& failure = recorder.startFailure()) {
            *error = std::string("record: recording did not start (") +
                     (failure->code == StoreErrorCode::NoStore ? "the store could not be opened: "
                                                               : "the store refused the new route: ") +
                     failure->message + ")";
        } else {
            *error = "record: recording did not start (location use is not allowed; see dump alerts)";
        }
        return false;
    }
    return true;
}

// A dump gives shown false when the front controller is not of the asked kind, and nullopt only
// for an unknown dump name.
std::optional<nlohmann::json> ToolsDriver::dump(const std::string& what) {
    if (what == "editor") {
        auto* editor = dynamic_cast<LXEditAlarmFenceViewController*>(frontController());
        return editor ? editorJSON(*editor) : nlohmann::json{{"shown", false}};
    }
    if (what == "statistics") {
        auto* statistics = dynamic_cast<LXRouteTrackerStatisticsViewController*>(frontController());
        return statistics ? statisticsJSON(*statistics) : nlohmann::json{{"shown", false}};
    }
    return std::nullopt;
}
