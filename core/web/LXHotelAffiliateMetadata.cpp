#include "core/web/LXHotelAffiliateMetadata.h"

#include "platform/foundation/NSBundle.h"
#include "platform/json/JSONText.h"
#include "platform/web/WebURL.h"

namespace {

std::optional<std::string> text(const nlohmann::json& json, const char* key) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

std::optional<std::string> webAddress(const std::string& candidate) {
    WebURL::Parts parts = WebURL::split(candidate);
    std::string scheme = WebURL::scheme(candidate);
    if ((scheme != "http" && scheme != "https") || !parts.hasAuthority || WebURL::host(parts).empty() ||
        candidate.find_first_of(" \t\r\n") != std::string::npos) {
        return std::nullopt;
    }
    return candidate;
}

nlohmann::json optionalJSON(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

LXHotelAffiliateMetadata::LXHotelAffiliateMetadata(const nlohmann::json& json, const std::string& googleID)
    : googlePlaceID(googleID) {
    hotelProviderName = text(json, "provider_name");
    hotelProviderImageName = text(json, "provider_image_url_file_name");
    std::optional<std::string> location = text(json, "provider_image_url_location");
    if (location && hotelProviderImageName) {
        hotelProviderImageURL = webAddress(*location + *hotelProviderImageName);
    }
    if (std::optional<std::string> link = text(json, "hotel_url")) {
        affiliateURL = webAddress(*link);
    }
    if (json.is_object()) {
        if (auto rate = json.find("minrate"); rate != json.end()) {
            minimumRate = jsonNumber<double>(*rate);
        }
    }
    currencyCode = text(json, "currencycode");
}

bool LXHotelAffiliateMetadata::validate() const {
    return !googlePlaceID.empty() && hotelProviderName && !hotelProviderName->empty() &&
           hotelProviderImageName && !hotelProviderImageName->empty() && hotelProviderImageURL &&
           !hotelProviderImageURL->empty() && affiliateURL && !affiliateURL->empty();
}

std::string LXHotelAffiliateMetadata::shortPromoText() const {
    return NSLocalizedString("HOTEL_BOOKING_GENERIC_CALL_TO_ACTION");
}

nlohmann::json LXHotelAffiliateMetadata::toJSON() const {
    return {{"googlePlaceID", googlePlaceID},
            {"hotelProviderName", optionalJSON(hotelProviderName)},
            {"hotelProviderImageURL", optionalJSON(hotelProviderImageURL)},
            {"affiliateURL", optionalJSON(affiliateURL)}};
}

std::string LXHotelAffiliateMetadata::description() const {
    return jsonText(toJSON());
}
