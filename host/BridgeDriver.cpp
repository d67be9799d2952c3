#include "host/BridgeDriver.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <vector>

#include "app/LXAppDelegate.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXSearchManager.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/web/LXJavascriptBridge.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "host/HostArguments.h"
#include "host/ScenarioRunner.h"
#include "host/standins/StandInServer.h"
#include "map/LXMapView.h"
#include "map/LXMapViewController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/intl/ISO8601.h"
#include "platform/json/JSONText.h"
#include "platform/mapview/CoordinateBounds.h"
#include "platform/settings/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UTF16.h"
#include "platform/web/UIWebView.h"

namespace {

// Returned for any malformed ask: too few words, an empty argument, or an unknown kind.
constexpr const char* kAskUsage =
    "usage: ask search TEXT [BOUNDS|visible] | ask autocomplete TEXT | ask nearby TYPE [BOUNDS|visible] | "
    "ask details KEY | ask directions FROM TO MODE [tolls] [highways] [depart=TIME|arrive=TIME] | "
    "ask streetview LAT,LNG";
// Returned for every argument fault in askDirections; an unreadable time appends the offending
// option.
constexpr const char* kDirectionsUsage =
    "usage: ask directions FROM TO DRIVING|BICYCLING|WALKING|TRANSIT [tolls] [highways] "
    "[depart=TIME|arrive=TIME] (TIME in ISO 8601; FROM and TO in double quotes when they have spaces)";
// Written in place of each query value that maskedQuery treats as secret.
constexpr const char* kMasked = "***";

// Central London, the stand-ins' fixture, where a request names no bounds.
const CoordinateBounds kDefaultBounds({51.48, -0.20}, {51.54, -0.05});

// Every bridge command goes through here, directly or through pageView. So none reaches the bridge
// or its managers before the application object has launched.
bool requireLaunched(const std::string& command, std::string* error) {
    if (!UIApplication::sharedApplication().isLaunched()) {
        *error = command + ": the app is not running (launch first)";
        return false;
    }
    return true;
}

// A text argument: one word in double quotes loses them; anything else stands as written.
std::string textArgument(const std::string& rest) {
    // Quotes are stripped only when the whole text splits cleanly into exactly one word. `"Tallow
    // Bank"` gives Tallow Bank, `"a" b` stays as written with its quotes, and cafe is returned
    // untouched.
    if (rest.size() >= 2 && rest.front() == '"') {
        std::string error;
        std::vector<std::string> words = ScenarioRunner::words(rest, 0, &error);
        if (error.empty() && words.size() == 1) {
            return words[0];
        }
    }
    return rest;
}

// "SWLAT,SWLNG,NELAT,NELNG" with latitudes within ±90 and longitudes within ±180.
std::optional<CoordinateBounds> boundsArgument(const std::string& text) {
    std::vector<double> numbers;
    size_t start = 0;
    // At most five pieces are read, so an over-long list stops early and fails the count check
    // below. Each piece, the last one included, must be a finite number.
    while (start <= text.size() && numbers.size() < 5) {
        size_t comma = text.find(',', start);
        std::optional<double> number = finiteNumber(std::string_view(text).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // Only the ranges are checked, not that the south-west corner lies below and left of the
    // north-east one. "51.49,-0.15,51.52,-0.10" gives corners (51.49,-0.15) and (51.52,-0.10).
    if (numbers.size() != 4 || std::abs(numbers[0]) > 90 || std::abs(numbers[2]) > 90 ||
        std::abs(numbers[1]) > 180 || std::abs(numbers[3]) > 180) {
        return std::nullopt;
    }
    return CoordinateBounds({numbers[0], numbers[1]}, {numbers[2], numbers[3]});
}

// The bounds around what the main map shows, as the search screens send them.
std::optional<CoordinateBounds> visibleMapBounds() {
    LXAppDelegate* app = LXAppDelegate::shared();
    // Null when the delegate, its view controller or its map view is missing, and the caller then
    // reports that.
    LXMapView* map = app && app->viewController() ? app->viewController()->mapView().get() : nullptr;
    if (map == nullptr) {
        return std::nullopt;
    }
    const MapVisibleRegion region = map->projection().visibleRegion();
    // The two diagonal corners start the box and the other two are added. A rotated or tilted
    // view, whose visible region is not an axis-aligned rectangle, is then still fully covered.
    return CoordinateBounds(region.nearLeft, region.farRight)
        .including(region.nearRight)
        .including(region.farLeft);
}

// "TEXT [BOUNDS|visible]": the last word is the bounds when it reads as such
// and something stands before it.
bool textAndBounds(const std::string& rest, std::string* text, CoordinateBounds* bounds, std::string* error) {
    *bounds = kDefaultBounds;
    *text = textArgument(rest);
    // The split is at the last space or tab. A single word is all text with the default bounds. In
    // "green park" the last word does not read as bounds, so the whole line stays text with the
    // default bounds.
    const size_t space = rest.find_last_of(" \t");
    if (space == std::string::npos) {
        return true;
    }
    const std::string last = rest.substr(space + 1);
    std::optional<CoordinateBounds> given;
    if (last == "visible") {
        given = visibleMapBounds();
        if (!given) {
            *error = "ask: the map screen has no map to take the visible bounds from";
            return false;
        }
    } else {
        given = boundsArgument(last);
    }
    if (given) {
        std::string before = rest.substr(0, space);
        // Drops the whitespace between the text and the bounds word, as in "cafe   visible". Then
        // `"Tallow Bank" visible` still unquotes to Tallow Bank.
        before.erase(before.find_last_not_of(" \t") + 1);
        *bounds = *given;
        *text = textArgument(before);
    }
    return true;
}

// What an answer is printed as: the size and first names of a list, the
// result itself, or the error message.
void printAnswer(std::ostream& out, const std::string& kind, const char* nameKey,
                 const std::optional<nlohmann::json>& result, const std::optional<std::string>& message) {
    nlohmann::json doc;
    // For a list, only the first three object records give names; non-object records are skipped.
    // A record without a string under nameKey gives "". Five places print
    // {"results":5,"first":[a,b,c]}.
    if (result && result->is_array()) {
        nlohmann::json names = nlohmann::json::array();
        for (const auto& record : *result) {
            if (record.is_object() && names.size() < 3) {
                const auto name = record.find(nameKey);
                names.push_back(name != record.end() && name->is_string() ? name->get<std::string>() : "");
            }
        }
        doc = {{"results", result->size()}, {"first", names}};
    } else if (result) {
        doc = {{"result", *result}};
    } else {
        // No result prints the message, or null when there is none either.
        doc = {{"error", message ? nlohmann::json(*message) : nlohmann::json(nullptr)}};
    }
    out << "answer " << kind << ": " << jsonText(doc) << "\n";
}

// The query with every secret value masked: parameters named like a key,
// secret, password, token or signature, and any value equal to a secret setting.
nlohmann::json maskedQuery(const std::map<std::string, std::string>& query) {
    std::vector<std::string> secrets;
    for (const std::string& key : Settings::knownKeys()) {
        if (Settings::isSecretKey(key)) {
            // Unset or empty secrets are left out. Otherwise an empty setting would mask every
            // parameter whose value is empty.
            if (auto value = Settings::shared().value(key); value && !value->empty()) {
                secrets.push_back(*value);
            }
        }
    }
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [name, value] : query) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // A parameter is masked by its name (a secret settings key, or "sig" anywhere in it, case
        // aside) or by its value alone. The value rule catches a secret setting's value sent under
        // any name.
        const bool secret = Settings::isSecretKey(name) || lower.find("sig") != std::string::npos ||
                            std::find(secrets.begin(), secrets.end(), value) != secrets.end();
        out[name] = secret ? kMasked : value;
    }
    return out;
}

// The page's own web view, where it can navigate; null with a message otherwise.
UIWebView* pageView(const std::string& command, std::string* error) {
    if (!requireLaunched(command, error)) {
        return nullptr;
    }
    UIWebView* web = nullptr;
    // exists() is checked first, so the shared bridge is only reached once one has been made.
    if (LXJavascriptBridge::exists()) {
        if (const auto& bridgeView = LXJavascriptBridge::sharedBridge().webView()) {
            // A bridge view that is not a UIWebView also gives null and the same message.
            web = dynamic_cast<UIWebView*>(bridgeView->view().get());
        }
    }
    if (web == nullptr) {
        *error = command + ": the bridge has no page yet (it is made once the network is reachable)";
    }
    return web;
}

}  // namespace

