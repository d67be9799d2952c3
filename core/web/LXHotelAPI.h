#pragma once
// The hotel-affiliate client: asks the maker's hotel service whether a place
// is a bookable hotel and which booking providers offer it, through signed
// GET requests, at most 60 in any 300 s window; keeps every place's offers for
// the rest of the process.
//
// The service's base address ("hosts.hotels": a bare host name means https)
// and its 48-character signing secret ("hotels.signingSecret") are settings;
// without them every request fails at once (one log line each).
//
// Per place: no entry; an empty entry while its request runs (a second
// request for it completes at once with success and no offer); its offers
// once the reply has been read. A request that fails (network, a reply that
// is not JSON or says it failed) leaves no entry, so the place is asked again
// next time, within the rate limit; so does a request the limiter refuses.
//
// Threads: requests arrive on the main thread. The fetch (bounded by a
// timeout) and the reading of the reply run on the background global queue;
// completions run on the main thread: at once, before the call returns, for a
// refused name, a cached answer or a refused rate, otherwise later from the
// main queue. The cache may be read from any thread (it is locked).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/web/LXHotelAffiliateMetadata.h"
#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/ratelimit/RequestRateLimiter.h"

// The completion of a request: success with the offers (none: the place has
// no offer), or failure with no list.
using LXHotelMatchCompletion =
    std::function<void(bool success, const std::optional<std::vector<LXHotelAffiliateMetadata>>& offers)>;

class LXHotelAPI : public std::enable_shared_from_this<LXHotelAPI> {
public:
    static LXHotelAPI& sharedAPI();
    // Tests and a relaunch: waits for fetches in flight, then forgets the cache and the limiter.
    static void resetSharedAPI();

    static constexpr int64_t kRateLimit = 60;
    static constexpr double kRateInterval = 300;
    static constexpr double kFetchTimeout = 20;
    static constexpr const char* kMatchPath = "/hotels/v1/match";

    void matchHotelWithGooglePlaceID(const std::string& placeID, const std::optional<std::string>& placeName,
                                     CLLocationCoordinate2D coordinate,
                                     const std::optional<std::string>& phone,
                                     const std::optional<std::string>& url,
                                     const std::optional<std::string>& address,
                                     LXHotelMatchCompletion completion);

    // The entry of a place, if it has one.
    std::optional<std::vector<LXHotelAffiliateMetadata>> cachedHotelInfo(const std::string& placeID) const;
    // Every entry.
    std::map<std::string, std::vector<LXHotelAffiliateMetadata>> cachedHotelInfo() const;

    // The request URL with its signature parameter "signature_<ms since 1970>"
    // appended (after "&" when it has a query, else "?"), whose value is the
    // escaped LXHMAC of the query from its "?" up to and including that name.
    static std::string signURLString(const std::string& urlString);

    // --- For tests and the host ---
    // The unsigned request URL for these values; nullopt without a service base.
    static std::optional<std::string> requestURLString(const std::string& placeID,
                                                       const std::string& placeName,
                                                       CLLocationCoordinate2D coordinate,
                                                       const std::optional<std::string>& phone,
                                                       const std::optional<std::string>& url,
                                                       const std::optional<std::string>& address);
    // "hosts.hotels" as a base URL without a final slash; nullopt (logged once) when missing or unusable.
    static std::optional<std::string> serviceBase();
    const RequestRateLimiter& rateLimiter() const { return m_rateLimiter; }

    LXHotelAPI() = default;

private:
    void fetch(const std::string& placeID, const std::string& signedURL, LXHotelMatchCompletion completion);
    void failed(const std::string& placeID, LXHotelMatchCompletion completion);

    mutable std::mutex m_cacheMutex;
    std::map<std::string, std::vector<LXHotelAffiliateMetadata>> m_cachedHotelInfo;
    RequestRateLimiter m_rateLimiter{kRateLimit, kRateInterval};
};
