#pragma once
// The hotel offers of a place in place details (tag 14): a heading, a
// hairline, then a spinner while the offers are fetched or one row per
// offer. A tap on an offer opens its booking link outside the app, after a
// warning the user sees until they first go on. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/web/LXHotelAffiliateMetadata.h"
#include "screens/LXPlaceDetailsHotelRow.h"
#include "screens/LXPlaceDetailsSingleHotelAffiliateView.h"

class UIActivityIndicatorView;
class UILabel;

class LXPlaceDetailsHotelBookingView : public LXPlaceDetailsHotelRow {
public:
    static constexpr double kHeadingHeight = 26;
    static constexpr double kRowHeight = 35;
    static constexpr double kLoadingHeight = 61;
    static constexpr const char* kHasWarnedAboutHotelsKey = "HasWarnedAboutHotels";

    // A panel added to `superView` with `tag`.
    static std::shared_ptr<LXPlaceDetailsHotelBookingView> initWithSuperView(UIView& superView,
                                                                             int tag = kTag);
    LXPlaceDetailsHotelBookingView();
    std::string className() const override { return "LXPlaceDetailsHotelBookingView"; }

    // The spinner for no offers (none yet), else one row per offer. Offers equal
    // to the ones shown keep their rows (and logos) as they are.
    void configureWithHotelAffiliateMetadata(
        const std::optional<std::vector<LXHotelAffiliateMetadata>>& offers) override;
    void clear();
    // The panel across its superview's width less 10, as high as its content.
    void resizeInCurrentSuperView() override;
    // Warns first unless the user has gone on from the warning before.
    void offerTapped(const LXHotelAffiliateMetadata& offer);
    // Remembers the warning, opens an http or https link outside the app and records the tap.
    void linkToHotel(const LXHotelAffiliateMetadata& offer);

    // --- For tests and the host ---
    UIView& hDiv() const { return *m_hDiv; }
    UIActivityIndicatorView& loadingIndicator() const { return *m_loadingIndicator; }
    UILabel& titleLabel() const { return *m_titleLabel; }
    const std::vector<std::shared_ptr<LXPlaceDetailsSingleHotelAffiliateView>>& affiliateViews() const {
        return m_affiliateViews;
    }
    // How many times rows were made for a new set of offers.
    int rowBuilds() const { return m_rowBuilds; }

private:
    std::weak_ptr<LXPlaceDetailsHotelBookingView> selfWeakly();

    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UIView> m_hDiv;
    std::shared_ptr<UIActivityIndicatorView> m_loadingIndicator;
    std::vector<std::shared_ptr<LXPlaceDetailsSingleHotelAffiliateView>> m_affiliateViews;
    // The offers the rows show.
    std::vector<LXHotelAffiliateMetadata> m_shownOffers;
    int m_rowBuilds = 0;
};
