#pragma once
// The watch link: the phone's side of the companion watch app. It owns the
// watch session, takes each request (a dictionary keyed "LXWCCRequestType")
// with its reply handler, answers it through the web bridge, and keeps
// directions answers under a unique identifier until the watch fetches them
// as numbered parts of message data.
//
// Promises the watch can rely on:
// - every request is answered exactly once, whatever the bridge or the page
//   do (a late second answer from the page is dropped);
// - replies are property-list dictionaries: JSON nulls in a result are left
//   out, never sent;
// - the watch's requests use bridge request kinds of their own, so they
//   never cancel the phone's pending requests, nor the phone's theirs;
// - a request whose values have the wrong type gets the unknown-error reply;
// - the data parts of a kept answer never split a character: each holds at
//   most kDataPartLength UTF-16 code units, cut at code-point boundaries;
// - a kept answer goes kRetrievalPurgeDelay seconds after its first
//   retrieval, or kUnfetchedLifetime seconds after it was made when the
//   watch never fetches it.
//
// Requests may arrive on any thread; all handling runs on the main queue.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/mapview/CoordinateBounds.h"
#include "platform/watch/WCSession.h"

class LXPhoneWatchCommunicationManager
    : public WCSessionDelegate,
      public std::enable_shared_from_this<LXPhoneWatchCommunicationManager> {
public:
    using ReplyHandler = std::function<void(const nlohmann::json&)>;

    // --- The messages both sides exchange ---
    static constexpr const char* kRequestTypeKey = "LXWCCRequestType";
    static constexpr const char* kRequestTypePing = "LXWCCRequestTypePing";
    static constexpr const char* kRequestTypeNearbySearch = "LXWCCRequestTypeNearbySearch";
    static constexpr const char* kRequestTypeVoiceSearch = "LXWCCRequestTypeVoiceSearch";
    static constexpr const char* kRequestTypePlaceDetails = "LXWCCRequestTypePlaceDetails";
    static constexpr const char* kRequestTypeDirectionsRequest = "LXWCCRequestTypeDirectionsRequest";
    static constexpr const char* kRequestTypeDataRetrieval = "LXWCCRequestTypeDataRetrieval";
    static constexpr const char* kSearchQueryKey = "LXWCCSearchQuery";
    static constexpr const char* kDirectionsDestinationKey = "LXWCCDirectionsDestination";
    static constexpr const char* kDirectionsModeKey = "LXWCCDirectionsMode";
    static constexpr const char* kRequestUIDKey = "LXWCCRequestUID";
    static constexpr const char* kSuccessKey = "LXWCCSuccess";
    static constexpr const char* kSearchResultsKey = "LXWCCSearchResults";
    static constexpr const char* kLocalisedErrorStringKey = "LocalisedErrorString";
    static constexpr const char* kLocationAccessNotDeterminedKey = "LXWCCLocationAccessNotDetermined";
    static constexpr const char* kPartNumberKey = "LXWCCRequestedDataPartNumber";
    static constexpr const char* kTotalPartsKey = "LXWCCRequestedDataTotalParts";
    static constexpr const char* kContentKey = "LXWCCRequestedDataContent";

    static constexpr size_t kNearbySearchLimit = 8;
    static constexpr double kNearbySearchRadius = 2000;
    static constexpr double kVoiceSearchRadius = 1000;
    static constexpr size_t kDataPartLength = 3000;
    static constexpr double kRetrievalPurgeDelay = 5.0;
    static constexpr double kUnfetchedLifetime = 300;

    // The shared link, made on first use; null on devices without watch sessions.
    static LXPhoneWatchCommunicationManager* sharedManager();
    static bool deviceSupportsWatchCommunication();
    // The process ends (tests, relaunch): forgets the link and what it kept.
    static void resetSharedManager();
    static bool exists();

    LXPhoneWatchCommunicationManager() = default;
    ~LXPhoneWatchCommunicationManager() override;

    // Answers one request through `replyHandler`, later, on the main queue.
    void handleMessage(const nlohmann::json& message, ReplyHandler replyHandler);

    // --- The session's calls ---
    void sessionDidReceiveMessage(WCSession& session, const nlohmann::json& message,
                                  std::function<void(const nlohmann::json&)> replyHandler) override;
    void sessionWatchStateDidChange(WCSession& session) override;
    void sessionReachabilityDidChange(WCSession& session) override;

    // The square around `centre` reaching `radius` metres east, west, north and south.
    static CoordinateBounds coordinateBoundsWithCentre(CLLocationCoordinate2D centre, double radius);
    // `text` (UTF-8) cut from the start into pieces of at most kDataPartLength
    // UTF-16 code units, each ending on a code-point boundary (a surrogate
    // pair that would straddle the limit starts the next piece). Invalid
    // UTF-8 is replaced first.
    static std::vector<std::string> dataPartsOfText(const std::string& text);
    // `value` without its nulls, in objects and arrays alike.
    static nlohmann::json withoutNulls(const nlohmann::json& value);

    // --- For tests and the host ---
    // The identifiers of the kept directions answers, in order.
    std::vector<std::string> retrievableIdentifiers() const;
    const std::shared_ptr<WCSession>& session() const { return m_session; }

private:
    struct Kept {
        nlohmann::json routes;
        std::optional<RunLoop::ItemId> purge;
        RunLoop::ItemId expiry = 0;
    };

    void activate();
    void logConnectionStatus();
    void handleOnMainQueue(const nlohmann::json& message, const ReplyHandler& reply);
    bool currentLocationIsKnown() const;
    std::optional<std::string> stringRepresentationOfCurrentLocation() const;
    std::optional<CLLocationCoordinate2D> currentCoordinate() const;
    bool errorIfLocationIsUnknown(const ReplyHandler& reply);

    void nearbySearch(const nlohmann::json& message, const ReplyHandler& reply);
    void voiceSearch(const nlohmann::json& message, const ReplyHandler& reply);
    void placeDetails(const nlohmann::json& message, const ReplyHandler& reply);
    void directionsRequest(const nlohmann::json& message, const ReplyHandler& reply);
    void dataRetrieval(const nlohmann::json& message, const ReplyHandler& reply);
    void keep(const std::string& identifier, nlohmann::json routes);
    void forget(const std::string& identifier);

    std::shared_ptr<WCSession> m_session;
    std::map<std::string, Kept> m_retrievableObjects;
};
