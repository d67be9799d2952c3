/*
 * Drives the app in a simulated process for a host tool: launching and relaunching it, sending
 * life-cycle and device events, finding views by a small query language and tapping them, typing,
 * pressing alert buttons, painting snapshots, opening URLs and dumping app state as JSON. Each
 * command reports a refusal through an error string and false or nullopt. Every command that
 * changes the app runs the main run loop until idle before returning, so the next command sees
 * settled state. Network, background-refresh and low-power choices are kept in members and applied
 * again at each launch, so they outlast a relaunch.
 */
#include "host/AppDriver.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include "app/LXAppDelegate.h"
#include "app/LXApplicationMain.h"
#include "app/LXProcess.h"
#include "app/LXShakeWindow.h"
#include "core/managers/LXBookmarkManager.h"
#include "core/ui/OrvikNoticeView.h"
#include "core/web/LXBridgeWebView.h"
#include "core/web/LXJavascriptBridge.h"
#include "host/ImageNames.h"
#include "host/VisibleViews.h"
#include "map/LXInfoWindow.h"
#include "map/LXMapView.h"
#include "map/LXMapViewController.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/intl/ISO8601.h"
#include "platform/mapview/MapCircle.h"
#include "platform/mapview/MapMarker.h"
#include "platform/mapview/MapPolyline.h"
#include "platform/mapview/MapURLTileLayer.h"
#include "platform/mapview/MapView.h"
#include "platform/reachability/Reachability.h"
#include "platform/styledtext/StyledTextContentView.h"
#include "platform/uikit/AlertCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewPainter.h"
#include "platform/web/UIWebView.h"
#include "tools/LXHelpViewController.h"

namespace {

// Callers treat a null window as "not launched yet" or "nothing on screen".
UIWindow* keyWindow() {
    return UIWindow::keyWindow();
}

// Each field that is set narrows the match, and a field left unset matches any view. A query such
// as UIButton #3 "OK" sets all three.
struct ViewQuery {
    std::optional<std::string> className;
    std::optional<int> tag;
    std::optional<std::string> text;
};

// Words are split on spaces and tabs: a quoted word is text, #N is a tag, and a word starting with
// a capital letter is a class name. A later word of the same kind replaces an earlier one. For
// example, UILabel "Say \"hi\"" gives class UILabel and text Say "hi".
bool parseQuery(const std::string& query, ViewQuery* out, std::string* error) {
    size_t i = 0;
    while (i < query.size()) {
        if (query[i] == ' ' || query[i] == '\t') {
            ++i;
            continue;
        }
        if (query[i] == '"') {
            std::string text;
            bool closed = false;
            for (++i; i < query.size(); ++i) {
                // A backslash keeps the next character literally. A trailing backslash is kept as
                // text, which leaves the quote unclosed and refused.
                if (query[i] == '\\' && i + 1 < query.size()) {
                    text += query[++i];
                } else if (query[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    text += query[i];
                }
            }
            if (!closed) {
                *error = "unterminated quote in view query";
                return false;
            }
            out->text = text;
            continue;
        }
        // The word runs to the next blank or the end. Since i rests on a non-blank character, the
        // word is never empty and word[0] is defined.
        size_t end = query.find_first_of(" \t", i);
        std::string word = query.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? query.size() : end;
        if (word[0] == '#') {
            try {
                // std::stoi reads leading digits and ignores the rest, so #12abc gives 12 and #-3
                // gives -3. #, #x and values beyond int throw, and the catch reports them as a bad
                // tag.
                out->tag = std::stoi(word.substr(1));
            } catch (...) {
                *error = "a tag is written #NUMBER, not " + word;
                return false;
            }
        } else if (std::isupper(static_cast<unsigned char>(word[0]))) {
            out->className = word;
        } else {
            *error = "view query words are ClassName, #tag or \"text\", not " + word;
            return false;
        }
    }
    // A query of only blanks would match every view, so it is refused.
    if (!out->className && !out->tag && !out->text) {
        *error = "empty view query";
        return false;
    }
    return true;
}

// Class names compare as exact strings, and text compares with the view's debug text.
bool matches(const UIView& view, const ViewQuery& q) {
    return (!q.className || view.className() == *q.className) && (!q.tag || view.tag() == *q.tag) &&
           (!q.text || view.debugText() == *q.text);
}

// Front to back: later subviews are drawn over earlier ones.
UIView* search(UIView& view, const ViewQuery& q) {
    // A hidden or nearly transparent view (alpha under 0.01) hides its whole subtree from the
    // search, because nothing under it can be seen or touched.
    if (view.isHidden() || view.alpha() < 0.01) {
        return nullptr;
    }
    const auto& subviews = view.subviews();
    // Subviews are searched from last to first, and each before its parent. The frontmost, deepest
    // match wins over an enclosing view that matches the same query.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (UIView* found = search(**it, q)) {
            return found;
        }
    }
    return matches(view, q) ? &view : nullptr;
}

