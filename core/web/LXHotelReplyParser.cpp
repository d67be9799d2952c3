#include "core/web/LXHotelReplyParser.h"

#include "core/web/LXBridgeReplyParser.h"
#include "platform/json/JSONText.h"

bool LXHotelReplyParser::isTrue(const nlohmann::json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number()) {
        return value.get<double>() != 0;
    }
    return false;
}

LXHotelReplyParser::Reply LXHotelReplyParser::parse(std::string_view text, const std::string& placeID) {
    Reply reply;
    std::optional<nlohmann::json> container =
        LXBridgeReplyParser::parseJSONContainer(repairedUTF8(text));
    if (!container || !container->is_object()) {
        reply.kind = Reply::Kind::NotJSON;
        return reply;
    }
    reply.parsed = std::move(*container);
    const nlohmann::json& parsed = reply.parsed;
    auto success = parsed.find("success");
    if (success == parsed.end() || !isTrue(*success)) {
        reply.kind = Reply::Kind::ErrorResponse;
        return reply;
    }
    auto result = parsed.find("result");
    if (result == parsed.end() || !result->is_array()) {
        reply.kind = Reply::Kind::InvalidResponse;
        return reply;
    }
    reply.kind = Reply::Kind::Offers;
    for (const nlohmann::json& provider : *result) {
        if (!provider.is_object()) {
            reply.failedProviders.push_back(provider);
            continue;
        }
        auto providerSuccess = provider.find("success");
        if (providerSuccess == provider.end() || !isTrue(*providerSuccess)) {
            reply.failedProviders.push_back(provider);
            continue;
        }
        auto response = provider.find("response");
        if (response != provider.end() && response->is_null()) {
            continue;  // the provider has nothing for this place
        }
        LXHotelAffiliateMetadata offer(response != provider.end() ? *response : nlohmann::json(), placeID);
        if (response != provider.end() && response->is_object() && offer.validate()) {
            reply.offers.push_back(std::move(offer));
        } else {
            reply.invalidOffers.push_back(std::move(offer));
        }
    }
    return reply;
}