bool BridgeDriver::handles(const std::string& command) {
    // Exactly these three names; every other command belongs to another driver.
    return command == "ask" || command == "page-reply" || command == "page-navigate";
}

std::optional<bool> BridgeDriver::execute(const std::string& command, const std::string& rest,
                                          std::string* error) {
    bool ok = false;
    if (command == "ask") {
        ok = ask(rest, error);
    } else if (command == "page-reply") {
        ok = pageReply(rest, error);
    } else if (command == "page-navigate") {
        ok = pageNavigate(textArgument(rest), error);
    } else {
        // An unknown command leaves `error` untouched, so the caller can try other drivers.
        return std::nullopt;
    }
    if (ok) {
        // Only after a success, so callbacks and navigations queued by the command run before the
        // scenario's next line.
        RunLoop::main().runUntilIdle();
    }
    return ok;
}

bool BridgeDriver::ask(const std::string& line, std::string* error) {
    // Splits into the kind and the rest of the line. A splitting error is kept as the message;
    // otherwise the usage text is used.
    std::vector<std::string> head = ScenarioRunner::words(line, 2, error);
    if (head.size() != 2 || head[1].empty()) {
        *error = error->empty() ? kAskUsage : *error;
        return false;
    }
    const std::string& kind = head[0];
    const std::string& rest = head[1];
    if (!requireLaunched("ask", error)) {
        return false;
    }
    std::ostream& out = m_out;
    // `kind` is copied into each callback because `head` is gone by the time answers arrive. `out`
    // is held by reference, which relies on m_out outliving every request as the header requires.
    auto print = [&out, kind](const char* nameKey) {
        return
            [&out, kind, nameKey](std::optional<nlohmann::json> result, std::optional<std::string> message) {
                printAnswer(out, kind, nameKey, result, message);
            };
    };
    // As the search screens do, lists of places (a details record as a list of
    // one) go on to the search manager, which puts them on the map.
    auto toMap = [print](std::optional<nlohmann::json> result, std::optional<std::string> message) {
        // A list goes to the search manager as is, and a single object as a list of one. Other
        // answers, such as strings or null, are only printed.
        if (result && (result->is_array() || result->is_object())) {
            LXSearchManager::sharedManager().loadSearchResponse(
                result->is_array() ? *result : nlohmann::json::array({*result}));
        }
        print("title")(std::move(result), std::move(message));
    };
    LXJavascriptBridge& bridge = LXJavascriptBridge::sharedBridge();
    // Search and nearby share the same TEXT [BOUNDS|visible] parsing. For nearby the text is the
    // place type.
    if (kind == "search" || kind == "nearby") {
        std::string text;
        CoordinateBounds bounds;
        if (!textAndBounds(rest, &text, &bounds, error)) {
            return false;
        }
        if (kind == "search") {
            bridge.searchWithQuery(text, bounds, toMap);
        } else {
            bridge.radarSearchWithType(text, bounds, toMap);
        }
    } else if (kind == "autocomplete") {
        const std::string text = textArgument(rest);
        // The caret at the end of the text, as while typing.
        bridge.autocompleteWithQuery(text, static_cast<int64_t>(utf16Length(text)), print("title"));
    } else if (kind == "details") {
        bridge.getDetailsForPlacesLocationWithKey(textArgument(rest), toMap);
    } else if (kind == "directions") {
        // Directions checks its own arguments and returns its own result.
        return askDirections(rest, error);
    } else if (kind == "streetview") {
        bridge.checkStreetViewAvaliablilityAtCoordinate(coordinateValue(rest), 0, print("title"));
    } else {
        *error = kAskUsage;
        return false;
    }
    // True means the request was sent; its answer is printed later by a callback.
    return true;
}