// Walks the whole tree, parents before children, and records each notice's frame converted with a
// null target view, as [x, y, width, height].
void collectNotices(UIView& view, nlohmann::json& out) {
    if (auto* notice = dynamic_cast<OrvikNoticeView*>(&view)) {
        CGRect f = notice->convertRectToView(notice->bounds(), nullptr);
        out.push_back({{"title", notice->title()},
                       {"type", notice->type()},
                       {"frame", {f.origin.x, f.origin.y, f.size.width, f.size.height}},
                       {"dismissing", notice->dismissing()}});
    }
    for (const auto& sub : view.subviews()) {
        collectNotices(*sub, out);
    }
}

nlohmann::json notificationJSON(const UILocalNotification& n) {
    nlohmann::json doc = {
        {"alertBody", n.alertBody()},
        {"alertAction", n.alertAction()},
        {"soundName", n.soundName() ? nlohmann::json(*n.soundName()) : nlohmann::json(nullptr)}};
    // A notification with no fire date gives null. Otherwise the date is written as ISO 8601 text.
    doc["fireDate"] = n.fireDate() ? nlohmann::json(formatISO8601(*n.fireDate())) : nlohmann::json(nullptr);
    return doc;
}

nlohmann::json coordinateJSON(const CLLocationCoordinate2D& c) {
    return {c.latitude, c.longitude};
}

nlohmann::json colourJSON(const UIColor& c) {
    return c.hexString();
}

nlohmann::json frameJSON(const CGRect& f) {
    return {f.origin.x, f.origin.y, f.size.width, f.size.height};
}

// The controls over the main map, by tag; frames in the map's coordinates.
nlohmann::json mapElementsJSON(const LXMapView& map) {
    nlohmann::json elements = nlohmann::json::array();
    // Every tag from the map-type menu's to the route-tracker shortcut's is tried, and tags with
    // no element are skipped. The controls therefore have to keep tags inside that range to
    // appear.
    for (int tag = LXMapView::kMapTypeMenuTag; tag <= LXMapView::kRouteTrackerShortcutTag; ++tag) {
        if (auto element = map.elementWithKey(tag)) {
            elements.push_back({{"tag", tag},
                                {"class", element->className()},
                                {"frame", frameJSON(element->frame())},
                                {"hidden", element->isHidden()}});
        }
    }
    return elements;
}

// The bubble over the selected marker: where it is (map coordinates) and what it says.
nlohmann::json infoWindowJSON(const LXMapView& map) {
    // With no bubble at all, only shown:false is given. A hidden bubble, or one with no marker,
    // still reports its frame and content with shown false.
    const LXInfoWindow* info = map.infoWindow().get();
    if (info == nullptr) {
        return {{"shown", false}};
    }
    return {{"shown", !info->isHidden() && info->marker() != nullptr},
            {"frame", frameJSON(info->frame())},
            {"expanded", info->isExpanded()},
            {"html", info->stringForCurrentMarker()},
            {"text", info->textView().debugText()},
            {"leftIcon", imageName(info->leftIcon().image())},
            {"rightIcon", imageName(info->rightIcon().image())}};
}

