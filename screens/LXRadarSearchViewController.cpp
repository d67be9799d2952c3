#include "screens/LXRadarSearchViewController.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMarker.h"
#include "core/managers/LXSearchManager.h"
#include "core/ui/LXAppServices.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/UIFont_additions.h"
#include "core/ui/UIImage_TintableImage.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIViewController_additions.h"
#include "core/ui/UIView_additions.h"
#include "core/web/LXJavascriptBridge.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSBundle.h"
#include "platform/mapview/MapView.h"
#include "platform/reachability/Reachability.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScrollView.h"
#include "screens/LXSearchAutocompleteViewController.h"
#include "tools/LXToolNavigation.h"

namespace {

constexpr double kTileGap = 5;
constexpr double kColumnPitch = LXRadarSearchViewController::kTileSide + kTileGap;
constexpr double kImageSide = 40;
constexpr CGPoint kImageCentre{45, 28};
constexpr CGSize kLabelSize{78, 40};
constexpr CGPoint kLabelCentre{45, 67};
constexpr double kTitleFontSize = 14;
constexpr const char* kNoNetworkKey = "ERROR_NOTICE_TEXT_NO_NETWORK_CONNECTION";

}  // namespace

const std::array<LXRadarSearchViewController::RadarType, 36>& LXRadarSearchViewController::radarTypeTable() {
    static const std::array<RadarType, 36> table{{
        {"lodging", "RADAR_SEARCH_OPTION_HOTELS"},
        {"restaurant", "RADAR_SEARCH_OPTION_RESTAURANTS"},
        {"cafe", "RADAR_SEARCH_OPTION_CAFES"},
        {"bar", "RADAR_SEARCH_OPTION_PUBS_AND_BARS"},
        {"meal_takeaway", "RADAR_SEARCH_OPTION_TAKEAWAYS"},
        {"grocery_or_supermarket", "RADAR_SEARCH_OPTION_SUPERMARKETS"},
        {"liquor_store", "RADAR_SEARCH_OPTION_LIQUOR_STORES"},
        {"laundry", "RADAR_SEARCH_OPTION_LAUNDRETTES"},
        {"atm", "RADAR_SEARCH_OPTION_ATMS"},
        {"bank", "RADAR_SEARCH_OPTION_BANKS"},
        {"pharmacy", "RADAR_SEARCH_OPTION_PHARMACIES"},
        {"hospital", "RADAR_SEARCH_OPTION_HOSPITALS"},
        {"police", "RADAR_SEARCH_OPTION_POLICE"},
        {"gas_station", "RADAR_SEARCH_OPTION_PETROL_STATIONS"},
        {"post_office", "RADAR_SEARCH_OPTION_POST_OFFICES"},
        {"parking", "RADAR_SEARCH_OPTION_PARKING"},
        {"car_repair", "RADAR_SEARCH_OPTION_CAR_MECHANICS"},
        {"car_wash", "RADAR_SEARCH_OPTION_CAR_WASHES"},
        {"train_station", "RADAR_SEARCH_OPTION_TRAIN_STATIONS"},
        {"subway_station", "RADAR_SEARCH_OPTION_SUBWAY_STATIONS"},
        {"bus_station", "RADAR_SEARCH_OPTION_BUS_STATIONS"},
        {"taxi_stand", "RADAR_SEARCH_OPTION_TAXI_STANDS"},
        {"airport", "RADAR_SEARCH_OPTION_AIRPORTS"},
        {"movie_theater", "RADAR_SEARCH_OPTION_CINEMAS"},
        {"park", "RADAR_SEARCH_OPTION_PARKS"},
        {"bowling_alley", "RADAR_SEARCH_OPTION_BOWLING_ALLEYS"},
        {"casino", "RADAR_SEARCH_OPTION_CASINOS"},
        {"shopping_mall", "RADAR_SEARCH_OPTION_SHOPPING_MALLS"},
        {"gym", "RADAR_SEARCH_OPTION_GYMS"},
        {"library", "RADAR_SEARCH_OPTION_LIBRARIES"},
        {"zoo", "RADAR_SEARCH_OPTION_ZOOS"},
        {"veterinary_care", "RADAR_SEARCH_OPTION_VETS"},
        {"electrician", "RADAR_SEARCH_OPTION_ELECTRICIANS"},
        {"locksmith", "RADAR_SEARCH_OPTION_LOCKSMITHS"},
        {"florist", "RADAR_SEARCH_OPTION_FLORISTS"},
        {"travel_agency", "RADAR_SEARCH_OPTION_TRAVEL_AGENCIES"},
    }};
    return table;
}

LXRadarSearchViewController::LXRadarSearchViewController(
    std::weak_ptr<LXRadarSearchViewControllerDelegate> delegate, const MapVisibleRegion& visibleRegion)
    : m_delegate(std::move(delegate)), m_visibleRegion(visibleRegion) {
    // Titles are looked up once, as the screen is made.
    for (const RadarType& entry : radarTypeTable()) {
        m_radarTypes.push_back({entry.type, NSLocalizedString(entry.titleKey)});
    }
    setTitle(NSLocalizedString("RADAR_SEARCH_PAGE_TITLE"));
}

