#pragma once
// The web bridge: keeps the hosted page (an HTML and JavaScript page on the
// maker's static-content host that talks to the map vendor's services) in a
// hidden web view, loads it when needed, and runs requests against it by
// evaluating JavaScript. The page answers by navigating to "wayfel+://"
// addresses (LXBridgeReplyParser), each answer naming the block code of its
// request; the bridge pairs it with the waiting completion.
//
// A request passes the gate: without network its completion gets the
// no-network message at once; with the page ready its script is evaluated at
// once; otherwise it is parked and evaluated right after the page's
// handshake. A newer request of a kind forgets the completion of the older
// one (the page is not told; its late answer is dropped). A completion runs
// again for further answers within kRetention seconds of the first, and a
// request the page never answers fails after kAnswerTimeout seconds.
//
// Settings: "hosts.page" (the page's host, https unless a scheme is given),
// "hosts.pageDomain" (addresses of that domain stay in the hidden view) and
// "page.password" (the page's login, answered only to the page's host).
//
// Main thread only: every call, every completion, every delegate call.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/web/LXBridgeBlockCodes.h"
#include "core/web/LXBridgeWebView.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/mapview/CoordinateBounds.h"
#include "platform/net/NSURLConnection.h"
#include "platform/web/UIWebView.h"

// Exactly one of the two is set: the result (parsed JSON; a JSON string for
// street-level availability and reverse geocoding) or the message of an error.
// Reverse geocoding with neither a place nor an error description gives neither.
using LXBridgeCompletion =
    std::function<void(std::optional<nlohmann::json> result, std::optional<std::string> error)>;
// Turns the page's decoded payload into the caller's completion; the payload
// is handed over (a directions answer is repaired where it stands).
using LXBridgeResultBlock = std::function<void(std::string payload, bool success)>;
// ok: evaluate the request now; otherwise fail it with `message`.
using LXBridgeRunBlock = std::function<void(bool ok, const std::optional<std::string>& message)>;

// The kinds of request; a newer request forgets the older one of the kinds it supersedes.
inline constexpr const char* kSearchMethodIdentifier = "SEARCH_M_ID";
inline constexpr const char* kRadarMethodIdentifier = "RADAR_M_ID";
inline constexpr const char* kAutocompleteMethodIdentifier = "AUTOCOMPLETE_M_ID";
inline constexpr const char* kDirectionsAutocompleteMethodIdentifier = "DIRECTIONS_AUTOCOMPLETE_M_ID";
inline constexpr const char* kDirectionsMethodIdentifier = "DIRECTIONS_M_ID";
inline constexpr const char* kPlaceDetailsMethodIdentifier = "PLACE_DETAILS_M_ID";
inline constexpr const char* kStreetViewMethodIdentifier = "STREET_VIEW_M_ID";
// The watch's requests have kinds of their own that supersede nothing and that
// nothing supersedes: the watch and the phone's screens never cancel each
// other's pending requests, and every watch request gets its answer.
inline constexpr const char* kWatchSearchMethodIdentifier = "WATCH_SEARCH_M_ID";
inline constexpr const char* kWatchRadarMethodIdentifier = "WATCH_RADAR_M_ID";
inline constexpr const char* kWatchPlaceDetailsMethodIdentifier = "WATCH_PLACE_DETAILS_M_ID";
inline constexpr const char* kWatchDirectionsMethodIdentifier = "WATCH_DIRECTIONS_M_ID";

// Who a request is for: the phone's own screens, or the watch link.
enum class LXBridgeRequester { Phone, Watch };