// What the map shows, for "dump map".
nlohmann::json mapJSON(const MapView& map) {
    // Indexed by the map type's integer value, so this order has to follow that enumeration's
    // order.
    static const char* const types[] = {"normal", "satellite", "hybrid", "terrain", "none"};
    const MapCameraPosition& camera = map.camera();
    UIEdgeInsets padding = map.padding();
    nlohmann::json markers = nlohmann::json::array(), polylines = nlohmann::json::array(),
                   circles = nlohmann::json::array(), tiles = nlohmann::json::array();
    for (const auto& overlay : map.overlays()) {
        // Overlays are sorted by their dynamic type, and any overlay of another type is left out
        // of the dump. "selected" compares object identity with the map's selected marker.
        if (auto* marker = dynamic_cast<const MapMarker*>(overlay.get())) {
            markers.push_back({{"title", marker->title()},
                               {"position", coordinateJSON(marker->position())},
                               {"anchor", {marker->groundAnchor().x, marker->groundAnchor().y}},
                               {"hasIcon", marker->icon() != nullptr},
                               {"icon", imageName(marker->icon())},
                               {"rotation", marker->rotation()},
                               {"selected", map.selectedMarker().get() == marker}});
        } else if (auto* line = dynamic_cast<const MapPolyline*>(overlay.get())) {
            // A polyline's title is reported as its tag, and only the number of points in its path
            // is reported.
            polylines.push_back({{"tag", line->title()},
                                 {"colour", colourJSON(line->strokeColor())},
                                 {"width", line->strokeWidth()},
                                 {"points", line->path().count()}});
        } else if (auto* circle = dynamic_cast<const MapCircle*>(overlay.get())) {
            circles.push_back({{"centre", coordinateJSON(circle->position())},
                               {"radius", circle->radius()},
                               {"fill", colourJSON(circle->fillColor())},
                               {"stroke", colourJSON(circle->strokeColor())}});
        } else if (auto* layer = dynamic_cast<const MapURLTileLayer*>(overlay.get())) {
            // The tile under the camera's target, and where the layer would fetch it.
            const MapURLTileLayer::Tile tile = layer->tileAt(camera.target, camera.zoom);
            // Null in the JSON when the layer gives no URL for that tile.
            const std::optional<std::string> url = layer->tileURL(tile.x, tile.y, tile.zoom);
            tiles.push_back({{"zIndex", layer->zIndex()},
                             {"tileSize", layer->tileSize()},
                             {"tile", {tile.x, tile.y, tile.zoom}},
                             {"url", url ? nlohmann::json(*url) : nlohmann::json(nullptr)}});
        }
    }
    nlohmann::json doc = {{"shown", true},
                          {"camera",
                           {{"target", coordinateJSON(camera.target)},
                            {"zoom", camera.zoom},
                            {"bearing", camera.bearing},
                            {"viewingAngle", camera.viewingAngle}}},
                          {"padding", {padding.top, padding.left, padding.bottom, padding.right}},
                          {"mapType", types[static_cast<int>(map.mapType())]},
                          {"traffic", map.isTrafficEnabled()},
                          {"myLocation", map.isMyLocationEnabled()},
                          {"markers", markers},
                          {"polylines", polylines},
                          {"circles", circles},
                          {"tileLayers", tiles}};
    // Only the app's own map subclass has the control elements and an info window, so a plain map
    // view dumps without them.
    if (const auto* main = dynamic_cast<const LXMapView*>(&map)) {
        doc["elements"] = mapElementsJSON(*main);
        doc["infoWindow"] = infoWindowJSON(*main);
    }
    return doc;
}

// The help screen when it is in the window: whether it was opened on first launch.
nlohmann::json helpJSON(UIWindow& window) {
    // Reports the first help controller found. JSON null means no help screen is in the window.
    for (UIViewController* controller : window.allViewControllers()) {
        if (const auto* help = dynamic_cast<const LXHelpViewController*>(controller)) {
            return {{"firstLaunch", help->isFirstLaunch()}};
        }
    }
    return nullptr;
}

