/*
 * Drives the place-details screen for one marker. loadDetailsForMarker clears the rows, logs the
 * showing and either uses cached details or asks the JavaScript bridge for them, and the hotel
 * client is asked for offers. Each reply and each expand tap calls layout, which creates missing
 * rows, removes stale ones, fills them from the marker, details and cached offers, and stacks them
 * in a fixed order. Details stay cached per places key for the controller's life. Callbacks hold
 * weak pointers, so a gone controller ignores them.
 */
#include "screens/LXPlaceDetailsViewController.h"

#include "core/companion/Ratewick.h"
#include "core/managers/LXBookmarkManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMarker.h"
#include "core/managers/LXRouteTrackerManager.h"
#include "core/settings/LXProjectSettings.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/LXWebViewController.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIViewController_additions.h"
#include "core/ui/UIView_additions.h"
#include "core/web/LXBridgeHosts.h"
#include "core/web/LXHotelAPI.h"
#include "core/web/LXJavascriptBridge.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringReplacing.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPasteboard.h"
#include "screens/LXAlarmsTrackingView.h"
#include "screens/LXPhotoGalleryViewController.h"
#include "screens/LXPlaceDetailsBookmarkRemoveView.h"
#include "screens/LXPlaceDetailsDirectionsView.h"
#include "screens/LXPlaceDetailsHotelRow.h"
#include "screens/LXPlaceDetailsLeftRightView.h"
#include "screens/LXPlaceDetailsLoadingView.h"
#include "screens/LXPlaceDetailsNameView.h"
#include "screens/LXPlaceDetailsOpeningHoursView.h"
#include "screens/LXPlaceDetailsReviewsView.h"
#include "screens/LXPlaceDetailsStreetViewPhotosView.h"
#include "screens/LXSearchAutocompleteViewController.h"
#include "screens/LXStreetViewViewController.h"
#include "tools/LXEditAlarmFenceViewController.h"
#include "tools/LXRouteTrackerViewController.h"

namespace {

// A text field of the details, when it is a non-empty text.
std::optional<std::string> textField(const nlohmann::json* details, const char* key) {
    // A null pointer, a non-object, a missing key or a non-text give none, and so does an empty
    // text, so an empty phone or website counts as absent.
    if (!details || !details->is_object() || !details->contains(key) || !(*details)[key].is_string()) {
        return std::nullopt;
    }
    std::string text = (*details)[key].get<std::string>();
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

bool hasField(const nlohmann::json* details, const char* key) {
    // A key holding JSON null counts as absent, like a missing key.
    return details && details->is_object() && details->contains(key) && !(*details)[key].is_null();
}

}  // namespace

LXPlaceDetailsViewController::LXPlaceDetailsViewController(LXPlaceDetailsViewControllerDelegate* delegate)
    : m_delegate(delegate) {}

LXPlaceDetailsViewController::~LXPlaceDetailsViewController() {
    // Cancels work posted to the main run loop with this controller as target, such as the
    // scroll-to-top from loadDetailsForMarker.
    RunLoop::main().cancelTarget(this);
}

std::shared_ptr<LXPlaceDetailsViewController> LXPlaceDetailsViewController::sharedSelf() {
    // shared_from_this yields the base type; the cast holds because this object is the controller,
    // and it needs the controller to be owned by a shared_ptr.
    return std::static_pointer_cast<LXPlaceDetailsViewController>(shared_from_this());
}

void LXPlaceDetailsViewController::viewDidLoad() {
    UIView& root = *view();
    root.setBackgroundColor(UIColor::colorWithWhite(0.98, 1));
    // The scroll view fills the root and resizes with it; makeRows adds the rows into it later.
    m_containerScrollView = std::make_shared<UIScrollView>(root.bounds());
    m_containerScrollView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                               UIViewAutoresizingFlexibleHeight);
    m_containerScrollView->setBackgroundColor(UIColor::clearColor());
    m_containerScrollView->setBounces(false);
    applyShadowForPlaceDetails(*m_containerScrollView);
    root.addSubview(m_containerScrollView);
    m_loading = false;
    m_hotelLoading = false;
}

