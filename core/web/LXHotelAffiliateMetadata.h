#pragma once
// One booking provider's offer for one place, as the hotel-affiliate service
// describes it. A plain value: any thread.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class LXHotelAffiliateMetadata {
public:
    LXHotelAffiliateMetadata() = default;
    // Reads an offer record of the service's reply. A missing key, or a value
    // of the wrong type, leaves its property empty; so does an address that is
    // not an http or https URL with a host (a reply never chooses what kind of
    // link the app opens).
    LXHotelAffiliateMetadata(const nlohmann::json& json, const std::string& googleID);

    std::string googlePlaceID;
    std::optional<std::string> hotelProviderName;
    std::optional<std::string> hotelProviderImageName;
    // "provider_image_url_location" followed directly by the image's file name.
    std::optional<std::string> hotelProviderImageURL;
    std::optional<std::string> affiliateURL;
    std::optional<double> minimumRate;
    std::optional<std::string> currencyCode;

    // True only when the place, the provider's name and image name are not
    // empty and both addresses are there.
    bool validate() const;
    // The same call to action for every offer.
    std::string shortPromoText() const;
    // For log lines: place, provider, image address and booking link.
    std::string description() const;
    nlohmann::json toJSON() const;

    bool operator==(const LXHotelAffiliateMetadata&) const = default;
};