nlohmann::json alertJSON(const AlertInfo& a) {
    // Anything other than the two named kinds is written as an action sheet.
    const char* kind = a.kind == AlertInfo::Kind::AlertView ? "alertView"
                       : a.kind == AlertInfo::Kind::Alert   ? "alert"
                                                            : "actionSheet";
    return {
        {"kind", kind}, {"title", a.title}, {"message", a.message}, {"buttons", a.buttons}, {"tag", a.tag}};
}

}  // namespace

// The guard shared by commands that need a running app. The message names the command that fixes
// the refusal.
bool AppDriver::requireLaunched(std::string* error) const {
    if (!UIApplication::sharedApplication().isLaunched()) {
        *error = "the app is not launched (use launch)";
        return false;
    }
    return true;
}

// Stored network, background-refresh and low-power state is pushed before the app's main runs, so
// the app sees it from its first moment. A launch by location event also sets the location key in
// the launch options.
bool AppDriver::launch(bool byLocationEvent, std::string* error) {
    if (UIApplication::sharedApplication().isLaunched()) {
        *error = "the app is already running (use relaunch)";
        return false;
    }
    nlohmann::json options = nlohmann::json::object();
    if (byLocationEvent) {
        options[UIApplicationLaunchOptionsLocationKey] = true;
    }
    Reachability::shared().setSimulatedStatus(m_networkOn ? ReachableViaWiFi : NotReachable);
    applyDeviceSettings();
    LXApplicationMain(options, byLocationEvent);
    RunLoop::main().runUntilIdle();
    return true;
}

// Pending work is drained first so it finishes against the old process state. The state is then
// reset and the app launched normally, never by location event.
bool AppDriver::relaunch(std::string* error) {
    RunLoop::main().runUntilIdle();
    LXResetProcessState();
    return launch(false, error);
}

// Any word other than resign, activate or background is taken as foreground. A transition that
// does not fit the present state, such as background while already backgrounded, is refused.
bool AppDriver::lifeCycle(const std::string& what, std::string* error) {
    if (!requireLaunched(error)) {
        return false;
    }
    UIApplication& app = UIApplication::sharedApplication();
    bool ok = what == "resign"       ? app.simulateResignActive()
              : what == "activate"   ? app.simulateBecomeActive()
              : what == "background" ? app.simulateEnterBackground()
                                     : app.simulateEnterForeground();
    if (!ok) {
        *error = what + " does not apply in the app's present state";
        return false;
    }
    RunLoop::main().runUntilIdle();
    return true;
}

bool AppDriver::shake(std::string* error) {
    if (!requireLaunched(error)) {
        return false;
    }
    UIApplication::sharedApplication().simulateShake();
    RunLoop::main().runUntilIdle();
    return true;
}

bool AppDriver::memoryWarning(std::string* error) {
    if (!requireLaunched(error)) {
        return false;
    }
    UIApplication::sharedApplication().simulateMemoryWarning();
    RunLoop::main().runUntilIdle();
    return true;
}

// Works whether the app is launched or not: the choice is remembered for the next launch and
// applied to reachability at once.
bool AppDriver::network(bool on, std::string*) {
    m_networkOn = on;
    Reachability::shared().setSimulatedStatus(on ? ReachableViaWiFi : NotReachable);
    RunLoop::main().runUntilIdle();
    return true;
}

// Both device settings are pushed together. This runs at launch and after either setting changes,
// so neither is lost.
void AppDriver::applyDeviceSettings() const {
    UIApplication& app = UIApplication::sharedApplication();
    app.simulateBackgroundRefreshStatus(m_backgroundRefresh);
    app.simulateLowPowerMode(m_lowPowerMode);
}