// --- Appearing ---

void LXPlaceDetailsViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // The step count restarts at each appearance, so the significant event needs
    // kStepsBeforeSignificantEvent steps within one visit.
    m_numberOfStepsThroughResultsCompleted = 0;
    const std::string pageTitle = NSLocalizedString("PLACE_DETAILS_PAGE_TITLE");
    // A title already set means the bar items exist, so later appearances only relayout and add no
    // duplicate button targets.
    if (title() == pageTitle) {
        layout();
        return;
    }
    setTitle(pageTitle);
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Binds a member function to an item's custom button through a weak pointer, so a tap after
    // the controller is gone does nothing; an item without a custom button gets no action.
    auto itemAction = [this, weak](const std::shared_ptr<LXBarButtonItem>& item,
                                   void (LXPlaceDetailsViewController::*action)()) {
        if (auto button = item->customButton()) {
            button->addTarget(
                this,
                [weak, action](UIControl&, const UIEvent*) {
                    if (auto self = weak.lock()) {
                        (static_cast<LXPlaceDetailsViewController&>(*self).*action)();
                    }
                },
                UIControlEventTouchUpInside);
        }
    };
    m_previousItem = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypePrevious);
    itemAction(m_previousItem, &LXPlaceDetailsViewController::loadPreviousResult);
    m_nextItem = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeNext);
    itemAction(m_nextItem, &LXPlaceDetailsViewController::loadNextResult);
    auto close = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeClose);
    itemAction(close, &LXPlaceDetailsViewController::closeTapped);
    navigationItem().setLeftBarButtonItem(close);
    navigationItem().setRightBarButtonItems({m_nextItem, m_previousItem});
    // Runs after both items exist, since the check returns early without them.
    disableStepperArrowsAsRequired();
}

void LXPlaceDetailsViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    layout();
}

void LXPlaceDetailsViewController::viewDidLayoutSubviews() {
    layout();
}

// --- Showing a marker ---

std::optional<std::string> LXPlaceDetailsViewController::currentPlacesKey() const {
    return m_marker ? m_marker->placesKey() : std::nullopt;
}

const nlohmann::json* LXPlaceDetailsViewController::cachedDetails(const std::string& key) const {
    auto it = m_placesDetailsCache.find(key);
    // The pointer points into the cache, so it stays valid only while that entry is kept.
    return it == m_placesDetailsCache.end() ? nullptr : &it->second;
}

const nlohmann::json* LXPlaceDetailsViewController::currentDetails() const {
    std::optional<std::string> key = currentPlacesKey();
    return key ? cachedDetails(*key) : nullptr;
}

void LXPlaceDetailsViewController::clear() {
    // Dropping every row makes the next layout rebuild them for the new marker.
    removeUIElements();
    m_marker.reset();
}

void LXPlaceDetailsViewController::removeUIElements() {
    if (!m_containerScrollView) {
        return;
    }
    // The list is copied first because removing a row changes the container's own subview list.
    std::vector<std::shared_ptr<UIView>> rows = m_containerScrollView->subviews();
    for (const auto& row : rows) {
        row->removeFromSuperview();
    }
}

