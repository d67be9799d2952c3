#include "core/web/LXHotelAPI.h"

#include <cmath>

#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/web/LXHMAC.h"
#include "core/web/LXHotelReplyParser.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/intl/NSLocale.h"
#include "platform/json/JSONText.h"
#include "platform/log/Log.h"
#include "platform/net/NSURLConnection.h"
#include "platform/settings/Settings.h"
#include "platform/web/WebURL.h"

namespace {

constexpr const char* kHostSetting = "hosts.hotels";
constexpr const char* kSecretSetting = "hotels.signingSecret";
// A reply goes into a log line only this long.
constexpr size_t kLoggedReplyLimit = 500;

std::shared_ptr<LXHotelAPI>& sharedSlot() {
    static std::shared_ptr<LXHotelAPI> api;
    return api;
}

void record(const std::string& event, const std::map<std::string, std::string>& parameters = {}) {
    AnalyticsClient::sharedClient().logEvent(event, parameters);
}

std::string clipped(std::string text) {
    if (text.size() > kLoggedReplyLimit) {
        text.resize(kLoggedReplyLimit);
        text += "…";
    }
    return text;
}

std::string descriptions(const std::vector<LXHotelAffiliateMetadata>& offers) {
    std::string out = "(";
    for (const auto& offer : offers) {
        out += (out.size() > 1 ? ", " : "") + offer.description();
    }
    return out + ")";
}

// The host alone when the website text is a URL with one; else the text itself.
std::string webhost(const std::string& website) {
    WebURL::Parts parts = WebURL::split(website);
    if (!WebURL::scheme(website).empty() && parts.hasAuthority) {
        std::string host = WebURL::host(parts);
        if (!host.empty()) {
            return host;
        }
    }
    return website;
}

}  // namespace

LXHotelAPI& LXHotelAPI::sharedAPI() {
    auto& slot = sharedSlot();
    if (!slot) {
        slot = std::make_shared<LXHotelAPI>();
    }
    return *slot;
}

void LXHotelAPI::resetSharedAPI() {
    DispatchQueue::global(DispatchQueue::Priority::Background).drain();
    sharedSlot().reset();
}

std::optional<std::string> LXHotelAPI::serviceBase() {
    std::optional<std::string> configured = Settings::shared().require(kHostSetting, "hotel offers");
    if (!configured) {
        return std::nullopt;
    }
    std::string base = *configured;
    if (WebURL::scheme(base).empty()) {
        base = "https://" + base;
    }
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    WebURL::Parts parts = WebURL::split(base);
    std::string scheme = WebURL::scheme(base);
    if ((scheme != "http" && scheme != "https") || !parts.hasAuthority || WebURL::host(parts).empty() ||
        parts.hasQuery || parts.hasFragment) {
        LXLog("{} is not an http or https address", kHostSetting);
        return std::nullopt;
    }
    return base;
}

std::optional<std::string> LXHotelAPI::requestURLString(const std::string& placeID,
                                                        const std::string& placeName,
                                                        CLLocationCoordinate2D coordinate,
                                                        const std::optional<std::string>& phone,
                                                        const std::optional<std::string>& url,
                                                        const std::optional<std::string>& address) {
    std::optional<std::string> base = serviceBase();
    if (!base) {
        return std::nullopt;
    }
    std::string version = NSBundle::mainBundle().infoString("CFBundleVersion");
    if (version.empty()) {
        version = "unknown";
    }
    auto escaped = [](const std::optional<std::string>& value) {
        return urlEncodeUsingEncoding(value.value_or(""));
    };
    return *base + kMatchPath +
           stringWithFormat("?name=%@&lat=%f&lng=%f",
                            {escaped(placeName), coordinate.latitude, coordinate.longitude}) +
           stringWithFormat("&googleID=%@&phone=%@&webhost=%@&address=%@",
                            {escaped(placeID), escaped(phone), escaped(url ? webhost(*url) : std::string()),
                             escaped(address)}) +
           stringWithFormat("&country=%@&system=iOS&version=%@",
                            {escaped(NSLocale::currentLocale().countryCode()), escaped(version)});
}

std::string LXHotelAPI::signURLString(const std::string& urlString) {
    const auto milliseconds = static_cast<long long>(std::floor(RunLoop::main().now() * 1000));
    const std::string name = stringWithFormat("signature_%lli", {milliseconds});
    std::string signedText = urlString + (urlString.find('?') != std::string::npos ? "&" : "?") + name;
    const std::string data = signedText.substr(signedText.find('?'));
    const std::string secret = Settings::shared().valueOr(kSecretSetting, "");
    return signedText + "=" + urlEncodeUsingEncoding(LXHMAC::calculateWithKey(secret, data));
}

