/*
 * Answers requests from a paired watch: the session's message callback passes each one to
 * handleMessage, which wraps the reply so it is sent at most once and without nulls, moves to the
 * main queue and dispatches on the request type. Searches and place details go through the shared
 * JavaScript bridge and are answered directly. Directions are different: their result is kept in
 * m_retrievableObjects under a new identifier with an expiry timer, and only the identifier goes
 * back. A later data-retrieval request then sends the kept routes in parts as message data and
 * schedules their purge. The shared instance lives in a static slot that sharedManager creates and
 * activates on first use, and only where the device supports watch sessions.
 */
#include "core/companion/LXPhoneWatchCommunicationManager.h"

#include <algorithm>
#include <utility>

#include "core/location/LXLocationManager.h"
#include "core/web/LXJavascriptBridge.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/UTF8.h"
#include "platform/json/JSONText.h"
#include "platform/location/CLLocationManager.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapGeometry.h"

namespace {

using Manager = LXPhoneWatchCommunicationManager;
using ReplyHandler = Manager::ReplyHandler;
using json = nlohmann::json;

// One manager per process: sharedManager fills this slot, resetSharedManager empties it and exists
// reports whether it is filled.
std::shared_ptr<Manager>& slot() {
    static std::shared_ptr<Manager> manager;
    return manager;
}

// Every failure sent to the watch has this shape: success false plus a localised message.
json errorReply(const std::string& message) {
    return {{Manager::kSuccessKey, false}, {Manager::kLocalisedErrorStringKey, message}};
}

json unknownErrorReply() {
    return errorReply(NSLocalizedString("ERROR_NOTICE_TEXT_UNKNOWN_ERROR"));
}

// The watch hears once per request, and never a null: the first reply goes
// out without its nulls, any later one is dropped with a log line.
ReplyHandler answeringOnce(ReplyHandler handler) {
    // The flag is held through a shared_ptr, so every copy of the returned handler sees it, and a
    // second call from any copy is dropped.
    auto answered = std::make_shared<bool>(false);
    return [handler = std::move(handler), answered](const json& reply) {
        if (*answered) {
            LXLog("a second answer to one watch request is dropped");
            return;
        }
        *answered = true;
        // With no handler, the first answer still sets the flag but goes nowhere.
        if (handler) {
            handler(Manager::withoutNulls(reply));
        }
    };
}

// The text under `key`, or none when it is missing or not a text.
std::optional<std::string> textValue(const json& message, const char* key) {
    // A message that is not an object (an array, null or a bare text) gives none, and the callers
    // answer with the unknown error.
    if (!message.is_object()) {
        return std::nullopt;
    }
    auto it = message.find(key);
    if (it == message.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

}  // namespace

// --- The shared link ---

bool Manager::deviceSupportsWatchCommunication() {
    return WCSession::isSupported();
}

Manager* Manager::sharedManager() {
    // Where sessions are unsupported no manager is made and no session is touched.
    if (!deviceSupportsWatchCommunication()) {
        return nullptr;
    }
    if (!slot()) {
        slot() = std::make_shared<Manager>();
        // Activation runs after make_shared because weak_from_this, used in activate, is empty
        // until a shared_ptr owns the object.
        slot()->activate();
    }
    return slot().get();
}

void Manager::resetSharedManager() {
    // Only the slot's reference is dropped; the destructor runs once no queued task or other
    // holder still owns the manager.
    slot().reset();
}

bool Manager::exists() {
    return slot() != nullptr;
}

Manager::~LXPhoneWatchCommunicationManager() {
    // The expiry and purge timers capture a raw this and are posted with this as their target, so
    // cancelling the target keeps them from running after destruction.
    RunLoop::main().cancelTarget(this);
}

void Manager::activate() {
    m_retrievableObjects.clear();
    m_session = WCSession::sharedDefaultSession();
    // The delegate is weak, so the session does not keep the manager alive.
    m_session->setDelegate(weak_from_this());
    m_session->activateSession();
    logConnectionStatus();
}

void Manager::logConnectionStatus() {
    // Each flag is logged as 0 or 1.
    LXLog("Connection Status: |Paired: {}|Watch App Installed: {}|Reachable: {}|", int(m_session->isPaired()),
          int(m_session->isWatchAppInstalled()), int(m_session->isReachable()));
}

void Manager::sessionDidReceiveMessage(WCSession&, const json& message,
                                       std::function<void(const json&)> replyHandler) {
    handleMessage(message, std::move(replyHandler));
}

void Manager::sessionWatchStateDidChange(WCSession&) {
    logConnectionStatus();
}

void Manager::sessionReachabilityDidChange(WCSession&) {
    logConnectionStatus();
}

// --- Requests ---

void Manager::handleMessage(const json& message, ReplyHandler replyHandler) {
    // The reply is wrapped before the hop, so the path with no manager left also answers only
    // once.
    ReplyHandler reply = answeringOnce(std::move(replyHandler));
    // The message is copied into the task; if the manager was reset while the task waited, the
    // watch gets the unknown error.
    DispatchQueue::main().async([weak = weak_from_this(), message, reply] {
        auto self = weak.lock();
        if (!self) {
            reply(unknownErrorReply());
            return;
        }
        self->handleOnMainQueue(message, reply);
    });
}

void Manager::handleOnMainQueue(const json& message, const ReplyHandler& reply) {
    // A missing or non-text type is an empty optional, which compares unequal to every constant
    // and falls through to the unknown error.
    const std::optional<std::string> type = textValue(message, kRequestTypeKey);
    if (type == kRequestTypePing) {
        LXLog("Ping from watch recieved");
        reply({{kSuccessKey, true}});
    } else if (type == kRequestTypeNearbySearch) {
        LXLog("Nearby search from watch recieved");
        nearbySearch(message, reply);
    } else if (type == kRequestTypeVoiceSearch) {
        LXLog("Voice search from watch recieved");
        voiceSearch(message, reply);
    } else if (type == kRequestTypePlaceDetails) {
        LXLog("Place details request from watch recieved");
        placeDetails(message, reply);
    } else if (type == kRequestTypeDirectionsRequest) {
        LXLog("Directions request from watch recieved");
        directionsRequest(message, reply);
    } else if (type == kRequestTypeDataRetrieval) {
        LXLog("Data retrieval from watch recieved");
        dataRetrieval(message, reply);
    } else {
        reply(unknownErrorReply());
    }
}

namespace {

// The answer to a search: the places (the first `limit`, when given), or the bridge's error.
LXBridgeCompletion searchAnswer(ReplyHandler reply, std::optional<size_t> limit) {
    // An error takes precedence; a missing or non-array result still succeeds, with an empty list.
    // With limit 5, twelve places give the first five and three give all three.
    return [reply = std::move(reply), limit](std::optional<json> result, std::optional<std::string> error) {
        if (error) {
            reply(errorReply(*error));
            return;
        }
        json places = json::array();
        if (result && result->is_array()) {
            // Taking the smaller count keeps the end iterator inside the array.
            size_t count = limit ? std::min(*limit, result->size()) : result->size();
            places = json(result->begin(), result->begin() + static_cast<std::ptrdiff_t>(count));
        }
        reply({{Manager::kSuccessKey, true}, {Manager::kSearchResultsKey, std::move(places)}});
    };
}

}  // namespace

void Manager::nearbySearch(const json& message, const ReplyHandler& reply) {
    std::optional<std::string> type = textValue(message, kSearchQueryKey);
    if (!type) {
        reply(unknownErrorReply());
        return;
    }
    // On false the watch has already been answered, so the request just ends here.
    if (!errorIfLocationIsUnknown(reply)) {
        return;
    }
    // The coordinate is set here, because errorIfLocationIsUnknown returns true only after
    // currentLocationIsKnown.
    LXJavascriptBridge::sharedBridge().radarSearchWithType(
        *type, coordinateBoundsWithCentre(*currentCoordinate(), kNearbySearchRadius),
        searchAnswer(reply, kNearbySearchLimit), LXBridgeRequester::Watch);
}

void Manager::voiceSearch(const json& message, const ReplyHandler& reply) {
    std::optional<std::string> query = textValue(message, kSearchQueryKey);
    if (!query) {
        reply(unknownErrorReply());
        return;
    }
    // Without a position the search would look around 0,0: the watch hears why instead.
    if (!errorIfLocationIsUnknown(reply)) {
        return;
    }
    LXJavascriptBridge::sharedBridge().searchWithQuery(
        *query, coordinateBoundsWithCentre(*currentCoordinate(), kVoiceSearchRadius),
        searchAnswer(reply, std::nullopt), LXBridgeRequester::Watch);
}

void Manager::placeDetails(const json& message, const ReplyHandler& reply) {
    std::optional<std::string> key = textValue(message, kSearchQueryKey);
    if (!key) {
        reply(unknownErrorReply());
        return;
    }
    // Place details need only the key, so no location check is made.
    LXJavascriptBridge::sharedBridge().getDetailsForPlacesLocationWithKey(
        *key,
        [reply](std::optional<json> result, std::optional<std::string> error) {
            if (error) {
                reply(errorReply(*error));
                return;
            }
            // A missing or non-object result is sent as an empty object with success true.
            json details = result && result->is_object() ? *result : json::object();
            reply({{kSuccessKey, true}, {kSearchResultsKey, std::move(details)}});
        },
        LXBridgeRequester::Watch);
}

void Manager::directionsRequest(const json& message, const ReplyHandler& reply) {
    std::optional<std::string> destination = textValue(message, kDirectionsDestinationKey);
    std::optional<std::string> mode = textValue(message, kDirectionsModeKey);
    // Both destination and mode are required; either missing gives the unknown error.
    if (!destination || !mode) {
        reply(unknownErrorReply());
        return;
    }
    if (!errorIfLocationIsUnknown(reply)) {
        return;
    }
    // The current location was just checked, so its text representation has a value.
    LXJavascriptBridge::sharedBridge().requestDirectionsFrom(
        *stringRepresentationOfCurrentLocation(), *destination, *mode, false, false, std::nullopt,
        std::nullopt,
        [weak = weak_from_this(), reply](std::optional<json> result, std::optional<std::string> error) {
            if (error) {
                reply(errorReply(*error));
                return;
            }
            auto self = weak.lock();
            // Nothing to keep is no answer: the watch would fetch nothing under the identifier.
            if (!self || !result || !result->is_array() || result->empty()) {
                reply(unknownErrorReply());
                return;
            }
            // Each stored result gets a fresh unique identifier, so two directions requests never
            // share an entry.
            std::string identifier = NSProcessInfo::processInfo().globallyUniqueString();
            self->keep(identifier, std::move(*result));
            reply({{kSuccessKey, true}, {kRequestUIDKey, identifier}});
        },
        LXBridgeRequester::Watch);
}

void Manager::dataRetrieval(const json& message, const ReplyHandler& reply) {
    std::optional<std::string> identifier = textValue(message, kRequestUIDKey);
    if (!identifier) {
        reply(unknownErrorReply());
        return;
    }
    auto kept = m_retrievableObjects.find(*identifier);
    if (kept == m_retrievableObjects.end()) {
        LXLog("nothing is kept under {} (never, or no longer)", *identifier);
        // A miss is answered with the same empty object as a success; the difference shows only in
        // whether any data parts arrive.
        reply(json::object());
        return;
    }
    // The kept routes are turned into JSON text and split; each part carries the identifier, its
    // number from 0, the total and its text. Three parts are sent as 0/3, 1/3 and 2/3.
    const std::vector<std::string> parts = dataPartsOfText(jsonText(kept->second.routes));
    const size_t count = parts.size();
    // Parts are sent one after another without waiting for delivery; the callbacks only log.
    for (size_t number = 0; number < count; ++number) {
        LXLog("Sending data to watch ({} -- {}/{})", *identifier, number, count);
        json part = {{kRequestUIDKey, *identifier},
                     {kPartNumberKey, number},
                     {kTotalPartsKey, count},
                     {kContentKey, parts[number]}};
        std::string id = *identifier;
        m_session->sendMessageData(
            jsonText(part),
            [id, number, count](const std::string&) {
                LXLog("Message data recieved by watch ({} -- {}/{})", id, number, count);
            },
            [id, number, count](const WCError& error) {
                LXLog("Error sending message data to watch ({} -- {}/{}): {}", id, number, count,
                      error.localizedDescription);
            });
    }
    // The watch may ask again for a part that went missing, until the first retrieval's time is up.
    if (!kept->second.purge) {
        std::string id = *identifier;
        kept->second.purge = RunLoop::main().postAfter(
            kRetrievalPurgeDelay, [this, id] { forget(id); }, this);
    }
    reply(json::object());
}

void Manager::keep(const std::string& identifier, json routes) {
    // Forgetting first cancels an earlier entry's timers, and it is needed because emplace would
    // leave an existing entry under the same key in place.
    forget(identifier);
    Kept kept;
    kept.routes = std::move(routes);
    // A result that is never fetched is dropped after kUnfetchedLifetime.
    kept.expiry = RunLoop::main().postAfter(
        kUnfetchedLifetime, [this, identifier] { forget(identifier); }, this);
    m_retrievableObjects.emplace(identifier, std::move(kept));
}

void Manager::forget(const std::string& identifier) {
    auto it = m_retrievableObjects.find(identifier);
    if (it == m_retrievableObjects.end()) {
        return;
    }
    // Both timers are cancelled so that a stale one cannot later erase a new entry kept under the
    // same identifier.
    RunLoop::main().cancel(it->second.expiry);
    if (it->second.purge) {
        RunLoop::main().cancel(*it->second.purge);
    }
    m_retrievableObjects.erase(it);
}

std::vector<std::string> Manager::retrievableIdentifiers() const {
    std::vector<std::string> out;
    for (const auto& [identifier, kept] : m_retrievableObjects) {
        out.push_back(identifier);
    }
    return out;
}

// --- Location ---

std::optional<CLLocationCoordinate2D> Manager::currentCoordinate() const {
    // This is the platform location manager's last known location; before any fix there is none.
    std::optional<CLLocation> location = LXLocationManager::sharedManager().appleLocationManager().location();
    if (!location) {
        return std::nullopt;
    }
    return location->coordinate();
}

bool Manager::currentLocationIsKnown() const {
    return currentCoordinate().has_value();
}

std::optional<std::string> Manager::stringRepresentationOfCurrentLocation() const {
    std::optional<CLLocationCoordinate2D> coordinate = currentCoordinate();
    if (!coordinate) {
        return std::nullopt;
    }
    return stringWithCLLocationCoordinate(*coordinate);
}

bool Manager::errorIfLocationIsUnknown(const ReplyHandler& reply) {
    // Authorization is checked before the position, so the watch hears the specific reason it
    // cannot search.
    switch (CLLocationManager::authorizationStatus()) {
        case CLAuthorizationStatus::NotDetermined: {
            json answer =
                errorReply(NSLocalizedString("ERROR_NOTICE_TEXT_LOCATION_ACCESS_NOT_DETERMINED_FROM_WATCH"));
            // The extra flag marks this case apart from the other location errors.
            answer[kLocationAccessNotDeterminedKey] = true;
            reply(answer);
            return false;
        }
        case CLAuthorizationStatus::Restricted:
            reply(errorReply(NSLocalizedString("ERROR_NOTICE_TEXT_LOCATION_RESTRICTED_FROM_WATCH")));
            return false;
        case CLAuthorizationStatus::Denied:
            reply(errorReply(NSLocalizedString("ERROR_NOTICE_TEXT_LOCATION_DENIED_FROM_WATCH")));
            return false;
        case CLAuthorizationStatus::AuthorizedAlways:
        case CLAuthorizationStatus::AuthorizedWhenInUse:
            break;
    }
    // Access can be granted while no fix has arrived yet; that case has its own message.
    if (!currentLocationIsKnown()) {
        reply(errorReply(NSLocalizedString("ERROR_NOTICE_TEXT_LOCATION_UNKNOWN")));
        return false;
    }
    return true;
}

// --- Helpers ---

CoordinateBounds Manager::coordinateBoundsWithCentre(CLLocationCoordinate2D centre, double radius) {
    // Moving east then north by the radius gives the north-east corner, and west then south gives
    // the south-west one. A 1,000 m radius gives a box 2,000 m on each side around the centre.
    CLLocationCoordinate2D northEast = MapGeometryOffset(MapGeometryOffset(centre, radius, 90), radius, 0);
    CLLocationCoordinate2D southWest = MapGeometryOffset(MapGeometryOffset(centre, radius, 270), radius, 180);
    return CoordinateBounds(southWest, northEast);
}

std::vector<std::string> Manager::dataPartsOfText(const std::string& original) {
    // Invalid UTF-8 is repaired first, so the loop below steps over whole characters.
    const std::string text = repairedUTF8(original);
    std::vector<std::string> parts;
    std::string piece;
    size_t units = 0;
    for (size_t at = 0; at < text.size();) {
        char32_t codePoint = 0;
        // A length of at least 1 keeps the loop moving even if a decode reports zero bytes.
        const size_t length = std::max<size_t>(1, decodeUTF8(text, at, codePoint));
        // Characters past U+FFFF take two UTF-16 units, a surrogate pair that must stay in one piece.
        const size_t width = codePoint > 0xFFFF ? 2 : 1;
        // A piece is closed before any character that would take it past kDataPartLength UTF-16
        // units, so no character is ever split. With a limit of 4, "ab😀c" becomes "ab😀" (4 units)
        // and "c".
        if (units + width > kDataPartLength) {
            parts.push_back(std::move(piece));
            piece.clear();
            units = 0;
        }
        piece.append(text, at, length);
        units += width;
        at += length;
    }
    // Empty text gives no parts, so a retrieval of it sends nothing.
    if (!piece.empty()) {
        parts.push_back(std::move(piece));
    }
    return parts;
}

// Nulls are removed at every depth, and array items after a removed null move up: [1,null,2]
// becomes [1,2]. A null at the top is returned unchanged.
json Manager::withoutNulls(const json& value) {
    if (value.is_object()) {
        json out = json::object();
        for (const auto& [key, item] : value.items()) {
            if (!item.is_null()) {
                out[key] = withoutNulls(item);
            }
        }
        return out;
    }
    if (value.is_array()) {
        json out = json::array();
        for (const auto& item : value) {
            if (!item.is_null()) {
                out.push_back(withoutNulls(item));
            }
        }
        return out;
    }
    return value;
}