void LXPlaceDetailsViewController::loadDetailsForMarker(std::shared_ptr<LXMarker> marker) {
    // Touching view() makes sure the view has loaded and the container exists before rows are
    // cleared or built.
    view();
    clear();
    m_loading = false;
    m_hotelLoading = false;
    if (!marker) {
        return;
    }
    // The event carries only what the marker has: the name when its title is non-empty and the
    // places key when present.
    std::map<std::string, std::string> parameters;
    if (!marker->title().empty()) {
        parameters["name"] = marker->title();
    }
    if (marker->placesKey()) {
        parameters["googleID"] = *marker->placesKey();
    }
    AnalyticsClient::sharedClient().logEvent(kShownEvent, parameters);
    m_marker = marker;

    // A marker without a places key gets no details or offers and relies on the setNeedsLayout
    // below for its layout.
    if (std::optional<std::string> key = marker->placesKey()) {
        // Offers are asked for only when the hotel client has no entry for the key, whether that
        // entry is empty or not.
        const bool hasHotelEntry = LXHotelAPI::sharedAPI().cachedHotelInfo(*key).has_value();
        if (const nlohmann::json* details = cachedDetails(*key)) {
            // Details from the cache still need their offers when the hotel client has none for the place.
            if (!hasHotelEntry) {
                // The hotel row shows a loading state only for hotel markers, yet offers are asked
                // for any marker.
                m_hotelLoading = marker->isHotel();
                askForHotelOffers(marker, *key, *details);
            }
            layout();
        } else {
            m_loading = true;
            // Offers wait for the details, since the request passes their phone and website;
            // detailsArrived sends it.
            m_hotelLoading = marker->isHotel() && !hasHotelEntry;
            std::weak_ptr<UIViewController> weak = weak_from_this();
            // The key is copied so the reply is matched to the marker it was asked for, even if
            // another marker is shown by then.
            const std::string asked = *key;
            LXJavascriptBridge::sharedBridge().getDetailsForPlacesLocationWithKey(
                asked, [weak, marker, asked, hasHotelEntry](std::optional<nlohmann::json> result,
                                                            std::optional<std::string> error) {
                    if (auto self = weak.lock()) {
                        static_cast<LXPlaceDetailsViewController&>(*self).detailsArrived(
                            marker, asked, hasHotelEntry, result, error);
                    }
                });
        }
    }
    // The following viewDidLayoutSubviews calls layout, which covers markers whose details are
    // still loading.
    view()->setNeedsLayout();
    disableStepperArrowsAsRequired();
    std::weak_ptr<UIScrollView> container = m_containerScrollView;
    // After kScrollToTopDelay the container scrolls to its top, counting the inset under the bar;
    // it is skipped if the container is gone.
    RunLoop::main().postAfter(
        kScrollToTopDelay,
        [container] {
            if (auto scroll = container.lock()) {
                scroll->setContentOffset({0, -scroll->contentInset().top});
            }
        },
        this);
}

// The answer for `key`, the key the request was sent with: it ends the
// loading of that key's marker whatever "place_id" the reply carries, and an
// answer for a marker no longer shown changes nothing on screen.
void LXPlaceDetailsViewController::detailsArrived(const std::shared_ptr<LXMarker>& marker,
                                                  const std::string& key, bool hadHotelEntry,
                                                  const std::optional<nlohmann::json>& result,
                                                  const std::optional<std::string>& error) {
    const bool current = currentPlacesKey() == key;
    // On failure nothing is cached, so showing the marker again sends a new request; flags and the
    // error are handled only for the current marker.
    if (!result || !result->is_object()) {
        if (current) {
            m_loading = false;
            m_hotelLoading = false;
            if (error) {
                presentErrorWithTitle(*this, *error);
            }
            layout();
        }
        return;
    }
    const nlohmann::json& reply = *result;
    // The reply is stored under the asked key and also under a differing place_id, so a marker
    // with either key finds it; e.g. asked "a" with place_id "b" fills both entries.
    m_placesDetailsCache[key] = reply;
    if (std::optional<std::string> placeID = textField(&reply, "place_id"); placeID && *placeID != key) {
        m_placesDetailsCache[*placeID] = reply;
    }
    if (current) {
        m_loading = false;
        layout();
    }
    // Offers are asked for even when the marker is no longer shown; the completion relayouts only
    // for the current key.
    if (!hadHotelEntry) {
        askForHotelOffers(marker, key, reply);
    }
}

