#pragma once
// Reads the hotel-affiliate service's reply. Outside input: any bytes at all
// give one of the kinds below and never throw; bytes that are not UTF-8 are
// replaced before the JSON is read, and every field is type-checked before
// use (a value of the wrong type is an invalid reply or offer, never a crash).
//
// The reply is an object with "success" (true, or a number that is not zero)
// and "result", an array of provider records, each with its own "success" and
// a "response" that is an offer record or null. Pure function, any thread.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/web/LXHotelAffiliateMetadata.h"

class LXHotelReplyParser {
public:
    LXHotelReplyParser() = delete;

    struct Reply {
        enum class Kind {
            Offers,           // success: `offers` (possibly empty)
            NotJSON,          // not JSON, or not an object
            ErrorResponse,    // "success" is not true
            InvalidResponse,  // "result" is not an array
        };
        Kind kind = Kind::NotJSON;
        std::vector<LXHotelAffiliateMetadata> offers;
        nlohmann::json parsed;  // the reply as read (null when it is not JSON)
        // Providers that said they failed (or were no record at all), skipped.
        std::vector<nlohmann::json> failedProviders;
        // Offers that failed validation (or were no offer record), skipped.
        std::vector<LXHotelAffiliateMetadata> invalidOffers;
    };

    static Reply parse(std::string_view text, const std::string& placeID);
    // true, or a number that is not zero.
    static bool isTrue(const nlohmann::json& value);
};
