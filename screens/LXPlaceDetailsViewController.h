#pragma once
// The place-details screen: everything the app knows about one marker of the
// main map, as a stack of rows in one scroll view (the container), and the
// actions that start from a place. Made once by the map screen and handed
// each marker with loadDetailsForMarker(); the replies of the bridge's
// place-details request are kept for the whole process, keyed by the key
// they were asked with and by their "place_id".
//
// Rows are found by their tag among the container's direct children (rows
// nested in rows carry their parent's tag). They are made for each marker by
// layout() and only filled and moved by later layouts.
//
// Every answer names the place it was asked for: a reply or an error for a
// place no longer shown only fills the cache. The hotel-offer row and the
// sharing row come from factories given by the owner (setHotelRowFactory,
// setShareRowFactory); without them the screen shows neither.
//
// Main thread only; the bridge's and the hotel client's completions arrive
// on the main queue.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/web/LXHotelAffiliateMetadata.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "screens/LXPlaceDetailsRowDelegate.h"
#include "screens/LXPlaceDetailsViewControllerDelegate.h"
#include "screens/LXStreetViewViewControllerDelegate.h"

class LXBarButtonItem;
class LXMarker;
class LXPlaceDetailsHotelRow;
class LXPlaceDetailsRowView;

class LXPlaceDetailsViewController : public UIViewController,
                                     public LXPlaceDetailsRowDelegate,
                                     public UIAlertViewDelegate,
                                     public LXStreetViewViewControllerDelegate,
                                     public LXErrorLayoutAdjusting {
public:
    // Row tags.
    static constexpr int kLoadingTag = 1;
    static constexpr int kNameTag = 2;
    static constexpr int kAddressTag = 3;
    static constexpr int kTelephoneTag = 4;
    static constexpr int kWebsiteTag = 5;
    static constexpr int kReviewsTag = 7;
    static constexpr int kOpeningHoursTag = 8;
    static constexpr int kStreetViewPhotosTag = 9;
    static constexpr int kShareTag = 10;
    static constexpr int kDirectionsTag = 11;
    static constexpr int kBookmarkTag = 12;
    static constexpr int kAlarmsTrackingTag = 13;
    static constexpr int kHotelTag = 14;

    static constexpr int kTelephoneAlertTag = 4;
    static constexpr int kRecorderAlertTag = 242;
    static constexpr double kScrollToTopDelay = 0.01;
    static constexpr double kAlarmLocationDelay = 0.1;
    static constexpr double kStreetViewRange = 100;
    static constexpr int64_t kStepsBeforeSignificantEvent = 5;
    static constexpr const char* kShownEvent = "Place Details Shown";
    static constexpr const char* kWebsiteEvent = "Website Link Tapped";

    using RowFactory = std::function<std::shared_ptr<LXPlaceDetailsRowView>(UIView& container)>;
    using HotelRowFactory = std::function<std::shared_ptr<LXPlaceDetailsHotelRow>(UIView& container)>;

    // `delegate`: the map screen, which owns this screen (null: nothing to ask).
    explicit LXPlaceDetailsViewController(LXPlaceDetailsViewControllerDelegate* delegate);
    ~LXPlaceDetailsViewController() override;

    std::string className() const override { return "LXPlaceDetailsViewController"; }

    void setHotelRowFactory(HotelRowFactory factory) { m_hotelRowFactory = std::move(factory); }
    void setShareRowFactory(RowFactory factory) { m_shareRowFactory = std::move(factory); }
    // The bookmark naming screen, given the proposed name and the coordinate
    // text; without it a new bookmark takes the proposed name at once.
    using BookmarkNamer = std::function<void(const std::string& name, const std::string& latLng)>;
    void setBookmarkNamer(BookmarkNamer namer) { m_bookmarkNamer = std::move(namer); }

    void loadDetailsForMarker(std::shared_ptr<LXMarker> marker);
    // Builds, fills and places the rows.
    void layout() override;
    void layoutForErrorWithDelta(double delta) override;
    void streetViewLoadDidFailWithErrorMessage(const std::string& message) override;

    // --- UIKit ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) override;

    // --- Row and bar-item actions ---
    void telephoneTapped();
    void websiteTapped();
    void fromTapped() override;
    void toTapped() override;
    void addBookmarkTapped() override;
    void removeBookmarkTapped() override;
    void removePinTapped() override;
    void clearSearchTapped() override;
    void alarmsTapped() override;
    void trackingTapped() override;
    void streetViewTapped() override;
    void photosTapped() override;
    void closeTapped();
    void loadPreviousResult();
    void loadNextResult();

    // --- For tests and the host ---
    const std::shared_ptr<LXMarker>& marker() const { return m_marker; }
    LXPlaceDetailsViewControllerDelegate* delegate() const { return m_delegate; }
    bool isLoading() const { return m_loading; }
    bool isHotelLoading() const { return m_hotelLoading; }
    const std::shared_ptr<UIScrollView>& containerScrollView() const { return m_containerScrollView; }
    // The container's row with `tag`, or null.
    LXPlaceDetailsRowView* rowWithTag(int tag) const;
    // The cached details of a place key.
    const nlohmann::json* cachedDetails(const std::string& key) const;
    // Puts a reply into the cache as if the page had sent it for `key`.
    void cacheDetails(const std::string& key, nlohmann::json record) {
        m_placesDetailsCache[key] = std::move(record);
    }
    const std::shared_ptr<LXBarButtonItem>& previousItem() const { return m_previousItem; }
    const std::shared_ptr<LXBarButtonItem>& nextItem() const { return m_nextItem; }
    int64_t numberOfStepsThroughResultsCompleted() const { return m_numberOfStepsThroughResultsCompleted; }
    bool nextResultAvaliable() const;
    bool previousResultAvaliable() const;
    // "tel:" and the escaped number; none without a number.
    static std::optional<std::string> urlForDialTel(const std::string& number);
    std::string stringForDirections() const;

private:
    void clear();
    void removeUIElements();
    void disableStepperArrowsAsRequired();
    void incrementNumberOfSteps();
    void showWebViewControllerWithURLString(const std::optional<std::string>& url);
    void removeBookmarkPin();
    void removeDroppedPin();
    std::optional<std::string> currentPlacesKey() const;
    const nlohmann::json* currentDetails() const;
    void detailsArrived(const std::shared_ptr<LXMarker>& marker, const std::string& key, bool hadHotelEntry,
                        const std::optional<nlohmann::json>& result, const std::optional<std::string>& error);
    void askForHotelOffers(const std::shared_ptr<LXMarker>& marker, const std::string& key,
                           const nlohmann::json& details);
    void makeRows(const nlohmann::json* details,
                  const std::optional<std::vector<LXHotelAffiliateMetadata>>& offers);
    void fillRows(const nlohmann::json* details,
                  const std::optional<std::vector<LXHotelAffiliateMetadata>>& offers);
    void placeRows();
    std::shared_ptr<LXPlaceDetailsViewController> sharedSelf();

    LXPlaceDetailsViewControllerDelegate* m_delegate;
    bool m_loading = false;
    bool m_hotelLoading = false;
    std::map<std::string, nlohmann::json> m_placesDetailsCache;
    std::shared_ptr<LXMarker> m_marker;
    std::shared_ptr<LXBarButtonItem> m_previousItem;
    std::shared_ptr<LXBarButtonItem> m_nextItem;
    std::shared_ptr<UIScrollView> m_containerScrollView;
    int64_t m_numberOfStepsThroughResultsCompleted = 0;
    std::string m_alertNumber;
    HotelRowFactory m_hotelRowFactory;
    RowFactory m_shareRowFactory;
    BookmarkNamer m_bookmarkNamer;
    bool m_inLayout = false;
};