void LXPlaceDetailsViewController::askForHotelOffers(const std::shared_ptr<LXMarker>& marker,
                                                     const std::string& key, const nlohmann::json& details) {
    std::weak_ptr<UIViewController> weak = weak_from_this();
    std::optional<std::string> title;
    if (!marker->title().empty()) {
        title = marker->title();
    }
    // The marker's title, position and address and the details' phone and website go as matching
    // hints, each none when missing or empty. The completion ignores its arguments, and layout
    // rereads the offers from the hotel client's cache.
    LXHotelAPI::sharedAPI().matchHotelWithGooglePlaceID(
        key, title, marker->position(), textField(&details, "international_phone_number"),
        textField(&details, "website"), marker->address(),
        [weak, key](bool, const std::optional<std::vector<LXHotelAffiliateMetadata>>&) {
            auto self = std::static_pointer_cast<LXPlaceDetailsViewController>(weak.lock());
            if (self && self->currentPlacesKey() == key) {
                self->m_hotelLoading = false;
                self->layout();
            }
        });
}

// --- Rows ---

LXPlaceDetailsRowView* LXPlaceDetailsViewController::rowWithTag(int tag) const {
    // Finds the first child with the tag that is a row view; a child with the tag that is not a
    // row is skipped, and none is found before the container exists.
    if (!m_containerScrollView) {
        return nullptr;
    }
    for (const auto& child : m_containerScrollView->subviews()) {
        if (child->tag() == tag) {
            if (auto* row = dynamic_cast<LXPlaceDetailsRowView*>(child.get())) {
                return row;
            }
        }
    }
    return nullptr;
}

void LXPlaceDetailsViewController::layout() {
    // Without a container or a marker there is nothing to lay out.
    if (!m_containerScrollView || !m_marker || m_inLayout) {
        return;
    }
    // Filling rows can lay the view out again; one pass at a time.
    m_inLayout = true;
    if (UINavigationController* navigation = navigationController()) {
        navigation->navigationBar().setTranslucent(LXProjectSettings::shouldUseTranslucentElements());
    }
    // details stay null until the reply arrives and offers stay none until the hotel client has an
    // entry, so makeRows and fillRows accept both.
    const nlohmann::json* details = currentDetails();
    std::optional<std::vector<LXHotelAffiliateMetadata>> offers;
    if (std::optional<std::string> key = currentPlacesKey()) {
        offers = LXHotelAPI::sharedAPI().cachedHotelInfo(*key);
    }
    // Rows must exist before they are filled, and be filled before placeRows sizes each from its
    // content.
    makeRows(details, offers);
    fillRows(details, offers);
    placeRows();
    // The rows start under the bar (and a banner while one shows).
    layoutForErrorWithDelta(0);
    m_inLayout = false;
}

