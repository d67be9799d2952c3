#include <gtest/gtest.h>

#include "core/ui/LXTelephoneLink.h"

namespace {

TEST(TelephoneLinkTest, OnlyWhatDialsReachesTheLink) {
    const struct {
        const char* number;
        std::optional<std::string> url;
    } cases[] = {
        {"+44 20 7946 0958", "tel:+44%2020%207946%200958"},
        {"(020) 7946-0958", "tel:(020)%207946-0958"},
        {"020.7946.0958", "tel:020.7946.0958"},
        {"*31#", "tel:*31%23"},
        // Nothing that could make another kind of link, add parameters or a second address.
        {"javascript:alert(1)//", "tel:(1)"},
        {"0207946;phone-context=evil.example", "tel:0207946-."},
        {"+44 20 7946 0958\nhttps://evil.example/?x=1&y=2", "tel:+44%2020%207946%200958.12"},
        {"０２０", std::nullopt},  // full-width digits are not dialled
        {"call us", std::nullopt},
        {"", std::nullopt},
        {"+-() #", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urlForDialTel(c.number), c.url) << c.number;
    }
}

}  // namespace