// An unknown status leaves the stored setting unchanged.
bool AppDriver::backgroundRefresh(const std::string& status, std::string* error) {
    static const std::map<std::string, UIBackgroundRefreshStatus> kStatuses = {
        {"available", UIBackgroundRefreshStatus::Available},
        {"denied", UIBackgroundRefreshStatus::Denied},
        {"restricted", UIBackgroundRefreshStatus::Restricted},
    };
    const auto found = kStatuses.find(status);
    if (found == kStatuses.end()) {
        *error = "usage: background-refresh available|denied|restricted";
        return false;
    }
    m_backgroundRefresh = found->second;
    applyDeviceSettings();
    RunLoop::main().runUntilIdle();
    return true;
}

// Turning the mode off is always allowed. Turning it on needs a simulated system that offers it,
// and the refusal names the system version in use.
bool AppDriver::lowPowerMode(bool on, std::string* error) {
    if (on && !UIApplication::sharedApplication().offersLowPowerMode()) {
        *error = "low-power: system " + DeviceProfile::current().systemVersion +
                 " has no low-power mode (it came with 9.0: --system-version)";
        return false;
    }
    m_lowPowerMode = on;
    applyDeviceSettings();
    RunLoop::main().runUntilIdle();
    return true;
}

// Landscape always means LandscapeLeft.
bool AppDriver::rotate(const std::string& orientation, std::string* error) {
    if (!requireLaunched(error)) {
        return false;
    }
    UIWindow* window = keyWindow();
    if (!window) {
        *error = "no window to rotate";
        return false;
    }
    UIInterfaceOrientation to;
    if (orientation == "portrait") {
        to = UIInterfaceOrientation::Portrait;
    } else if (orientation == "landscape") {
        to = UIInterfaceOrientation::LandscapeLeft;
    } else {
        *error = "rotate portrait|landscape";
        return false;
    }
    window->rotate(to, true);
    RunLoop::main().runUntilIdle();
    return true;
}

// A bad query and a query with no visible match both return null, each with its own message in
// error.
UIView* AppDriver::findView(UIView& root, const std::string& query, std::string* error) {
    ViewQuery q;
    if (!parseQuery(query, &q, error)) {
        return nullptr;
    }
    UIView* found = search(root, q);
    if (!found) {
        *error = "no visible view matches " + query;
    }
    return found;
}

bool AppDriver::tap(const std::string& query, std::string* error) {
    if (!requireLaunched(error)) {
        return false;
    }
    UIWindow* window = keyWindow();
    if (!window) {
        *error = "no window";
        return false;
    }
    UIView* view = findView(*window, query, error);
    if (!view) {
        return false;
    }
    // Found, but where no finger reaches: the touch would land on something else.
    if (std::optional<std::string> why = outOfSight(*view)) {
        *error = "tap " + query + ": " + *why;
        return false;
    }
    // The tap lands on the centre of the view's bounds, converted to window coordinates. Bounds of
    // (0, 0, 100, 40) give the point (50, 20) in the view before conversion.
    CGRect bounds = view->bounds();
    CGPoint centre = view->convertPointToView(
        {bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2}, window);
    // A finger on the glass while interaction is off touches nothing: say so.
    if (UITouchDelivery delivery = UIGestureEnvironment::tap(*window, centre); !delivery) {
        *error = "tap " + query + ": refused, " + delivery.refusal + " (wait for it to end)";
        return false;
    }
    // Runs only after the gesture environment has accepted the touch.
    RunLoop::main().runUntilIdle();
    return true;
}

// Needs a text field as first responder, not a launched-app check. Typing with no edited field is
// refused with a hint to tap one.
bool AppDriver::type(const std::string& text, std::string* error) {
    auto* field = dynamic_cast<UITextField*>(UIResponder::currentFirstResponder());
    if (!field) {
        *error = "no text field is being edited (tap one first)";
        return false;
    }
    field->insertText(text);
    RunLoop::main().runUntilIdle();
    return true;
}