void LXPlaceDetailsViewController::makeRows(
    const nlohmann::json* details, const std::optional<std::vector<LXHotelAffiliateMetadata>>& offers) {
    UIView& container = *m_containerScrollView;
    LXPlaceDetailsRowDelegate* delegate = this;
    // Each row is made only when no row with its tag is present, so repeated layouts add no
    // duplicates; apart from the hotel and loading rows, rows made here stay until clear.
    if (!rowWithTag(kNameTag)) {
        LXPlaceDetailsNameView::initWithSuperView(container);
    }
    if (!rowWithTag(kAddressTag)) {
        LXPlaceDetailsLeftRightView::initWithSuperView(container, kAddressTag);
    }
    if (!rowWithTag(kDirectionsTag)) {
        LXPlaceDetailsDirectionsView::initWithSuperView(container);
    }
    if (!rowWithTag(kBookmarkTag)) {
        LXPlaceDetailsBookmarkRemoveView::initWithSuperView(container, delegate);
    }
    // Share and hotel rows come from factories; without a factory that row is never made.
    if (!rowWithTag(kShareTag) && m_shareRowFactory) {
        m_shareRowFactory(container);
    }
    if (!rowWithTag(kStreetViewPhotosTag)) {
        LXPlaceDetailsStreetViewPhotosView::initWithSuperView(container, delegate);
    }
    // Phone and website rows appear only for a non-empty text and stay until clear, even if later
    // details lack the field.
    if (!rowWithTag(kTelephoneTag) && textField(details, "international_phone_number")) {
        LXPlaceDetailsLeftRightView::initWithSuperView(container, kTelephoneTag);
    }
    if (!rowWithTag(kWebsiteTag) && textField(details, "website")) {
        LXPlaceDetailsLeftRightView::initWithSuperView(container, kWebsiteTag);
    }
    const bool anyOffer = offers && !offers->empty();
    // The hotel row stays while offers load or exist and goes once loading ends with none; e.g. a
    // cached empty list with no load pending removes it.
    if (LXPlaceDetailsRowView* hotel = rowWithTag(kHotelTag); hotel && !m_hotelLoading && !anyOffer) {
        hotel->removeFromSuperview();
    } else if (!hotel && (m_hotelLoading || anyOffer) && m_hotelRowFactory) {
        m_hotelRowFactory(container);
    }
    if (!rowWithTag(kAlarmsTrackingTag) && LXProjectSettings::shouldUseExtendedFeatures()) {
        LXAlarmsTrackingView::initWithSuperView(container, delegate);
    }
    // The loading row follows m_loading: removed once details arrive or fail, added while a
    // request is pending.
    if (LXPlaceDetailsRowView* loading = rowWithTag(kLoadingTag); loading && !m_loading) {
        loading->removeFromSuperview();
    } else if (!loading && m_loading) {
        LXPlaceDetailsLoadingView::initWithSuperView(container);
    }
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Expandable rows call this to relayout; the weak pointer makes a late tap a no-op.
    auto relayout = [weak] {
        if (auto self = weak.lock()) {
            static_cast<LXPlaceDetailsViewController&>(*self).layout();
        }
    };
    if (!rowWithTag(kOpeningHoursTag) && hasField(details, "opening_hours")) {
        LXPlaceDetailsOpeningHoursView::initWithSuperView(container)->setExpandDelegate(relayout);
    }
    if (!rowWithTag(kReviewsTag) && hasField(details, "reviews")) {
        LXPlaceDetailsReviewsView::initWithSuperView(container)->setExpandDelegate(relayout);
    }
}