class LXJavascriptBridge : public UIWebViewDelegate,
                           public NSURLConnectionDelegate,
                           public std::enable_shared_from_this<LXJavascriptBridge> {
public:
    static constexpr double kLoadThrottle = 0.15;
    static constexpr double kRetention = 5.0;
    static constexpr double kAnswerTimeout = 60.0;

    // What a test puts in place of the platform before the bridge is made.
    struct TestSeams {
        // The web view; its delegate is to be the bridge (given weakly).
        std::function<std::shared_ptr<LXBridgeWebView>(std::weak_ptr<UIWebViewDelegate>)> makeWebView;
        // The login connection; may answer null (no connection).
        std::function<std::shared_ptr<NSURLConnection>(const NSURLRequest&,
                                                       std::weak_ptr<NSURLConnectionDelegate>)>
            openConnection;
        std::optional<uint32_t> blockCodeSeed;
    };

    // The one bridge, made (and its page load started) on first use.
    static LXJavascriptBridge& sharedBridge();
    // Tests: forget the bridge; the next sharedBridge() makes a new one.
    static void resetSharedBridge();
    // Whether the bridge has been made (without making it).
    static bool exists();
    // Tests: seams for the bridges made from now on (until reset with {}).
    static void setTestSeams(TestSeams seams);

    LXJavascriptBridge();
    ~LXJavascriptBridge() override;
    LXJavascriptBridge(const LXJavascriptBridge&) = delete;
    LXJavascriptBridge& operator=(const LXJavascriptBridge&) = delete;

    // --- The page ---
    // Loads the page when it is neither loaded nor loading.
    void forceLoad();
    // Asks the page whether it is ready.
    bool apiIsLoaded();
    // The web view is loading the page (the maker's domain, the page's file
    // name), or a load of the page waits for its login to end.
    bool apiIsLoading() const;
    // (Re)loads the page, at most once per kLoadThrottle seconds: its login
    // first, then the page itself once the login has ended (or at once without one).
    void loadHTMLBridge();
    void updateUnitUsage();
    // Tells the page the device's country the first time after each load; a
    // country that changed since reloads the page.
    void updateCurrentRegion();
    bool shouldUseImperialUnits() const;
    void setShouldUseImperialUnits(bool imperial);
    // The message of a page error code; any other code is logged and returned as it stands.
    static std::string localizedStringForErrorCode(const std::string& code);

    // --- Requests; each answers its block code ---
    // `requester` chooses the request's kind (see LXBridgeRequester).
    std::string searchWithQuery(const std::string& query, const CoordinateBounds& bounds,
                                LXBridgeCompletion completion,
                                LXBridgeRequester requester = LXBridgeRequester::Phone);
    std::string radarSearchWithType(const std::string& type, const CoordinateBounds& bounds,
                                    LXBridgeCompletion completion,
                                    LXBridgeRequester requester = LXBridgeRequester::Phone);
    std::string getDetailsForPlacesLocationWithKey(const std::string& key, LXBridgeCompletion completion,
                                                   LXBridgeRequester requester = LXBridgeRequester::Phone);
    // `offset`: the caret position in the query.
    std::string autocompleteWithQuery(const std::string& query, int64_t offset,
                                      LXBridgeCompletion completion);
    std::string autocompleteDirectionsWithQuery(const std::string& query, int64_t offset,
                                                LXBridgeCompletion completion);
    // `mode`: "DRIVING", "BICYCLING", "WALKING" or "TRANSIT" (anything else fails at once, nothing is
    // sent); times in milliseconds since 1970, absent for none.
    std::string requestDirectionsFrom(const std::string& from, const std::string& to, const std::string& mode,
                                      bool avoidingTolls, bool avoidingHighways,
                                      std::optional<int64_t> arrivalTime,
                                      std::optional<int64_t> departureTime, LXBridgeCompletion completion,
                                      LXBridgeRequester requester = LXBridgeRequester::Phone);
    // A range of 0 or less asks at the point itself.
    std::string checkStreetViewAvaliablilityAtCoordinate(CLLocationCoordinate2D coordinate, int32_t range,
                                                         LXBridgeCompletion completion);
    // The platform geocoder, not the page: works without the page and its network.
    std::string geocodeCoordinate(CLLocationCoordinate2D coordinate, LXBridgeCompletion completion);

    // Forgets the completion of the latest request of a kind ("AUTOCOMPLETE_M_ID"…): its late answer is
    // dropped.
    void invalidateMostRecentRequestWithMethodIdentifier(const std::string& methodIdentifier);

    // --- The web view's navigations and failures ---
    bool webViewShouldStartLoadWithRequest(UIWebView& webView, const NSURLRequest& request,
                                           UIWebViewNavigationType navigationType) override;
    void webViewDidFailLoadWithError(UIWebView& webView, const NSError& error) override;

    // --- The login connection ---
    void didFinishLoading(NSURLConnection& connection) override;
    void didFailWithError(NSURLConnection& connection, const NSError& error) override;
    void didReceiveAuthenticationChallenge(NSURLConnection& connection,
                                           const NSURLAuthenticationChallenge& challenge) override;
    bool connectionShouldUseCredentialStorage(NSURLConnection& connection) override;

    // --- For tests and the host ---
    // What the web view's navigations and failures come to (a scripted page
    // hands them over itself): the reply parser and the navigation policy,
    // true letting the web view load the address.
    bool shouldStartLoadWithRequest(const NSURLRequest& request);
    void didFailLoadWithError(const NSError& error);
    const std::shared_ptr<LXBridgeWebView>& webView() const { return m_webView; }
    const std::optional<std::string>& region() const { return m_region; }
    std::optional<double> lastLoadDate() const { return m_lastLoadDate; }
    // The page's address for the device's country now; nullopt without "hosts.page".
    std::optional<std::string> pageAddress() const;
    size_t waitingCount() const { return m_blocks.size(); }
    bool isWaiting(const std::string& blockCode) const { return m_blocks.count(blockCode) > 0; }
    std::optional<std::string> mostRecentBlockCode(const std::string& methodIdentifier) const;
    const std::vector<std::string>& blockCodesToRunOnLoad() const { return m_blockCodesToRunOnLoad; }
    int forceLoadCount() const { return m_forceLoads; }

private:
    enum class Payload { JSON, Directions, Text };

    // One waiting callback of blockDictionary: a request's result block, or a
    // request parked until the handshake.
    struct Entry {
        LXBridgeResultBlock result;
        LXBridgeRunBlock run;
        uint64_t serial = 0;
        bool answered = false;
        double deadline = 0;  // when an unanswered request fails
    };

    // --- The request tables ---
    void confirmAPILoadAndNetworkConnectivityThenRunBlock(LXBridgeRunBlock runBlock);
    std::string randomBlockCode();
    void registerBlockIdentifier(const std::string& blockCode, const std::string& methodIdentifier);
    void invalidateRequestWithBlockIdentifier(const std::string& blockCode);

    void init();
    void startPageLoad();
    void loadPageAfterLogin();
    void bridgeLoaded();
    void pushRegion(const std::string& countryCode);
    void handleAnswer(const std::string& blockCode, std::string_view payload, bool success);
    void retire(const std::string& blockCode, uint64_t serial);
    void armDeadline(const std::string& blockCode, uint64_t serial);
    void failParkedRequests(const std::string& why);
    void openInWebViewer(const NSURLRequest& request);
    bool networkReachable() const;
    std::string visibleMapBoundsText() const;
    static std::string currentCountryCode();

    uint64_t storeResult(const std::string& blockCode, LXBridgeResultBlock result);
    std::optional<uint64_t> serialOf(const std::string& blockCode) const;
    static LXBridgeResultBlock makeResultBlock(Payload payload, LXBridgeCompletion completion);
    // The common steps of every page request.
    std::string sendPageRequest(const std::vector<const char*>& forgets, const char* methodIdentifier,
                                Payload payload,
                                std::function<std::string(const std::string& blockCode)> script,
                                LXBridgeCompletion completion);

    std::shared_ptr<LXBridgeWebView> m_webView;
    std::map<std::string, Entry> m_blocks;              // blockDictionary
    std::map<std::string, std::string> m_recentBlocks;  // recentBlockDictionary
    std::vector<std::string> m_blockCodesToRunOnLoad;
    std::optional<std::string> m_region;
    std::optional<double> m_lastLoadDate;
    LXBridgeBlockCodes m_codes;
    uint64_t m_nextSerial = 1;
    int m_forceLoads = 0;

    // The login connection of the current load, and the page's request waiting for it to end.
    std::shared_ptr<NSURLConnection> m_loginConnection;
    std::optional<NSURLRequest> m_pageWaitingForLogin;
    std::function<std::shared_ptr<NSURLConnection>(const NSURLRequest&,
                                                   std::weak_ptr<NSURLConnectionDelegate>)>
        m_openConnection;
};
