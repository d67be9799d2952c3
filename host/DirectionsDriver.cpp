#include "host/DirectionsDriver.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/LXAppDelegate.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXDirectionsRecord.h"
#include "host/HostArguments.h"
#include "host/ImageNames.h"
#include "host/VisibleViews.h"
#include "map/LXDirectionsOverlay.h"
#include "map/LXMapViewController.h"
#include "map/UIButton_directions.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/intl/ISO8601.h"
#include "platform/storekit/SKStoreProductViewController.h"
#include "platform/styledtext/StyledTextContentView.h"
#include "platform/styledtext/StyledTextLabel.h"
#include "platform/uikit/SlidingSegmentedControl.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDatePicker.h"
#include "platform/uikit/UIGestureEnvironment.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXDirectionsOptionsViewController.h"
#include "screens/LXDirectionsViewController.h"

namespace {

UIWindow* runningWindow(const std::string& command, std::string* error) {
    UIWindow* window = UIApplication::sharedApplication().isLaunched() ? UIWindow::keyWindow() : nullptr;
    if (!window) {
        *error = command + ": the app is not running (launch first)";
    }
    return window;
}

// The first controller of type T in the window: through presentations and every navigation stack.
template <class T>
T* findController(UIViewController* controller, int depth = 0) {
    if (!controller || depth > 32) {
        return nullptr;
    }
    if (auto* found = dynamic_cast<T*>(controller)) {
        return found;
    }
    if (auto* navigation = dynamic_cast<UINavigationController*>(controller)) {
        for (const auto& child : navigation->viewControllers()) {
            if (T* found = findController<T>(child.get(), depth + 1)) {
                return found;
            }
        }
    }
    UIViewController* presented = controller->presentedViewController();
    if (presented && presented != controller && presented->presentingViewController() == controller) {
        return findController<T>(presented, depth + 1);
    }
    return nullptr;
}

template <class T>
T* windowController() {
    UIWindow* window = UIApplication::sharedApplication().isLaunched() ? UIWindow::keyWindow() : nullptr;
    return window ? findController<T>(window->rootViewController()) : nullptr;
}

nlohmann::json frameJSON(const CGRect& r) {
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

std::optional<int> wholeNumber(const std::string& text) {
    auto value = finiteNumber(text);
    if (!value || *value < 0 || *value != std::floor(*value) || *value > 1e6) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// A finger taps the middle of `view`; refused with the reason when something covers it or interaction is off.
bool fingerTap(UIView& view, const std::string& command, std::string* error) {
    UIWindow* window = view.window();
    if (!window) {
        *error = command + ": the " + view.className() + " is not on screen";
        return false;
    }
    const CGRect bounds = view.bounds();
    const CGPoint middle = view.convertPointToView({CGRectGetMidX(bounds), CGRectGetMidY(bounds)}, window);
    UIView* hit = window->hitTest(middle, nullptr);
    if (!hit || !(hit == &view || hit->isDescendantOfView(&view))) {
        *error = fmt::format("{}: the {} is {}", command, view.className(),
                             hit ? "under " + hit->className() + " (a finger there would touch that)"
                                 : std::string("off the screen"));
        return false;
    }
    if (UITouchDelivery delivery = UIGestureEnvironment::tap(*window, middle); !delivery) {
        *error = command + ": refused, " + delivery.refusal + " (wait for it to end)";
        return false;
    }
    return true;
}

std::string modeName(const LXDirectionsViewController& screen) {
    const auto& line = screen.selectedTransportView();
    if (!line) {
        return "";
    }
    const std::pair<const std::shared_ptr<UIButton>*, const char*> buttons[] = {
        {&screen.drivingButton(), "driving"},
        {&screen.cyclingButton(), "cycling"},
        {&screen.walkingButton(), "walking"},
        {&screen.transitButton(), "transit"},
    };
    for (const auto& [button, name] : buttons) {
        if (std::abs((*button)->center().x - line->center().x) < 1) {
            return name;
        }
    }
    return "";
}

nlohmann::json optionalDate(std::optional<double> date) {
    return date ? nlohmann::json(formatISO8601(*date)) : nlohmann::json(nullptr);
}

nlohmann::json directionsJSON(LXDirectionsViewController& screen) {
    LXDirectionsManager& manager = LXDirectionsManager::sharedManager();
    nlohmann::json fields = nlohmann::json::array();
    for (const auto& field : screen.textFields()) {
        fields.push_back({{"text", field->text()}, {"editing", field->isEditing()}});
    }
    nlohmann::json rows = nlohmann::json::array();
    if (screen.directionsStepsMode()) {
        const auto& routes = manager.directionsSteps();
        for (size_t i = 0; routes && routes->is_array() && i < routes->size(); ++i) {
            const nlohmann::json& route = (*routes)[i];
            const bool expanded = static_cast<int64_t>(i) == manager.currentRouteIndex();
            nlohmann::json steps = nlohmann::json::array();
            if (expanded) {
                for (const auto& step : directionsRouteSteps(route)) {
                    steps.push_back(screen.attributedStringForStep(step).string());
                }
            }
            rows.push_back({{"route", i},
                            {"summary", screen.attributedStringForRoute(route).string()},
                            {"expanded", expanded},
                            {"steps", steps}});
        }
    } else {
        for (const auto& [title, coordinate] : screen.bookmarkMatches()) {
            rows.push_back(
                {{"kind", "bookmark"}, {"text", title}, {"detail", nullptr}, {"chosen", coordinate}});
        }
        for (const auto& [name, address] : screen.contactMatches()) {
            rows.push_back({{"kind", "contact"}, {"text", name}, {"detail", address}, {"chosen", address}});
        }
        for (const auto& suggestion : screen.directionsAutocomplete()) {
            const std::string title = suggestion.value("title", "");
            rows.push_back({{"kind", "suggestion"}, {"text", title}, {"detail", nullptr}, {"chosen", title}});
        }
    }
    auto map = screen.delegate();
    const std::shared_ptr<LXDirectionsStrip> shown = map ? map->directionsStrip() : nullptr;
    const auto* strip = dynamic_cast<const LXDirectionsOverlay*>(shown.get());
    return {{"shown", true},
            {"title", screen.title()},
            {"fields", fields},
            {"mode", manager.directionsTransportMode()},
            {"modeLine", modeName(screen)},
            {"optionsEnabled", screen.settingsButton()->isEnabled()},
            {"optionsLine", screen.selectedOptionsView() && screen.selectedOptionsView()->alpha() > 0.5},
            {"options",
             {{"avoidHighways", manager.avoidHighways()},
              {"avoidTolls", manager.avoidTolls()},
              {"transitTimeIsNow", manager.transitTimeIsNow()},
              {"transitTimeIsArrive", manager.transitTimeIsArrive()},
              {"transitTimeDate", optionalDate(manager.transitTimeDate())}}},
            {"list", screen.directionsStepsMode() ? "steps" : "autocomplete"},
            {"loading", screen.isLoadingRoute()},
            {"rows", rows},
            {"selectedRoute", manager.currentRouteIndex()},
            {"selectedStep", strip ? nlohmann::json(strip->currentStep()) : nlohmann::json(nullptr)}};
}

nlohmann::json optionsJSON(LXDirectionsOptionsViewController& options) {
    if (options.transitMode()) {
        const auto& control = options.segmentedControl();
        const auto& picker = options.datePicker();
        return {{"form", "transit"},
                {"title", options.title()},
                {"segment", control ? control->debugText() : ""},
                {"date", picker ? optionalDate(picker->date()) : nullptr},
                {"minimumDate", picker ? optionalDate(picker->minimumDate()) : nullptr},
                {"minuteInterval", picker ? picker->minuteInterval() : 0}};
    }
    const auto& highways = options.avoidHighwaysSwitch();
    const auto& tolls = options.avoidTollsSwitch();
    return {{"form", "driving"},
            {"title", options.title()},
            {"avoidHighways", highways ? nlohmann::json(highways->isOn()) : nullptr},
            {"avoidTolls", tolls ? nlohmann::json(tolls->isOn()) : nullptr}};
}

// The styled text a route or step button shows.
StyledTextContentView* buttonTextView(UIButton& button) {
    if (auto* text = dynamic_cast<StyledTextContentView*>(button.viewWithTag(kDirectionsRouteTextTag))) {
        return text;
    }
    for (const auto& subview : button.subviews()) {
        if (auto* label = dynamic_cast<StyledTextLabel*>(subview.get())) {
            return label;
        }
    }
    return nullptr;
}

nlohmann::json sideJSON(const UIView& side) {
    return {{"frame", frameJSON(side.frame())}, {"hidden", side.isHidden()}, {"image", imageNameIn(&side)}};
}

nlohmann::json stripJSON(LXDirectionsOverlay& strip) {
    nlohmann::json buttons = nlohmann::json::array();
    auto add = [&](const std::vector<std::shared_ptr<UIButton>>& list, const char* kind) {
        for (const auto& button : list) {
            if (button->superview() != strip.scroller().get()) {
                continue;  // built, but not in the row as it is laid out now
            }
            const StyledTextContentView* text = buttonTextView(*button);
            buttons.push_back(
                {{"kind", kind},
                 {"tag", button->tag()},
                 {"frame", frameJSON(button->frame())},
                 {"text", text ? text->attributedString().string() : ""},
                 {"lines", text ? text->currentLayout().lineTexts() : std::vector<std::string>{}}});
        }
    };
    add(strip.routeButtons(), "route");
    add(strip.directionsButtons(), "step");
    nlohmann::json dividers = nlohmann::json::array();
    for (const auto& divider : strip.dividers()) {
        dividers.push_back(frameJSON(divider->frame()));
    }
    const auto& scroller = *strip.scroller();
    nlohmann::json voice = sideJSON(*strip.leftAssistView());
    voice["loading"] = strip.isLeftAssistViewLoading();
    return {{"visible", strip.isVisible()},
            {"frame", frameJSON(strip.frame())},
            {"sideWidth", strip.sideViewWidth()},
            {"row",
             {{"frame", frameJSON(scroller.frame())},
              {"offset", {scroller.contentOffset().x, scroller.contentOffset().y}},
              {"contentSize", {scroller.contentSize().width, scroller.contentSize().height}}}},
            {"buttons", buttons},
            {"dividers", dividers},
            {"sideViews",
             {{"list", sideJSON(*strip.leftView())},
              {"voice", voice},
              {"clear", sideJSON(*strip.rightView())},
              {"allRoutes", sideJSON(*strip.rightAssistView())}}},
            {"currentStep", strip.currentStep()},
            {"currentRoute", LXDirectionsManager::sharedManager().currentRouteIndex()}};
}

LXDirectionsOverlay* runningStrip(const std::string& command, std::string* error) {
    if (!runningWindow(command, error)) {
        return nullptr;
    }
    LXAppDelegate* app = LXAppDelegate::shared();
    LXDirectionsOverlay* strip =
        app && app->viewController() ? app->viewController()->directionsOverlay().get() : nullptr;
    if (!strip) {
        *error = command + ": the map screen has no directions strip";
    }
    return strip;
}

}  // namespace

bool DirectionsDriver::handles(const std::string& command) {
    return command == "strip" || command == "segment" || command == "pick-date" || command == "apps" ||
           command == "store-page";
}

std::optional<bool> DirectionsDriver::execute(const std::string& command,
                                              const std::vector<std::string>& args, std::string* error) {
    bool ok = false;
    if (command == "strip") {
        ok = strip(args, error);
    } else if (command == "segment") {
        ok = segment(args, error);
    } else if (command == "pick-date") {
        ok = pickDate(args, error);
    } else if (command == "apps") {
        ok = apps(args, error);
    } else if (command == "store-page") {
        ok = storePage(args, error);
    } else {
        return std::nullopt;
    }
    if (ok) {
        RunLoop::main().runUntilIdle();
    }
    return ok;
}

bool DirectionsDriver::strip(const std::vector<std::string>& args, std::string* error) {
    const char* usage = "usage: strip tap route N|step N|list|clear|all|voice | strip scroll X";
    LXDirectionsOverlay* strip = runningStrip("strip", error);
    if (!strip) {
        return false;
    }
    if (args.size() == 2 && args[0] == "scroll") {
        auto x = finiteNumber(args[1]);
        if (!x) {
            *error = usage;
            return false;
        }
        if (!strip->isVisible()) {
            *error = "strip scroll: the strip is hidden (no directions are shown)";
            return false;
        }
        strip->scroller()->simulateScroll({*x, strip->scroller()->contentOffset().y});
        return true;
    }
    if (args.empty() || args[0] != "tap" || args.size() < 2) {
        *error = usage;
        return false;
    }
    if (!strip->isVisible()) {
        *error = "strip tap: the strip is hidden (no directions are shown)";
        return false;
    }
    const std::string& what = args[1];
    if ((what == "route" || what == "step") && args.size() == 3) {
        auto index = wholeNumber(args[2]);
        const auto& list = what == "route" ? strip->routeButtons() : strip->directionsButtons();
        UIButton* button = nullptr;
        for (const auto& candidate : list) {
            if (index && candidate->tag() == *index && candidate->superview() == strip->scroller().get()) {
                button = candidate.get();
            }
        }
        if (!button) {
            *error = fmt::format("strip tap: the row shows no {} button {}", what, args[2]);
            return false;
        }
        // A finger first brings the button into the row's visible part.
        UIScrollView& row = *strip->scroller();
        const CGRect frame = button->frame();
        const CGRect visible = row.bounds();
        if (frame.origin.x < visible.origin.x || CGRectGetMaxX(frame) > CGRectGetMaxX(visible)) {
            const double x = std::clamp(frame.origin.x - (visible.size.width - frame.size.width) / 2,
                                        row.minimumContentOffset().x, row.maximumContentOffset().x);
            row.simulateScroll({x, row.contentOffset().y});
            RunLoop::main().runUntilIdle();
        }
        return fingerTap(*button, "strip tap", error);
    }
    if (args.size() != 2) {
        *error = usage;
        return false;
    }
    UIView* side = nullptr;
    if (what == "list") {
        side = strip->leftView().get();
    } else if (what == "voice") {
        side = strip->leftAssistView().get();
    } else if (what == "clear") {
        side = strip->rightView().get();
    } else if (what == "all") {
        side = strip->rightAssistView().get();
    } else {
        *error = usage;
        return false;
    }
    if (side->isHidden()) {
        *error = "strip tap " + what + ": the button is hidden";
        return false;
    }
    return fingerTap(*side, "strip tap " + what, error);
}

bool DirectionsDriver::segment(const std::vector<std::string>& args, std::string* error) {
    auto index = args.size() == 1 ? wholeNumber(args[0]) : std::nullopt;
    if (!index) {
        *error = "usage: segment N";
        return false;
    }
    UIWindow* window = runningWindow("segment", error);
    if (!window) {
        return false;
    }
    UIView* control = nullptr;
    CGRect section = CGRectZero;
    if (auto* sliding = frontmost<SlidingSegmentedControl>(*window)) {
        control = sliding;
        section = sliding->rectForSection(static_cast<size_t>(*index));
        if (static_cast<size_t>(*index) >= sliding->numberOfSections()) {
            control = nullptr;
        }
    } else if (auto* plain = frontmost<UISegmentedControl>(*window)) {
        control = plain;
        section = plain->rectForSegmentAtIndex(static_cast<size_t>(*index));
        if (static_cast<size_t>(*index) >= plain->numberOfSegments()) {
            control = nullptr;
        }
    } else {
        *error = "segment: no segmented control is on screen";
        return false;
    }
    if (!control) {
        *error = fmt::format("segment: the control has no segment {}", *index);
        return false;
    }
    const CGPoint middle =
        control->convertPointToView({CGRectGetMidX(section), CGRectGetMidY(section)}, window);
    UIView* hit = window->hitTest(middle, nullptr);
    if (!hit || !(hit == control || hit->isDescendantOfView(control))) {
        *error =
            fmt::format("segment: the control is {}", hit ? "under " + hit->className() : "off the screen");
        return false;
    }
    if (UITouchDelivery delivery = UIGestureEnvironment::tap(*window, middle); !delivery) {
        *error = "segment: refused, " + delivery.refusal + " (wait for it to end)";
        return false;
    }
    return true;
}

bool DirectionsDriver::pickDate(const std::vector<std::string>& args, std::string* error) {
    auto date = args.size() == 1 ? parseISO8601(args[0]) : std::nullopt;
    if (!date) {
        *error = "usage: pick-date ISO (e.g. 2015-06-01T18:30:00Z)";
        return false;
    }
    UIWindow* window = runningWindow("pick-date", error);
    if (!window) {
        return false;
    }
    UIDatePicker* picker = frontmost<UIDatePicker>(*window);
    if (!picker) {
        *error = "pick-date: no date picker is on screen";
        return false;
    }
    const CGRect bounds = picker->bounds();
    const CGPoint middle = picker->convertPointToView({CGRectGetMidX(bounds), CGRectGetMidY(bounds)}, window);
    UIView* hit = window->hitTest(middle, nullptr);
    if (!hit || !(hit == picker || hit->isDescendantOfView(picker))) {
        *error =
            fmt::format("pick-date: the picker is {}", hit ? "under " + hit->className() : "off the screen");
        return false;
    }
    picker->simulatePick(*date);
    return true;
}

bool DirectionsDriver::apps(const std::vector<std::string>& args, std::string* error) {
    if (args.size() != 2 || (args[0] != "install" && args[0] != "remove") || args[1].empty()) {
        *error = "usage: apps install|remove SCHEME (e.g. comgooglemaps)";
        return false;
    }
    if (!runningWindow("apps", error)) {
        return false;
    }
    std::string scheme = args[1];
    if (auto colon = scheme.find(':'); colon != std::string::npos) {
        scheme.resize(colon);
    }
    UIApplication& application = UIApplication::sharedApplication();
    std::set<std::string> schemes = application.openableSchemes();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (args[0] == "install") {
        schemes.insert(scheme);
    } else {
        schemes.erase(scheme);
    }
    application.setOpenableSchemes(std::move(schemes));
    return true;
}

bool DirectionsDriver::storePage(const std::vector<std::string>& args, std::string* error) {
    if (args.size() != 1 || (args[0] != "ok" && args[0] != "fail")) {
        *error = "usage: store-page ok|fail";
        return false;
    }
    SKStoreProductViewController::setLoadsSucceed(args[0] == "ok");
    return true;
}

std::optional<nlohmann::json> DirectionsDriver::dump(const std::string& what) {
    if (what == "directions") {
        auto* screen = windowController<LXDirectionsViewController>();
        if (!screen) {
            return nlohmann::json{{"shown", false}};
        }
        nlohmann::json doc = directionsJSON(*screen);
        auto* options = windowController<LXDirectionsOptionsViewController>();
        doc["optionsScreen"] = options ? optionsJSON(*options) : nlohmann::json(nullptr);
        return doc;
    }
    if (what == "strip") {
        LXAppDelegate* app =
            UIApplication::sharedApplication().isLaunched() ? LXAppDelegate::shared() : nullptr;
        LXDirectionsOverlay* strip =
            app && app->viewController() ? app->viewController()->directionsOverlay().get() : nullptr;
        if (!strip) {
            return nlohmann::json{{"shown", false}};
        }
        nlohmann::json doc = stripJSON(*strip);
        doc["shown"] = true;
        return doc;
    }
    return std::nullopt;
}