void LXPlaceDetailsViewController::fillRows(
    const nlohmann::json* details, const std::optional<std::vector<LXHotelAffiliateMetadata>>& offers) {
    // A marker is present, because layout returns early without one.
    const LXMarker& marker = *m_marker;
    const LXMarkerType type = marker.markerType();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Wraps a member function in a callback holding a weak pointer, so row taps after the
    // controller is gone do nothing.
    auto action = [weak](void (LXPlaceDetailsViewController::*method)()) -> std::function<void()> {
        return [weak, method] {
            if (auto self = weak.lock()) {
                (static_cast<LXPlaceDetailsViewController&>(*self).*method)();
            }
        };
    };

    if (auto* name = dynamic_cast<LXPlaceDetailsNameView*>(rowWithTag(kNameTag))) {
        // A dropped pin shows a fixed localized name instead of its title.
        name->setPlaceName(type == LXMarkerTypeDroppedPin ? NSLocalizedString("PIN_TITLE_DROPPED_PIN")
                                                          : marker.title());
    }
    if (auto* address = dynamic_cast<LXPlaceDetailsLeftRightView*>(rowWithTag(kAddressTag))) {
        // Each ", " becomes ",\n", so "A, B" shows "A," over "B"; without an address a localized
        // unknown text shows.
        const std::string text = marker.address()
                                     ? stringByReplacingOccurrencesOfString(*marker.address(), ", ", ",\n")
                                     : NSLocalizedString("PLACE_DETAILS_ADDRESS_UNKNOWN");
        address->setLeftTitle(NSLocalizedString("PLACE_DETAILS_HEADING_ADDRESS"), text, nullptr);
    }
    if (auto* phone = dynamic_cast<LXPlaceDetailsLeftRightView*>(rowWithTag(kTelephoneTag))) {
        // An empty text is passed when the field is gone, since the row outlives the details it
        // was made for.
        phone->setLeftTitle(NSLocalizedString("PLACE_DETAILS_HEADING_PHONE"),
                            textField(details, "international_phone_number").value_or(""),
                            action(&LXPlaceDetailsViewController::telephoneTapped));
    }
    if (auto* web = dynamic_cast<LXPlaceDetailsLeftRightView*>(rowWithTag(kWebsiteTag))) {
        web->setLeftTitle(NSLocalizedString("PLACE_DETAILS_HEADING_WEB"),
                          textField(details, "website").value_or(""),
                          action(&LXPlaceDetailsViewController::websiteTapped));
    }
    if (auto* directions = dynamic_cast<LXPlaceDetailsDirectionsView*>(rowWithTag(kDirectionsTag))) {
        directions->setTarget(action(&LXPlaceDetailsViewController::fromTapped),
                              action(&LXPlaceDetailsViewController::toTapped));
    }
    if (auto* hotel = dynamic_cast<LXPlaceDetailsHotelRow*>(rowWithTag(kHotelTag))) {
        hotel->configureWithHotelAffiliateMetadata(offers);
    }
    if (auto* bookmark = dynamic_cast<LXPlaceDetailsBookmarkRemoveView*>(rowWithTag(kBookmarkTag))) {
        bookmark->setIsSearchPin(type == LXMarkerTypeSearchResult);
        // The second argument is true for search results, bookmarks and dropped pins, and false
        // for every other marker type.
        bookmark->setBookMark(type == LXMarkerTypeBookmark, type == LXMarkerTypeSearchResult ||
                                                                type == LXMarkerTypeBookmark ||
                                                                type == LXMarkerTypeDroppedPin);
    }
    if (auto* strip = dynamic_cast<LXAlarmsTrackingView*>(rowWithTag(kAlarmsTrackingTag))) {
        // The flag is set for a current-location marker and left as it is for other types.
        if (type == LXMarkerTypeCurrentLocation) {
            strip->setIsCurrentLocation(true);
        }
    }
    if (auto* pictures =
            dynamic_cast<LXPlaceDetailsStreetViewPhotosView*>(rowWithTag(kStreetViewPhotosTag))) {
        // The street still is requested on every layout, while setPhotosAvaliable skips a repeat
        // of the same photo list.
        pictures->setStreetViewAvaliable(marker.streetViewStatus() == LXStreetViewStatusAvailable,
                                         marker.position());
        if (hasField(details, "photos")) {
            pictures->setPhotosAvaliable(true, (*details)["photos"]);
        } else {
            // Passing null makes the photo caption count 0.
            pictures->setPhotosAvaliable(false, nullptr);
        }
    }
    if (auto* hours = dynamic_cast<LXPlaceDetailsOpeningHoursView*>(rowWithTag(kOpeningHoursTag))) {
        hours->setOpeningHours(hasField(details, "opening_hours") ? (*details)["opening_hours"]
                                                                  : nlohmann::json());
    }
    if (auto* reviews = dynamic_cast<LXPlaceDetailsReviewsView*>(rowWithTag(kReviewsTag))) {
        // Missing reviews or rating are passed as JSON null.
        reviews->setReviews(hasField(details, "reviews") ? (*details)["reviews"] : nlohmann::json(),
                            hasField(details, "rating") ? (*details)["rating"] : nlohmann::json());
    }
}

void LXPlaceDetailsViewController::placeRows() {
    struct Placement {
        int tag;
        bool gapBefore;
    };
    // The street-level row gets its gap only when it has a height (below).
    static constexpr Placement kOrder[] = {
        {kNameTag, false},      {kAddressTag, false},
        {kTelephoneTag, false}, {kWebsiteTag, false},
        {kDirectionsTag, true}, {kHotelTag, true},
        {kBookmarkTag, true},   {kAlarmsTrackingTag, true},
        {kShareTag, true},      {kStreetViewPhotosTag, false},
        {kLoadingTag, true},    {kOpeningHoursTag, true},
        {kReviewsTag, false},
    };
    // Rows sit at x 5, starting 7 below the content top; each present row advances y by its height
    // plus 1, and a zero-height row takes no space.
    double y = 7;
    for (const Placement& placement : kOrder) {
        LXPlaceDetailsRowView* row = rowWithTag(placement.tag);
        if (!row) {
            continue;
        }
        row->resizeInCurrentSuperView();
        const double height = row->frame().size.height;
        // The reviews row, like the pictures row, gets its gap only when it has height.
        const bool gapIfTall = placement.tag == kStreetViewPhotosTag || placement.tag == kReviewsTag;
        // E.g. a name row 40 tall at y 7 moves y to 48; an address row 30 tall sits at 48 and
        // moves y to 79; directions then gets its gap and sits at 89.
        if (placement.gapBefore || (gapIfTall && height > 0)) {
            y += 10;
        }
        setOriginLX(*row, {5, y});
        if (height > 0) {
            y += height + 1;
        }
    }
    // A zero content width never exceeds the bounds, so only vertical scrolling happens; the
    // height is the end of the last row plus a 7-point margin.
    m_containerScrollView->setContentSize({0, y + 7});
}