// The key name is checked before the field, so a wrong name gives the usage message even when
// nothing is being edited.
bool AppDriver::key(const std::string& name, std::string* error) {
    if (name != "return" && name != "clear") {
        *error = "usage: key return|clear";
        return false;
    }
    auto* field = dynamic_cast<UITextField*>(UIResponder::currentFirstResponder());
    if (!field) {
        *error = "no text field is being edited";
        return false;
    }
    if (name == "clear") {
        // The field's clear button, where it shows one.
        if (!field->simulateClearButton()) {
            *error = "key clear: the field being edited shows no clear button";
            return false;
        }
    } else {
        // Return is always sent, while clear needs a visible clear button.
        field->simulateReturnKey();
    }
    RunLoop::main().runUntilIdle();
    return true;
}

// A button given only as digits is pressed by index, and any other text is pressed by title. A
// button whose title is "2" can therefore only be reached by its index. An index too large for
// size_t fails from_chars and is reported as a missing button.
bool AppDriver::alert(const std::string& button, std::string* error) {
    if (!AlertCenter::frontmost()) {
        *error = "no alert is showing";
        return false;
    }
    bool pressed = false;
    if (!button.empty() && std::all_of(button.begin(), button.end(),
                                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        size_t index = 0;
        const auto [end, failure] = std::from_chars(button.data(), button.data() + button.size(), index);
        pressed = failure == std::errc() && end == button.data() + button.size() && AlertCenter::press(index);
    } else {
        pressed = AlertCenter::press(button);
    }
    if (!pressed) {
        *error = "the alert has no button " + button;
        return false;
    }
    RunLoop::main().runUntilIdle();
    return true;
}

// Needs only a window, not a launched-app check.
std::optional<std::filesystem::path> AppDriver::snapshot(const std::string& name, std::string* error) {
    UIWindow* window = keyWindow();
    if (!window) {
        *error = "no window to draw (launch first)";
        return std::nullopt;
    }
    // Names that are empty, contain a slash or start with a dot are refused. This keeps the file
    // inside the snapshot folder and rules out names like .. or hidden files.
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') {
        *error = "a snapshot name is a plain file name";
        return std::nullopt;
    }
    std::error_code ec;
    // Any failure to create the folder is ignored here.
    std::filesystem::create_directories(m_snapshots, ec);
    std::filesystem::path file = m_snapshots / (name + ".png");
    // Painted at the main screen's scale, with alerts included.
    if (!paintViewToPNG(*window, file, UIScreen::mainScreen().scale(), error, PaintOptions{.alerts = true})) {
        return std::nullopt;
    }
    return file;
}

// Returns nullopt when the app is not launched. Otherwise it returns whether the app accepted the
// URL, which is opened as if sent from the Maps app.
std::optional<bool> AppDriver::openURL(const std::string& url, std::string* error) {
    if (!requireLaunched(error)) {
        return std::nullopt;
    }
    bool taken = UIApplication::sharedApplication().handleOpenURL(url, "com.apple.Maps", nullptr);
    RunLoop::main().runUntilIdle();
    return taken;
}

