#pragma once
// Where the hotel offers of a place join the place-details screen: the
// offer row (tag kTag) is made by a factory the screen is given and filled
// with the offers the hotel-affiliate client holds for the place (none or
// empty while the first request for the place runs). Without a factory the
// screen shows no offers. Main thread only.

#include <optional>
#include <vector>

#include "core/web/LXHotelAffiliateMetadata.h"
#include "screens/LXPlaceDetailsRowView.h"

class LXPlaceDetailsHotelRow : public LXPlaceDetailsRowView {
public:
    static constexpr int kTag = 14;
    virtual void configureWithHotelAffiliateMetadata(
        const std::optional<std::vector<LXHotelAffiliateMetadata>>& offers) = 0;

protected:
    LXPlaceDetailsHotelRow() : LXPlaceDetailsRowView(kTag) {}
};