// The delta argument is ignored; the scroll indicators get the same top inset as the content.
void LXPlaceDetailsViewController::layoutForErrorWithDelta(double) {
    if (!m_containerScrollView) {
        return;
    }
    double top = topLayoutGuide().length;
    if (notificationShown(*this)) {
        top += noticeHeight(*this);
    }
    m_containerScrollView->setContentInset({top, 0, 0, 0});
    m_containerScrollView->setScrollIndicatorInsets({top, 0, 0, 0});
}

void LXPlaceDetailsViewController::streetViewLoadDidFailWithErrorMessage(const std::string& message) {
    presentErrorWithTitle(*this, message);
}

// --- Stepping through search results ---

bool LXPlaceDetailsViewController::nextResultAvaliable() const {
    if (!m_marker) {
        return false;
    }
    // Past the last result the lookup is null, so the next arrow disables.
    return LXMapOverlayManager::sharedManager().searchMarkerAtIndex(m_marker->index() + 1) != nullptr;
}

bool LXPlaceDetailsViewController::previousResultAvaliable() const {
    // Index 0 returns false before subtracting, so no lookup below the first result is made.
    if (!m_marker || m_marker->index() == 0) {
        return false;
    }
    return LXMapOverlayManager::sharedManager().searchMarkerAtIndex(m_marker->index() - 1) != nullptr;
}

void LXPlaceDetailsViewController::disableStepperArrowsAsRequired() {
    if (!m_previousItem || !m_nextItem) {
        return;
    }
    const bool previous = previousResultAvaliable();
    const bool next = nextResultAvaliable();
    auto previousButton = m_previousItem->customButton();
    auto nextButton = m_nextItem->customButton();
    if (!previousButton || !nextButton) {
        return;
    }
    previousButton->setEnabled(previous);
    nextButton->setEnabled(next);
    // Both arrows hide when neither direction has a result, e.g. a lone search result.
    previousButton->setHidden(!previous && !next);
    nextButton->setHidden(!previous && !next);
}

void LXPlaceDetailsViewController::loadNextResult() {
    if (!m_marker) {
        return;
    }
    // Only asks the overlay manager to zoom; m_marker is not changed here, so the arrow check
    // right after still uses the old index.
    LXMapOverlayManager::sharedManager().zoomForSearchResultAtIndex(m_marker->index() + 1);
    disableStepperArrowsAsRequired();
    incrementNumberOfSteps();
}

void LXPlaceDetailsViewController::loadPreviousResult() {
    if (!m_marker) {
        return;
    }
    LXMapOverlayManager::sharedManager().zoomForSearchResultAtIndex(m_marker->index() - 1);
    disableStepperArrowsAsRequired();
    incrementNumberOfSteps();
}

void LXPlaceDetailsViewController::incrementNumberOfSteps() {
    ++m_numberOfStepsThroughResultsCompleted;
    // Once the count reaches kStepsBeforeSignificantEvent, every further step reports again until
    // the next appearance resets the count.
    if (m_numberOfStepsThroughResultsCompleted >= kStepsBeforeSignificantEvent) {
        Ratewick::userDidSignificantEvent(true);
    }
}