// The word picks the state to dump, and an unknown word gives nullopt so the caller can tell it
// apart from empty state. "screen" also answers before launch, with launched false.
std::optional<nlohmann::json> AppDriver::dump(const std::string& what) {
    UIApplication& app = UIApplication::sharedApplication();
    if (what == "screen") {
        nlohmann::json doc = {{"launched", app.isLaunched()}};
        if (UIWindow* window = keyWindow()) {
            if (UIViewController* root = window->rootViewController()) {
                doc["controllers"] = controllerTreeJSON(*root);
            }
            doc["views"] = viewTreeJSON(*window, DumpOptions{true, -1});
            doc["help"] = helpJSON(*window);
        }
        return doc;
    }
    if (what == "map") {
        auto* app = LXAppDelegate::shared();
        // Missing delegate, controller or map all read as a map not shown.
        if (!app || !app->viewController() || !app->viewController()->mapView()) {
            return nlohmann::json{{"shown", false}};
        }
        return mapJSON(*app->viewController()->mapView());
    }
    if (what == "bookmarks") {
        nlohmann::json bookmarks = nlohmann::json::object();
        for (const auto& [title, position] : LXBookmarkManager::sharedManager().bookmarks()) {
            bookmarks[title] = position;
        }
        return bookmarks;
    }
    if (what == "page-calls") {
        nlohmann::json calls = nlohmann::json::array();
        // Without a bridge, or without a bridge web view, the list is empty instead of an error.
        if (LXJavascriptBridge::exists()) {
            if (const auto& bridgeView = LXJavascriptBridge::sharedBridge().webView()) {
                if (auto* web = dynamic_cast<UIWebView*>(bridgeView->view().get())) {
                    for (const auto& script : web->evaluatedScripts()) {
                        calls.push_back(script);
                    }
                }
            }
        }
        return calls;
    }
    if (what == "bridge") {
        if (!LXJavascriptBridge::exists()) {
            return nlohmann::json{{"created", false}};
        }
        LXJavascriptBridge& bridge = LXJavascriptBridge::sharedBridge();
        nlohmann::json kinds = nlohmann::json::object();
        // A fixed list of request kinds. Only kinds that have a recent block code appear, each
        // with whether the bridge still waits on it.
        for (const char* kind :
             {"SEARCH_M_ID", "RADAR_M_ID", "AUTOCOMPLETE_M_ID", "DIRECTIONS_AUTOCOMPLETE_M_ID",
              "DIRECTIONS_M_ID", "PLACE_DETAILS_M_ID", "STREET_VIEW_M_ID"}) {
            if (auto code = bridge.mostRecentBlockCode(kind)) {
                kinds[kind] = {{"code", *code}, {"waiting", bridge.isWaiting(*code)}};
            }
        }
        return nlohmann::json{
            {"created", true},
            {"loaded", bridge.apiIsLoaded()},
            {"loading", bridge.apiIsLoading()},
            {"region", bridge.region() ? nlohmann::json(*bridge.region()) : nlohmann::json(nullptr)},
            {"waiting", bridge.waitingCount()},
            {"parked", bridge.blockCodesToRunOnLoad().size()},
            {"latestByKind", kinds}};
    }
    if (what == "alerts") {
        nlohmann::json visible = nlohmann::json::array(), history = nlohmann::json::array();
        // Visible alerts and the full history are given separately, so a dismissed alert still
        // appears in history.
        for (const auto& a : AlertCenter::visibleAlerts()) {
            visible.push_back(alertJSON(a));
        }
        for (const auto& a : AlertCenter::history()) {
            history.push_back(alertJSON(a));
        }
        return nlohmann::json{{"visible", visible}, {"history", history}};
    }
    if (what == "notices") {
        nlohmann::json notices = nlohmann::json::array();
        if (UIWindow* window = keyWindow()) {
            collectNotices(*window, notices);
        }
        return notices;
    }
    if (what == "opened-urls") {
        return nlohmann::json(app.openedURLs());
    }
    if (what == "analytics") {
        nlohmann::json events = nlohmann::json::array();
        // Each event keeps its parameters as they are, with its time written as ISO 8601.
        for (const auto& e : AnalyticsClient::sharedClient().events()) {
            events.push_back(
                {{"name", e.name}, {"parameters", e.parameters}, {"time", formatISO8601(e.time)}});
        }
        return events;
    }
    if (what == "notifications") {
        nlohmann::json scheduled = nlohmann::json::array(), delivered = nlohmann::json::array();
        for (const auto& n : app.scheduledLocalNotifications()) {
            scheduled.push_back(notificationJSON(n));
        }
        for (const auto& n : app.deliveredNotifications()) {
            delivered.push_back(notificationJSON(n));
        }
        // The notification settings' types are given next to the scheduled and delivered lists.
        return nlohmann::json{{"settings", app.currentUserNotificationSettings().types},
                              {"scheduled", scheduled},
                              {"delivered", delivered}};
    }
    // None of the known dump names matched.
    return std::nullopt;
}