bool BridgeDriver::askDirections(const std::string& rest, std::string* error) {
    std::vector<std::string> args = ScenarioRunner::words(rest, 16, error);
    // Any splitting error, such as an unclosed quote, fails the command before the word count is
    // checked.
    if (!error->empty()) {
        return false;
    }
    if (args.size() < 3) {
        *error = kDirectionsUsage;
        return false;
    }
    std::string mode = args[2];
    // The mode may be given in any case: "walking" becomes WALKING.
    std::transform(mode.begin(), mode.end(), mode.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (mode != "DRIVING" && mode != "BICYCLING" && mode != "WALKING" && mode != "TRANSIT") {
        *error = kDirectionsUsage;
        return false;
    }
    bool tolls = false, highways = false;
    std::optional<double> time;
    bool arrive = false;
    // Each option may appear once. A repeat, or depart= after arrive=, falls to the usage error:
    // "tolls tolls" fails.
    for (size_t i = 3; i < args.size(); ++i) {
        const std::string& option = args[i];
        const bool isDepart = option.rfind("depart=", 0) == 0, isArrive = option.rfind("arrive=", 0) == 0;
        if (option == "tolls" && !tolls) {
            tolls = true;
        } else if (option == "highways" && !highways) {
            highways = true;
        } else if ((isDepart || isArrive) && !time) {
            // Only the text after the first '=' is parsed, so "depart=2015-06-01T18:30:00Z" reads
            // the ISO 8601 time.
            time = parseISO8601(option.substr(option.find('=') + 1));
            arrive = isArrive;
            if (!time) {
                *error = std::string(kDirectionsUsage) + " (not a time: " + option + ")";
                return false;
            }
        } else {
            *error = kDirectionsUsage;
            return false;
        }
    }
    // What the directions screen writes into the manager before it asks.
    LXDirectionsManager& manager = LXDirectionsManager::sharedManager();
    manager.setDestinations({args[0], args[1]});
    manager.setDirectionsTransportMode(mode);
    manager.setAvoidTolls(tolls);
    manager.setAvoidHighways(highways);
    // With no time given the request is for now, and arrive stays false.
    manager.setTransitTimeIsNow(!time);
    manager.setTransitTimeIsArrive(arrive);
    manager.setTransitTimeDate(time);
    std::ostream& out = m_out;
    manager.requestDirectionsWithCallback(
        [&out](std::optional<nlohmann::json> result, std::optional<std::string> message) {
            if (result && result->is_array()) {
                // Only list answers are loaded into the manager; every answer is printed under its
                // "summary" names.
                LXDirectionsManager::sharedManager().loadDirectionsResult(*result);
            }
            printAnswer(out, "directions", "summary", result, message);
        });
    return true;
}

bool BridgeDriver::pageReply(const std::string& rest, std::string* error) {
    const char* usage =
        "usage: page-reply CODE|KIND STATUS PAYLOAD (CODE: a block code; KIND: a request kind such as "
        "SEARCH_M_ID, for its latest request; STATUS: SUCCESS or ERROR)";
    std::vector<std::string> args = ScenarioRunner::words(rest, 3, error);
    if (!error->empty()) {
        return false;
    }
    // Slashes are rejected in the code and status because these become path segments of the URL
    // built below. The payload is URL-encoded, so it may contain them.
    if (args.size() < 2 || args[0].empty() || args[1].empty() || args[0].find('/') != std::string::npos ||
        args[1].find('/') != std::string::npos) {
        *error = usage;
        return false;
    }
    // Checked before the code is resolved, so a missing page is reported ahead of an unknown
    // request kind.
    if (pageView("page-reply", error) == nullptr) {
        return false;
    }
    std::string code = args[0];
    // A code made only of digits is used as given. Anything else is taken as a request kind and
    // replaced by that kind's latest block code.
    if (!std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); })) {
        std::optional<std::string> latest = LXJavascriptBridge::sharedBridge().mostRecentBlockCode(code);
        if (!latest) {
            *error = "page-reply: no " + code + " request has been sent (" + usage + ")";
            return false;
        }
        code = *latest;
    }
    // Escaped as the page escapes its payloads, so any text travels whole.
    const std::string payload = args.size() > 2 ? args[2] : "";
    // "page-reply 12 SUCCESS ok" navigates to runBlock/12/SUCCESS/ok. A missing payload ends the
    // URL with an empty segment.
    return pageNavigate("wayfel+://runBlock/" + code + "/" + args[1] + "/" + urlEncodeUsingEncoding(payload),
                        error);
}

bool BridgeDriver::pageNavigate(const std::string& url, std::string* error) {
    // execute passes the URL through textArgument, so a URL in quotes arrives here without them.
    if (url.empty()) {
        *error = "usage: page-navigate URL";
        return false;
    }
    UIWebView* page = pageView("page-navigate", error);
    if (page == nullptr) {
        return false;
    }
    // The page's view receives the URL as if the page's own script had navigated there.
    page->simulateScriptNavigation(url);
    return true;
}

std::optional<nlohmann::json> BridgeDriver::dump(const std::string& what) const {
    // Any other name is left for the other drivers' dumps.
    if (what != "standin-requests") {
        return std::nullopt;
    }
    nlohmann::json requests = nlohmann::json::array();
    if (m_standIns != nullptr) {
        for (const StandInRequest& request : m_standIns->requests()) {
            requests.push_back({{"method", request.method},
                                {"path", request.path},
                                {"query", maskedQuery(request.query)},
                                {"user", request.user},
                                {"status", request.status}});
        }
    }
    return nlohmann::json{{"running", m_standIns != nullptr}, {"requests", requests}};
}
