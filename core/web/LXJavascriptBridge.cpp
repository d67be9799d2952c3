#include "core/web/LXJavascriptBridge.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/managers/LXMapOverlayManager.h"
#include "core/settings/LXProjectSettings.h"
#include "core/ui/LXAppServices.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/LXWebViewController.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIViewController_additions.h"
#include "core/web/LXBridgeHosts.h"
#include "core/web/LXBridgeReplyParser.h"
#include "core/web/LXBridgeScripts.h"
#include "core/web/LXBridgeUIWebView.h"
#include "core/web/NSString_LX_CoordinateBounds.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/intl/NSLocale.h"
#include "platform/location/CLGeocoder.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapProjection.h"
#include "platform/mapview/MapView.h"
#include "platform/net/NSURLCredentialStorage.h"
#include "platform/net/NSURLError.h"
#include "platform/reachability/Reachability.h"
#include "platform/settings/Settings.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebURL.h"

namespace {

constexpr const char* kImperialUnitsKey = "shouldUseImperialUnits";
constexpr const char* kLoginUser = "default";
// Unknown commands are logged; a page gone wrong must not flood the log.
constexpr size_t kLoggedCommandLimit = 200;

std::shared_ptr<LXJavascriptBridge>& slot() {
    static std::shared_ptr<LXJavascriptBridge> bridge;
    return bridge;
}

LXJavascriptBridge::TestSeams& seams() {
    static LXJavascriptBridge::TestSeams testSeams;
    return testSeams;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string clipped(std::string_view text) {
    return text.size() <= kLoggedCommandLimit ? std::string(text)
                                              : std::string(text.substr(0, kLoggedCommandLimit)) + "...";
}

// The page's query carries the browser key, which stays out of the log.
std::string withoutQuery(const std::string& url) {
    size_t query = url.find('?');
    return query == std::string::npos ? url : url.substr(0, query) + "?...";
}

}  // namespace

// --- Making the one bridge ---

LXJavascriptBridge& LXJavascriptBridge::sharedBridge() {
    if (!slot()) {
        auto bridge = std::make_shared<LXJavascriptBridge>();
        slot() = bridge;
        bridge->init();
    }
    return *slot();
}

bool LXJavascriptBridge::exists() { return slot() != nullptr; }

void LXJavascriptBridge::resetSharedBridge() {
    slot().reset();
}

void LXJavascriptBridge::setTestSeams(TestSeams testSeams) {
    seams() = std::move(testSeams);
}

LXJavascriptBridge::LXJavascriptBridge() : m_codes(seams().blockCodeSeed) {}

LXJavascriptBridge::~LXJavascriptBridge() {
    RunLoop::main().cancelTarget(this);
    if (m_loginConnection) {
        m_loginConnection->cancel();
    }
    if (m_webView) {
        m_webView->stopLoading();
        if (auto view = m_webView->view()) {
            view->removeFromSuperview();
        }
    }
}

void LXJavascriptBridge::init() {
    LXLog("Shared Bridge Initialised");
    m_openConnection = seams().openConnection;
    if (!m_openConnection) {
        m_openConnection = [](const NSURLRequest& request, std::weak_ptr<NSURLConnectionDelegate> delegate) {
            return NSURLConnection::connectionWithRequest(request, std::move(delegate));
        };
    }
    std::weak_ptr<UIWebViewDelegate> delegate = shared_from_this();
    m_webView =
        seams().makeWebView ? seams().makeWebView(delegate) : std::make_shared<LXBridgeUIWebView>(delegate);
    // Kept in the window as the platform wants a web view to be; the bridge may be made before there is one.
    std::shared_ptr<LXAppServices> app = LXAppServices::shared();
    if (auto view = m_webView ? m_webView->view() : nullptr; view && app && app->window()) {
        app->window()->addSubview(view);
        app->window()->sendSubviewToBack(view.get());
    }
    loadHTMLBridge();
}

// --- The page ---

std::optional<std::string> LXJavascriptBridge::pageAddress() const {
    return LXBridgeHosts::pageAddress(currentCountryCode(), LXProjectSettings::googleBrowserKey());
}

void LXJavascriptBridge::forceLoad() {
    ++m_forceLoads;
    if (apiIsLoaded() || apiIsLoading()) {
        return;
    }
    if (!m_webView) {
        LXLog("Web View not in memory!");
        return;
    }
    LXLog("JS Web API Not Loaded");
    loadHTMLBridge();
}

bool LXJavascriptBridge::apiIsLoaded() {
    return m_webView &&
           !m_webView->stringByEvaluatingJavaScriptFromString(LXBridgeScripts::kReadinessProbe).empty();
}

bool LXJavascriptBridge::apiIsLoading() const {
    if (m_webView && m_pageWaitingForLogin) {
        return true;  // the page's load has begun with its login
    }
    if (!m_webView || !m_webView->isLoading()) {
        return false;
    }
    auto request = m_webView->request();
    if (!request) {
        return false;
    }
    return LXBridgeHosts::isMakersAddress(request->url) &&
           WebURL::split(request->url).path.find(LXBridgeHosts::kPageFileName) != std::string::npos;
}

void LXJavascriptBridge::loadHTMLBridge() {
    if (m_lastLoadDate && RunLoop::main().now() - *m_lastLoadDate <= kLoadThrottle) {
        return;
    }
    startPageLoad();
}

void LXJavascriptBridge::startPageLoad() {
    auto address = pageAddress();
    if (!address || !m_webView) {
        return;
    }
    m_webView->stopLoading();
    NSURLRequest request = NSURLRequest::requestWithURL(*address);
    request.cachePolicy = NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData;
    request.timeoutInterval = 0;

    if (m_loginConnection) {
        m_loginConnection->cancel();
    }
    // The login goes first and the page follows once it has ended. Started
    // together, the page could be refused before the login was stored and load
    // a second time, or not, as the network's threads happened to run.
    m_pageWaitingForLogin = request;
    m_loginConnection = m_openConnection ? m_openConnection(request, weak_from_this()) : nullptr;
    if (!m_loginConnection) {
        loadPageAfterLogin();
    }

    LXLog("Loading JS Web API");
    m_region.reset();
    m_lastLoadDate = RunLoop::main().now();
    AnalyticsClient::sharedClient().logEvent("Loading JS API from hosting");
}

void LXJavascriptBridge::loadPageAfterLogin() {
    if (!m_pageWaitingForLogin || !m_webView) {
        return;
    }
    NSURLRequest request = std::move(*m_pageWaitingForLogin);
    m_pageWaitingForLogin.reset();
    m_webView->loadRequest(request);
}

void LXJavascriptBridge::updateUnitUsage() {
    if (m_webView) {
        m_webView->stringByEvaluatingJavaScriptFromString(LXBridgeScripts::units(shouldUseImperialUnits()));
    }
}

void LXJavascriptBridge::updateCurrentRegion() {
    std::string code = currentCountryCode();
    if (!m_region) {
        pushRegion(code);
    } else if (*m_region != code) {
        m_region = code;
        LXLog("Updating Country Code To {}", code);
        loadHTMLBridge();
    }
}

void LXJavascriptBridge::pushRegion(const std::string& countryCode) {
    m_region = countryCode;
    if (m_webView) {
        m_webView->stringByEvaluatingJavaScriptFromString(LXBridgeScripts::setRegion(countryCode));
    }
}

bool LXJavascriptBridge::shouldUseImperialUnits() const {
    return NSUserDefaults::standardUserDefaults().boolForKey(kImperialUnitsKey);
}

void LXJavascriptBridge::setShouldUseImperialUnits(bool imperial) {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(imperial, kImperialUnitsKey);
    defaults.synchronize();
    updateUnitUsage();
}

std::string LXJavascriptBridge::currentCountryCode() {
    std::string code = NSLocale::currentLocale().countryCode();
    return code.empty() ? "US" : code;
}

std::string LXJavascriptBridge::localizedStringForErrorCode(const std::string& code) {
    static const std::map<std::string, std::string> kMessages = {
        {"NO_NETWORK", "ERROR_NOTICE_TEXT_NO_NETWORK_CONNECTION"},
        {"ZERO_RESULTS", "ERROR_NOTICE_TEXT_NO_RESULTS"},
        {"OVER_QUERY_LIMIT", "ERROR_NOTICE_TEXT_OVER_QUERY_LIMIT"},
        {"NOT_FOUND", "ERROR_NOTICE_TEXT_DIRECTIONS_TARGET_NOT_FOUND"},
        {"CURRENT_LOCATION_UNKNOWN", "ERROR_NOTICE_TEXT_LOCATION_UNKNOWN"},
        {"UNKNOWN_ERROR", "ERROR_NOTICE_TEXT_UNKNOWN_ERROR"},
    };
    auto found = kMessages.find(code);
    if (found == kMessages.end()) {
        LXLog("Unmapped Error: {}", clipped(code));
        return code;
    }
    return NSBundle::mainBundle().localizedStringForKey(found->second, "", "");
}

// --- Handshake ---

void LXJavascriptBridge::bridgeLoaded() {
    updateUnitUsage();
    // Always told, even when a push while the page was still loading set `region` already.
    pushRegion(currentCountryCode());
    // Cleared as they run, so a later handshake can never evaluate a request twice.
    std::vector<std::string> codes = std::exchange(m_blockCodesToRunOnLoad, {});
    for (const std::string& code : codes) {
        auto found = m_blocks.find(code);
        if (found == m_blocks.end() || !found->second.run) {
            continue;
        }
        LXBridgeRunBlock run = std::move(found->second.run);
        m_blocks.erase(found);
        run(true, std::nullopt);
    }
}

void LXJavascriptBridge::failParkedRequests(const std::string& why) {
    if (m_blockCodesToRunOnLoad.empty()) {
        return;
    }
    LXLog("{} parked request(s) fail: {}", m_blockCodesToRunOnLoad.size(), why);
    std::vector<std::string> codes = std::exchange(m_blockCodesToRunOnLoad, {});
    const std::string message = localizedStringForErrorCode("UNKNOWN_ERROR");
    for (const std::string& code : codes) {
        auto found = m_blocks.find(code);
        if (found == m_blocks.end() || !found->second.run) {
            continue;
        }
        LXBridgeRunBlock run = std::move(found->second.run);
        m_blocks.erase(found);
        run(false, message);
    }
}

// --- The request tables ---

void LXJavascriptBridge::confirmAPILoadAndNetworkConnectivityThenRunBlock(LXBridgeRunBlock runBlock) {
    bool loaded = apiIsLoaded();
    if (!networkReachable()) {
        runBlock(false, localizedStringForErrorCode("NO_NETWORK"));
        return;
    }
    if (loaded) {
        runBlock(true, std::nullopt);
        return;
    }
    std::string code = randomBlockCode();
    m_blockCodesToRunOnLoad.push_back(code);
    Entry entry;
    entry.run = std::move(runBlock);
    entry.serial = m_nextSerial++;
    m_blocks[code] = std::move(entry);
    forceLoad();
}

std::string LXJavascriptBridge::randomBlockCode() {
    return m_codes.draw([this](const std::string& code) { return m_blocks.count(code) > 0; });
}

void LXJavascriptBridge::registerBlockIdentifier(const std::string& blockCode,
                                                 const std::string& methodIdentifier) {
    if (blockCode.empty() || methodIdentifier.empty()) {
        return;
    }
    m_recentBlocks[methodIdentifier] = blockCode;
}

void LXJavascriptBridge::invalidateMostRecentRequestWithMethodIdentifier(
    const std::string& methodIdentifier) {
    auto found = m_recentBlocks.find(methodIdentifier);
    if (found != m_recentBlocks.end()) {
        invalidateRequestWithBlockIdentifier(found->second);
    }
}

void LXJavascriptBridge::invalidateRequestWithBlockIdentifier(const std::string& blockCode) {
    m_blocks.erase(blockCode);
}

std::optional<std::string> LXJavascriptBridge::mostRecentBlockCode(
    const std::string& methodIdentifier) const {
    auto found = m_recentBlocks.find(methodIdentifier);
    return found == m_recentBlocks.end() ? std::nullopt : std::optional<std::string>(found->second);
}

uint64_t LXJavascriptBridge::storeResult(const std::string& blockCode, LXBridgeResultBlock result) {
    Entry entry;
    entry.result = std::move(result);
    entry.serial = m_nextSerial++;
    m_blocks[blockCode] = std::move(entry);
    return m_blocks[blockCode].serial;
}

std::optional<uint64_t> LXJavascriptBridge::serialOf(const std::string& blockCode) const {
    auto found = m_blocks.find(blockCode);
    return found == m_blocks.end() ? std::nullopt : std::optional<uint64_t>(found->second.serial);
}

void LXJavascriptBridge::armDeadline(const std::string& blockCode, uint64_t serial) {
    auto found = m_blocks.find(blockCode);
    if (found == m_blocks.end() || found->second.serial != serial || found->second.answered) {
        return;
    }
    // A later arming moves the deadline; the earlier timer then finds it not yet due.
    double due = RunLoop::main().now() + kAnswerTimeout;
    found->second.deadline = due;
    RunLoop::main().postAfter(
        kAnswerTimeout,
        [this, blockCode, serial, due] {
            auto waiting = m_blocks.find(blockCode);
            if (waiting == m_blocks.end() || waiting->second.serial != serial || waiting->second.answered ||
                waiting->second.deadline != due) {
                return;
            }
            LXLog("the page did not answer request {} within {} s", blockCode, kAnswerTimeout);
            LXBridgeResultBlock result = std::move(waiting->second.result);
            retire(blockCode, serial);
            if (result) {
                result("UNKNOWN_ERROR", false);
            }
        },
        this);
}

void LXJavascriptBridge::retire(const std::string& blockCode, uint64_t serial) {
    auto found = m_blocks.find(blockCode);
    if (found != m_blocks.end()) {
        if (found->second.serial != serial) {
            return;  // the code was drawn again for a newer request
        }
        m_blocks.erase(found);
    }
    std::erase_if(m_recentBlocks, [&](const auto& recent) { return recent.second == blockCode; });
}

void LXJavascriptBridge::handleAnswer(const std::string& blockCode, std::string_view payload, bool success) {
    auto found = m_blocks.find(blockCode);
    if (found == m_blocks.end() || !found->second.result) {
        return;  // forgotten, never issued, or a parked request's own code
    }
    Entry& entry = found->second;
    if (!entry.answered) {
        entry.answered = true;
        uint64_t serial = entry.serial;
        RunLoop::main().postAfter(
            kRetention, [this, blockCode, serial] { retire(blockCode, serial); }, this);
    }
    // A copy: the completion may make or forget requests.
    LXBridgeResultBlock result = entry.result;
    auto decoded = LXBridgeReplyParser::removePercentEncoding(payload);
    if (!decoded) {
        LXLog("the answer to request {} does not decode as UTF-8 text", blockCode);
        result("UNKNOWN_ERROR", false);
        return;
    }
    result(std::move(*decoded), success);
}

LXBridgeResultBlock LXJavascriptBridge::makeResultBlock(Payload payload, LXBridgeCompletion completion) {
    return [payload, completion = std::move(completion)](std::string text, bool success) {
        if (!completion) {
            return;
        }
        if (!success) {
            completion(std::nullopt, localizedStringForErrorCode(text));
            return;
        }
        std::optional<nlohmann::json> result;
        switch (payload) {
            case Payload::JSON:
                result = LXBridgeReplyParser::parseJSONContainer(text);
                break;
            case Payload::Directions:
                result = LXBridgeReplyParser::parseDirectionsInPlace(text);
                break;
            case Payload::Text:
                result = nlohmann::json(text);
                break;
        }
        if (!result) {
            LXLog("a page answer of {} bytes is not a JSON array or object", text.size());
            completion(std::nullopt, localizedStringForErrorCode("UNKNOWN_ERROR"));
            return;
        }
        completion(std::move(result), std::nullopt);
    };
}

// --- Requests ---

std::string LXJavascriptBridge::sendPageRequest(
    const std::vector<const char*>& forgets, const char* methodIdentifier, Payload payload,
    std::function<std::string(const std::string& blockCode)> script, LXBridgeCompletion completion) {
    for (const char* kind : forgets) {
        invalidateMostRecentRequestWithMethodIdentifier(kind);
    }
    std::string code = randomBlockCode();
    uint64_t serial = storeResult(code, makeResultBlock(payload, completion));
    registerBlockIdentifier(code, methodIdentifier);
    armDeadline(code, serial);
    std::string text = script(code);
    LXBridgeRunBlock run = [this, code, serial, text, completion](bool ok,
                                                                  const std::optional<std::string>& message) {
        if (ok) {
            // The page gets its full time to answer from now, however long the request was parked.
            armDeadline(code, serial);
            m_webView->stringByEvaluatingJavaScriptFromString(text);
            return;
        }
        if (serialOf(code) != serial) {
            return;  // forgotten meanwhile: its completion is not wanted any more
        }
        invalidateRequestWithBlockIdentifier(code);
        if (completion) {
            completion(std::nullopt, message);
        }
    };
    confirmAPILoadAndNetworkConnectivityThenRunBlock(std::move(run));
    return code;
}

std::string LXJavascriptBridge::searchWithQuery(const std::string& query, const CoordinateBounds& bounds,
                                                LXBridgeCompletion completion, LXBridgeRequester requester) {
    std::string boundsText = stringWithCoordinateBounds(bounds);
    const bool watch = requester == LXBridgeRequester::Watch;
    return sendPageRequest(
        watch ? std::vector<const char*>{} : std::vector{kAutocompleteMethodIdentifier, kSearchMethodIdentifier},
        watch ? kWatchSearchMethodIdentifier : kSearchMethodIdentifier, Payload::JSON,
        [&](const std::string& code) { return LXBridgeScripts::textSearch(query, boundsText, code); },
        std::move(completion));
}

std::string LXJavascriptBridge::radarSearchWithType(const std::string& type, const CoordinateBounds& bounds,
                                                    LXBridgeCompletion completion, LXBridgeRequester requester) {
    std::string boundsText = stringWithCoordinateBounds(bounds);
    const bool watch = requester == LXBridgeRequester::Watch;
    return sendPageRequest(
        watch ? std::vector<const char*>{} : std::vector{kRadarMethodIdentifier},
        watch ? kWatchRadarMethodIdentifier : kRadarMethodIdentifier, Payload::JSON,
        [&](const std::string& code) { return LXBridgeScripts::radarSearch(type, boundsText, code); },
        std::move(completion));
}

std::string LXJavascriptBridge::getDetailsForPlacesLocationWithKey(const std::string& key,
                                                                   LXBridgeCompletion completion,
                                                                   LXBridgeRequester requester) {
    return sendPageRequest(
        {},
        requester == LXBridgeRequester::Watch ? kWatchPlaceDetailsMethodIdentifier
                                              : kPlaceDetailsMethodIdentifier,
        Payload::JSON, [&](const std::string& code) { return LXBridgeScripts::placeDetails(key, code); },
        std::move(completion));
}

std::string LXJavascriptBridge::autocompleteWithQuery(const std::string& query, int64_t offset,
                                                      LXBridgeCompletion completion) {
    std::string boundsText = visibleMapBoundsText();
    return sendPageRequest(
        {kAutocompleteMethodIdentifier}, kAutocompleteMethodIdentifier, Payload::JSON,
        [&](const std::string& code) {
            return LXBridgeScripts::autocomplete(query, offset, code, boundsText);
        },
        std::move(completion));
}

std::string LXJavascriptBridge::autocompleteDirectionsWithQuery(const std::string& query, int64_t offset,
                                                                LXBridgeCompletion completion) {
    return sendPageRequest(
        {kDirectionsAutocompleteMethodIdentifier}, kDirectionsAutocompleteMethodIdentifier, Payload::JSON,
        [&](const std::string& code) { return LXBridgeScripts::directionsAutocomplete(query, offset, code); },
        std::move(completion));
}

std::string LXJavascriptBridge::requestDirectionsFrom(const std::string& from, const std::string& to,
                                                      const std::string& mode, bool avoidingTolls,
                                                      bool avoidingHighways,
                                                      std::optional<int64_t> arrivalTime,
                                                      std::optional<int64_t> departureTime,
                                                      LXBridgeCompletion completion,
                                                      LXBridgeRequester requester) {
    const bool watch = requester == LXBridgeRequester::Watch;
    const std::vector<const char*> forgets =
        watch ? std::vector<const char*>{}
              : std::vector{kDirectionsAutocompleteMethodIdentifier, kDirectionsMethodIdentifier};
    if (!LXBridgeScripts::isTravelMode(mode)) {
        // Still a newer directions request: the older ones are forgotten as for any other.
        for (const char* kind : forgets) {
            invalidateMostRecentRequestWithMethodIdentifier(kind);
        }
        LXLog("directions asked for with an unknown travel mode: {}", clipped(mode));
        std::string code = randomBlockCode();
        if (completion) {
            completion(std::nullopt, localizedStringForErrorCode("UNKNOWN_ERROR"));
        }
        return code;
    }
    return sendPageRequest(
        forgets, watch ? kWatchDirectionsMethodIdentifier : kDirectionsMethodIdentifier, Payload::Directions,
        [&](const std::string& code) {
            return *LXBridgeScripts::directions(from, to, mode, avoidingTolls, avoidingHighways, arrivalTime,
                                                departureTime, code);
        },
        std::move(completion));
}

std::string LXJavascriptBridge::checkStreetViewAvaliablilityAtCoordinate(CLLocationCoordinate2D coordinate,
                                                                         int32_t range,
                                                                         LXBridgeCompletion completion) {
    std::string coordinateText = stringWithCLLocationCoordinate(coordinate);
    return sendPageRequest(
        {}, kStreetViewMethodIdentifier, Payload::Text,
        [&](const std::string& code) {
            return LXBridgeScripts::streetViewAvailability(coordinateText, range, code);
        },
        std::move(completion));
}

std::string LXJavascriptBridge::geocodeCoordinate(CLLocationCoordinate2D coordinate,
                                                  LXBridgeCompletion completion) {
    std::string code = randomBlockCode();
    CLGeocoder geocoder;
    geocoder.reverseGeocodeLocation(
        CLLocation(coordinate.latitude, coordinate.longitude),
        [completion = std::move(completion)](const std::vector<CLPlacemark>& placemarks,
                                             const std::optional<NSError>& error) {
            if (!completion) {
                return;
            }
            if (!placemarks.empty()) {
                completion(nlohmann::json(placemarks.front().name), std::nullopt);
            } else if (error && !error->localizedDescription.empty()) {
                completion(std::nullopt, localizedStringForErrorCode(error->localizedDescription));
            } else {
                completion(std::nullopt, std::nullopt);
            }
        });
    return code;
}

std::string LXJavascriptBridge::visibleMapBoundsText() const {
    // Suggestions lean toward what the main map shows; without a map the region is all zeros.
    CoordinateBounds bounds({0, 0}, {0, 0});
    if (std::shared_ptr<MapView> map = LXMapOverlayManager::sharedManager().mapView()) {
        const MapVisibleRegion region = map->projection().visibleRegion();
        bounds = CoordinateBounds(region.nearLeft, region.farRight)
                     .including(region.nearRight)
                     .including(region.farLeft);
    }
    return stringWithCoordinateBounds(bounds);
}

bool LXJavascriptBridge::networkReachable() const {
    std::shared_ptr<LXAppServices> app = LXAppServices::shared();
    if (app && app->internetReachable()) {
        return app->internetReachable()->currentReachabilityStatus() != NotReachable;
    }
    return Reachability::shared().isReachable();
}

// --- Navigations of the hidden web view ---

bool LXJavascriptBridge::webViewShouldStartLoadWithRequest(UIWebView&, const NSURLRequest& request,
                                                           UIWebViewNavigationType) {
    return shouldStartLoadWithRequest(request);
}

void LXJavascriptBridge::webViewDidFailLoadWithError(UIWebView&, const NSError& error) {
    didFailLoadWithError(error);
}

bool LXJavascriptBridge::shouldStartLoadWithRequest(const NSURLRequest& request) {
    const std::string& url = request.url;
    // Our own scheme first: an answer may well mention the maker's domain in its payload.
    LXBridgeReplyParser::Reply reply = LXBridgeReplyParser::parse(url);
    switch (reply.kind) {
        case LXBridgeReplyParser::Reply::Kind::LoadComplete:
            LXLog("JS API Load Complete");
            bridgeLoaded();
            return false;
        case LXBridgeReplyParser::Reply::Kind::RunBlock:
            handleAnswer(std::string(reply.blockCode), reply.payload, reply.success);
            return false;
        case LXBridgeReplyParser::Reply::Kind::Unknown:
            LXLog("UNKNOWN COMMS: {}", clipped(reply.command));
            return false;
        case LXBridgeReplyParser::Reply::Kind::NotAReply:
            break;
    }
    if (LXBridgeHosts::isMakersAddress(url)) {
        return true;
    }
    if (WebURL::scheme(url) == "file") {
        // The hidden page has no business reading the device's files.
        LXLog("refusing a file address in the hidden web view");
        return false;
    }
    openInWebViewer(request);
    return false;
}

void LXJavascriptBridge::openInWebViewer(const NSURLRequest& request) {
    std::shared_ptr<LXAppServices> app = LXAppServices::shared();
    if (!app || !app->navigationController()) {
        LXLog("no screen to show {} on", clipped(request.url));
        return;
    }
    auto viewer = std::make_shared<LXWebViewController>(request);
    auto wrapper = std::make_shared<LXModalNavigationController>(viewer);
    configureColourSchemeWithTranslucency(wrapper->navigationBar(), true);
    app->popMainNavigationControllerToRootAndDismissModals();
    presentViewController(*app->navigationController(), wrapper, true, true, nullptr);
}

void LXJavascriptBridge::didFailLoadWithError(const NSError& error) {
    LXLog("JSAPI Connection Failed: Error - {} {}", error.localizedDescription,
          clipped(withoutQuery(error.failingURL)));
    if (error.domain == kNSURLErrorDomain && error.code == NSURLErrorCancelled) {
        return;  // a newer load took its place
    }
    // The login had ended before the page was asked for: a refusal now is final.
    failParkedRequests("the page did not load");
}

// --- The login connection ---

void LXJavascriptBridge::didFinishLoading(NSURLConnection& connection) {
    if (&connection == m_loginConnection.get()) {
        loadPageAfterLogin();
    }
}

void LXJavascriptBridge::didFailWithError(NSURLConnection& connection, const NSError&) {
    // The page is asked for all the same: its own load reports what went wrong.
    if (&connection == m_loginConnection.get()) {
        loadPageAfterLogin();
    }
}

void LXJavascriptBridge::didReceiveAuthenticationChallenge(NSURLConnection&,
                                                           const NSURLAuthenticationChallenge& challenge) {
    const NSURLProtectionSpace& space = challenge.protectionSpace;
    std::string host = LXBridgeHosts::pageHost();
    if (host.empty() || lower(space.host) != host) {
        LXLog("not answering a login request from {}", space.host);
        return;
    }
    if (challenge.previousFailureCount > 0) {
        LXLog("the page's host refused its login");
        return;
    }
    auto password = Settings::shared().require("page.password", "the hosted page's login");
    if (!password) {
        return;
    }
    NSURLCredentialStorage::sharedCredentialStorage().setCredential(
        NSURLCredential{kLoginUser, *password, NSURLCredentialPersistence::Permanent}, space);
}

bool LXJavascriptBridge::connectionShouldUseCredentialStorage(NSURLConnection&) {
    return true;
}