void LXHotelAPI::matchHotelWithGooglePlaceID(const std::string& placeID,
                                             const std::optional<std::string>& placeName,
                                             CLLocationCoordinate2D coordinate,
                                             const std::optional<std::string>& phone,
                                             const std::optional<std::string>& url,
                                             const std::optional<std::string>& address,
                                             LXHotelMatchCompletion completion) {
    if (!completion) {
        completion = [](bool, const std::optional<std::vector<LXHotelAffiliateMetadata>>&) {};
    }
    if (!placeName || placeName->empty()) {
        record("Hotel Affiliate API: Name Validation Failure", {{"name", placeName.value_or("")}});
        LXLog("Place Name Validation Failure: {}", placeName.value_or(""));
        completion(false, std::nullopt);
        return;
    }
    if (std::optional<std::vector<LXHotelAffiliateMetadata>> cached = cachedHotelInfo(placeID)) {
        record("Hotel Affiliate API: Cached Data Used");
        LXLog("Returning Cached Result: {}", descriptions(*cached));
        completion(true, cached);
        return;
    }
    std::optional<std::string> unsignedURL =
        requestURLString(placeID, *placeName, coordinate, phone, url, address);
    if (!unsignedURL || !Settings::shared().require(kSecretSetting, "signing hotel-offer requests")) {
        completion(false, std::nullopt);
        return;
    }
    const std::string signedURL = signURLString(*unsignedURL);
    if (m_rateLimiter.isLimitReached()) {
        LXLog("Hotels API Over Rate Limit");
        record("Hotel Affiliate API: Over Rate Limit");
        completion(false, std::nullopt);
        return;
    }
    m_rateLimiter.countRequest();
    record("Hotel Affiliate API: Called", {{"url", *unsignedURL}});
    {
        std::lock_guard lock(m_cacheMutex);
        m_cachedHotelInfo[placeID] = {};
    }
    std::shared_ptr<LXHotelAPI> self = shared_from_this();
    DispatchQueue::global(DispatchQueue::Priority::Background)
        .async([self, placeID, signedURL, completion = std::move(completion)]() mutable {
            self->fetch(placeID, signedURL, std::move(completion));
        });
}

void LXHotelAPI::fetch(const std::string& placeID, const std::string& signedURL,
                       LXHotelMatchCompletion completion) {
    NSURLRequest request = NSURLRequest::requestWithURL(signedURL);
    request.timeoutInterval = kFetchTimeout;
    request.cachePolicy = NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData;
    NSError error;
    std::optional<std::string> text = NSURLConnection::stringWithContentsOfRequest(request, &error);
    if (!text || text->empty()) {
        LXLog("Bluemix Hotel API Network Error: {}", text ? "an empty reply" : error.localizedDescription);
        record("Hotel Affiliate API: Network Error");
        failed(placeID, std::move(completion));
        return;
    }
    LXHotelReplyParser::Reply reply = LXHotelReplyParser::parse(*text, placeID);
    switch (reply.kind) {
        case LXHotelReplyParser::Reply::Kind::NotJSON:
            LXLog("Bluemix Hotel API JSON Error: {}", "the reply is not a JSON object");
            record("Hotel Affiliate API: JSON Error");
            failed(placeID, std::move(completion));
            return;
        case LXHotelReplyParser::Reply::Kind::ErrorResponse:
            LXLog("Hotels API Error Response: {}", clipped(jsonText(reply.parsed)));
            record("Hotel Affiliate API: Error Response");
            failed(placeID, std::move(completion));
            return;
        case LXHotelReplyParser::Reply::Kind::InvalidResponse:
            LXLog("Invalid Non Array Hotels API Response: {}", clipped(jsonText(reply.parsed)));
            record("Hotel Affiliate API: Invalid Response", {{"response", jsonText(reply.parsed)}});
            failed(placeID, std::move(completion));
            return;
        case LXHotelReplyParser::Reply::Kind::Offers:
            break;
    }
    for (const nlohmann::json& provider : reply.failedProviders) {
        LXLog("Found failure hotel provider, skipping: {}", clipped(jsonText(provider)));
    }
    for (const LXHotelAffiliateMetadata& offer : reply.invalidOffers) {
        LXLog("Meta validation error, skipping: {}", offer.description());
        record("Hotel Affiliate API: Invalid Response", {{"response", jsonText(reply.parsed)}});
    }
    {
        std::lock_guard lock(m_cacheMutex);
        m_cachedHotelInfo[placeID] = reply.offers;
    }
    DispatchQueue::main().async(
        [completion = std::move(completion), offers = std::move(reply.offers)] { completion(true, offers); });
}

void LXHotelAPI::failed(const std::string& placeID, LXHotelMatchCompletion completion) {
    {
        // No lasting empty entry: the place is asked again next time.
        std::lock_guard lock(m_cacheMutex);
        m_cachedHotelInfo.erase(placeID);
    }
    DispatchQueue::main().async([completion = std::move(completion)] { completion(false, std::nullopt); });
}

std::optional<std::vector<LXHotelAffiliateMetadata>> LXHotelAPI::cachedHotelInfo(
    const std::string& placeID) const {
    std::lock_guard lock(m_cacheMutex);
    auto it = m_cachedHotelInfo.find(placeID);
    if (it == m_cachedHotelInfo.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::map<std::string, std::vector<LXHotelAffiliateMetadata>> LXHotelAPI::cachedHotelInfo() const {
    std::lock_guard lock(m_cacheMutex);
    return m_cachedHotelInfo;
}