LXRadarSearchViewController::~LXRadarSearchViewController() = default;

void LXRadarSearchViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    m_scrollView = std::make_shared<UIScrollView>(view()->bounds());
    m_scrollView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(m_scrollView);
    view()->setBackgroundColor(UIColor::whiteColor());
    for (size_t i = 0; i < m_radarTypes.size(); ++i) {
        auto tile = newTileForRadarTypeAtIndex(i);
        m_scrollView->addSubview(tile);
        m_arrayOfTiles.push_back(tile);
    }
}

std::shared_ptr<UIView> LXRadarSearchViewController::newTileForRadarTypeAtIndex(size_t index) {
    const UIColor tileColour = UIColor::colorWithWhite(0.94);
    auto tile = std::make_shared<UIView>(CGRectMake(0, 0, kTileSide, kTileSide));
    tile->setBackgroundColor(tileColour);
    tile->layer().borderWidth = 1;
    tile->layer().borderColor = UIColor::colorWithWhite(0.8);

    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, kTileSide, kTileSide));
    button->setBackgroundImage(imageWithColor(tileColour), UIControlStateNormal);
    button->setBackgroundImage(imageWithColor(UIColor::colorWithWhite(0.98)), UIControlStateHighlighted);
    button->setTag(static_cast<int>(index));
    std::weak_ptr<UIViewController> weak = weak_from_this();
    button->addTarget(
        this,
        [weak](UIControl& control, const UIEvent*) {
            if (auto alive = weak.lock()) {
                static_cast<LXRadarSearchViewController&>(*alive).buttonTapped(
                    static_cast<UIButton&>(control));
            }
        },
        UIControlEventTouchUpInside);
    tile->addSubview(button);

    const std::string& type = m_radarTypes[index][0];
    auto image = std::make_shared<UIImageView>(UIImage::imageNamed(type));
    image->setContentMode(UIViewContentMode::Center);
    image->setFrame(CGRectMake(0, 0, kImageSide, kImageSide));
    setCenterAndIntegralise(*image, kImageCentre);
    image->setTag(kImageTag);
    tile->addSubview(image);

    const std::string& title = m_radarTypes[index][1];
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, kLabelSize.width, kLabelSize.height));
    label->setText(title);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(appWideDefaultFontWithSize(kTitleFontSize));
    label->setTextColor(UIColor::colorWithWhite(0.31));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.5);
    label->setNumberOfLines(numberOfLinesForTitle(title));
    // Fitted, but never wider than its box: a long title shrinks instead.
    label->sizeToFit();
    CGRect fitted = label->frame();
    fitted.size.width = std::min(fitted.size.width, kLabelSize.width);
    fitted.size.height = std::min(fitted.size.height, kLabelSize.height);
    label->setFrame(fitted);
    setCenterAndIntegralise(*label, kLabelCentre);
    tile->addSubview(label);

    auto indicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    indicator->setHidesWhenStopped(true);
    indicator->setTag(kIndicatorTag);
    indicator->setCenter(image->center());
    tile->addSubview(indicator);
    return tile;
}

int LXRadarSearchViewController::numberOfLinesForTitle(const std::string& title) {
    std::istringstream words(title);
    std::string word;
    int count = 0;
    while (words >> word && count < 2) {
        ++count;
    }
    return std::max(count, 1);
}

int LXRadarSearchViewController::numberOfColumnsForWidth(double width) {
    // Computed in single precision, as the grid always was. A view at least one
    // tile wide but narrower than a tile and two gaps would get no whole
    // column, and the column of tile i is i mod n: it gets one column.
    const float columns = std::floor((static_cast<float>(width) - static_cast<float>(kTileGap)) /
                                     static_cast<float>(kColumnPitch));
    if (!(columns >= 1)) {
        return 1;
    }
    return static_cast<int>(std::min(columns, 1000.0f));
}

void LXRadarSearchViewController::layout() {
    if (!m_scrollView) {
        return;
    }
    const double width = view()->bounds().size.width;
    if (width < kTileSide) {
        return;
    }
    const int columns = numberOfColumnsForWidth(width);
    const double gap = (width - kTileSide * columns) / (columns + 1);
    double bottom = 0;
    for (size_t i = 0; i < m_arrayOfTiles.size(); ++i) {
        const auto column = static_cast<double>(i % static_cast<size_t>(columns));
        const auto row = static_cast<double>(i / static_cast<size_t>(columns));
        UIView& tile = *m_arrayOfTiles[i];
        tile.setFrame(CGRectMake(column * kTileSide + gap * (column + 1), row * kTileSide + gap * (row + 1),
                                 kTileSide, kTileSide));
        integraliseFrame(tile);
        bottom = CGRectGetMaxY(tile.frame());
    }
    m_scrollView->setContentSize(CGSizeMake(0, gap + bottom));
}

void LXRadarSearchViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    navigationItem().setHidesBackButton(true);
    if (UINavigationController* navigation = navigationController()) {
        configureColourSchemeWithTranslucency(navigation->navigationBar(), false);
    }
    navigationItem().setLeftBarButtonItem(
        toolBarItem(LXBarButtonSystemTypeClose,
                    whileAlive<LXRadarSearchViewController>(*this, [](auto& s) { s.dismiss(); })));
    layout();
}

void LXRadarSearchViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    layout();
}

void LXRadarSearchViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    layout();
}

void LXRadarSearchViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    UIViewController::didRotateFromInterfaceOrientation(from);
    layout();
}

void LXRadarSearchViewController::layoutForErrorWithDelta(double) {
    if (!m_scrollView) {
        return;
    }
    double top = topLayoutGuide().length;
    if (notificationShown(*this)) {
        top += noticeHeight(*this);
    }
    m_scrollView->setContentInset({top, 0, 0, 0});
    m_scrollView->setScrollIndicatorInsets({top, 0, 0, 0});
}

CoordinateBounds LXRadarSearchViewController::searchBounds() const {
    return CoordinateBounds(m_visibleRegion.nearLeft, m_visibleRegion.farRight)
        .including(m_visibleRegion.nearRight)
        .including(m_visibleRegion.farLeft);
}

void LXRadarSearchViewController::buttonTapped(UIButton& button) {
    std::shared_ptr<LXAppServices> app = LXAppServices::shared();
    if (app && app->internetReachable() && !app->internetReachable()->isReachable()) {
        presentErrorWithTitle(*this, NSLocalizedString(kNoNetworkKey));
        return;
    }
    const int tag = button.tag();
    std::string type;
    if (tag >= 0 && static_cast<size_t>(tag) < m_radarTypes.size()) {
        type = m_radarTypes[static_cast<size_t>(tag)][0];
        AnalyticsClient::sharedClient().logEvent(kSearchEvent, {{"type", type}});
    }
    std::weak_ptr<UIViewController> weak = weak_from_this();
    std::weak_ptr<LXRadarSearchViewControllerDelegate> delegate = m_delegate;
    LXJavascriptBridge::sharedBridge().radarSearchWithType(
        type, searchBounds(),
        [weak, delegate](std::optional<nlohmann::json> result, std::optional<std::string> error) {
            auto alive = std::static_pointer_cast<LXRadarSearchViewController>(weak.lock());
            if (!result) {
                // A screen closed meanwhile has nothing left to show the error on.
                if (alive) {
                    presentErrorWithTitle(*alive, error.value_or(""));
                    alive->setLoadingButton(nullptr);
                }
                return;
            }
            LXLocationManager::sharedManager().setCurrentLocationTrackingMode(0);
            auto map = delegate.lock();
            if (map && map->searchAutocompleteViewController()) {
                map->searchAutocompleteViewController()->clearInputFields();
            }
            if (alive && alive->isPresentedByDelegate()) {
                alive->dismiss();
            }
            // The search screen lists what the map shows, row i being marker i.
            nlohmann::json places = LXSearchManager::usablePlaces(result);
            LXSearchManager::sharedManager().loadSearchResponse(places);
            LXMapOverlayManager& overlays = LXMapOverlayManager::sharedManager();
            if (std::shared_ptr<MapView> mapView = overlays.mapView()) {
                mapView->setSelectedMarker(overlays.searchMarkerAtIndex(0));
            }
            if (map && map->searchAutocompleteViewController()) {
                map->searchAutocompleteViewController()->setSearchAutocomplete(std::move(places));
            }
        });
    setLoadingButton(&button);
}

bool LXRadarSearchViewController::isPresentedByDelegate() const {
    auto map = m_delegate.lock();
    if (!map) {
        return false;
    }
    UIViewController* presented = map->radarSearchPresenter().presentedViewController();
    return presented && (presented == this || presented == navigationController());
}

void LXRadarSearchViewController::setLoadingButton(UIButton* button) {
    if (!m_scrollView) {
        return;
    }
    for (const auto& tile : m_scrollView->subviews()) {
        if (auto* indicator = dynamic_cast<UIActivityIndicatorView*>(tile->viewWithTag(kIndicatorTag))) {
            indicator->stopAnimating();
        }
        if (UIView* image = tile->viewWithTag(kImageTag)) {
            image->setHidden(false);
        }
    }
    if (!button || !button->superview()) {
        return;
    }
    UIView* tile = button->superview();
    if (auto* indicator = dynamic_cast<UIActivityIndicatorView*>(tile->viewWithTag(kIndicatorTag))) {
        indicator->startAnimating();
    }
    if (UIView* image = tile->viewWithTag(kImageTag)) {
        image->setHidden(true);
    }
}

int LXRadarSearchViewController::loadingTileIndex() const {
    for (size_t i = 0; i < m_arrayOfTiles.size(); ++i) {
        auto* indicator =
            dynamic_cast<UIActivityIndicatorView*>(m_arrayOfTiles[i]->viewWithTag(kIndicatorTag));
        if (indicator && indicator->isAnimating()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void LXRadarSearchViewController::dismiss() {
    if (auto map = m_delegate.lock()) {
        // Results that come while the screen still arrives close it once it is in.
        dismissPresentedViewControllerWhenSettled(map->radarSearchPresenter(), true);
    }
}
