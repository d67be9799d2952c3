// Feeds arbitrary bytes to the hotel-affiliate reply reader, as a service's
// reply, and checks what must hold for any input: nothing throws or crashes,
// only a reply that says it succeeded can carry offers, every offer it keeps
// is valid and belongs to the place asked about, its addresses are web
// addresses, and the texts kept are UTF-8 (so a log line or a dump of them
// can never fail).

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/web/LXHotelReplyParser.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/UTF8.h"

namespace {

bool isWebAddress(const std::optional<std::string>& url) {
    if (!url) {
        return false;
    }
    std::string head = url->substr(0, 8);
    for (char& c : head) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

bool utf8(const std::optional<std::string>& text) {
    return !text || isValidUTF8(*text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return allowNestedInputs(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    LXHotelReplyParser::Reply reply = LXHotelReplyParser::parse(text, "place");
    using Kind = LXHotelReplyParser::Reply::Kind;
    check(reply.kind == Kind::Offers ||
              (reply.offers.empty() && reply.invalidOffers.empty() && reply.failedProviders.empty()),
          "only a successful reply has providers");
    check(reply.kind != Kind::NotJSON || reply.parsed.is_null(), "a reply that is not JSON keeps nothing");
    for (const LXHotelAffiliateMetadata& offer : reply.offers) {
        check(offer.validate(), "kept offers are valid");
        check(offer.googlePlaceID == "place", "offers belong to the place asked about");
        check(isWebAddress(offer.affiliateURL) && isWebAddress(offer.hotelProviderImageURL),
              "offer addresses are web addresses");
        check(utf8(offer.hotelProviderName) && utf8(offer.affiliateURL) && utf8(offer.currencyCode),
              "offer texts are UTF-8");
        check(isValidUTF8(offer.description()), "descriptions are UTF-8");
    }
    for (const LXHotelAffiliateMetadata& offer : reply.invalidOffers) {
        check(!offer.validate(), "dropped offers are the invalid ones");
        check(isValidUTF8(offer.description()), "descriptions are UTF-8");
    }
    return 0;
}
