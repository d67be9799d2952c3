#include "map/LXInfoWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/companion/Ratewick.h"
#include "core/managers/LXBookmarkManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/managers/LXDirectionsRecord.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXMapScreen.h"
#include "core/managers/LXMarker.h"
#include "core/settings/LXProjectSettings.h"
#include "core/ui/LXAppServices.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/NSString_LX_URLEncoding.h"
#include "core/ui/UIFont_additions.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIViewController_additions.h"
#include "core/ui/UIView_additions.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "map/LXExpandedInfoWindowButton.h"
#include "map/LXMapView.h"
#include "map/LXMapViewController.h"
#include "map/UIButton_directions.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "platform/styledtext/StyledText.h"
#include "platform/styledtext/StyledTextContentView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "screens/LXBookmarkNameViewController.h"
#include "screens/LXSearchAutocompleteViewController.h"

namespace {

constexpr const char* kSmallLineFormat = "<br><span style=\"font-size:8px\">%@</span>";
constexpr const char* kCentredFormat = "<span style=\"text-align:center\">%@</span>";
constexpr const char* kDefaultSystemMapsHost = "https://maps.apple.com/";

constexpr UIEdgeInsets kBubbleCapInsets{10, 10, 15, 10};
constexpr double kTextInset = 4;
constexpr double kLeftIconAllowance = 37;
constexpr double kNoLeftIconAllowance = 10;
constexpr double kRightIconAllowance = 27;
constexpr double kMenuTitleFontSize = 16;
constexpr double kMenuContentWidth = 190;
constexpr double kMenuMargin = 10;
constexpr double kMenuRowCentreX = 105;
constexpr double kMenuFirstRowOffset = 41;
constexpr double kMenuRowPitch = 35;
// Below the last row: the pointer and a margin.
constexpr double kMenuBottom = 9 + 8;
// The naming screen's sheet: the field and its margins under the bar.
constexpr CGSize kBookmarkNameSize{320, 86};

std::string L(const std::string& key) {
    return NSLocalizedString(key);
}

std::string escapedText(const std::optional<std::string>& text) {
    return escapedForHTML(text.value_or(""));
}

std::optional<std::string> recordText(const nlohmann::json* record, const char* key) {
    return record ? directionsRecordText(*record, key) : std::nullopt;
}

bool isRouteKind(LXMarkerType type) {
    return type == LXMarkerTypeDirectionsStep || type == LXMarkerTypeRouteEnd;
}

std::shared_ptr<UIImageView> makeBubbleHalf(const char* name) {
    auto image = UIImage::imageNamed(name);
    auto view =
        std::make_shared<UIImageView>(image ? image->resizableImageWithCapInsets(kBubbleCapInsets) : nullptr);
    view->setAlpha(LXMapViewElement::alphaForBackground());
    view->setAutoresizingMask(UIViewAutoresizingNone);
    return view;
}

// The map screen the app handed to the services: the bubble's menu acts on it.
std::shared_ptr<LXMapViewController> mapScreen() {
    return std::dynamic_pointer_cast<LXMapViewController>(LXMapScreen::shared());
}

}  // namespace

// Every recogniser of the bubble works alongside the map's own.
class LXInfoWindow::GestureDelegate : public UIGestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return true; }
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer&,
                                                            UIGestureRecognizer&) override {
        return true;
    }
    bool shouldReceiveTouch(UIGestureRecognizer&, const UITouch&) override { return true; }
};

LXInfoWindow::LXInfoWindow() : m_gestureDelegate(std::make_shared<GestureDelegate>()) {
    m_leftImageView = makeBubbleHalf("bubble_left");
    m_rightImageView = makeBubbleHalf("bubble_right");

    auto makeIcon = [](std::shared_ptr<UIGestureRecognizer>& tap) {
        auto icon = std::make_shared<UIImageView>();
        icon->setFrame(CGRectMake(0, 0, kIconSide, kIconSide));
        icon->setUserInteractionEnabled(true);
        tap = std::make_shared<UITapGestureRecognizer>();
        icon->addGestureRecognizer(tap);
        return icon;
    };
    m_leftIcon = makeIcon(m_leftIconTap);
    m_rightIcon = makeIcon(m_rightIconTap);

    m_textView = std::make_shared<StyledTextContentView>(CGRectZero);
    m_textView->setBackgroundColor(UIColor::clearColor());
    m_textView->setEdgeInsets({kTextInset, kTextInset, kTextInset, kTextInset});
    m_textView->setAutoresizingMask(UIViewAutoresizingNone);
    auto bodyTap =
        std::make_shared<UITapGestureRecognizer>([this](UIGestureRecognizer&) { markerBodyTapped(); });
    bodyTap->setDelegate(m_gestureDelegate);
    m_textView->addGestureRecognizer(bodyTap);

    addSubview(m_leftImageView);
    addSubview(m_rightImageView);
    addSubview(m_leftIcon);
    addSubview(m_rightIcon);
    addSubview(m_textView);
}

LXInfoWindow::~LXInfoWindow() = default;

// --- Loading and layout ---

void LXInfoWindow::loadMarker(std::shared_ptr<LXMarker> marker) {
    std::optional<LXMarker::MarkerHash> hash;
    if (marker) {
        hash = marker->markerHash();
    }
    // The hash alone would miss a different marker that happens to share it.
    if (marker == m_marker && hash == m_markerHash) {
        return;
    }
    bool staysOnCurrentLocation = m_marker && marker &&
                                  m_marker->markerType() == LXMarkerTypeCurrentLocation &&
                                  marker->markerType() == LXMarkerTypeCurrentLocation;
    if (!staysOnCurrentLocation) {
        m_expanded = false;
    }
    m_marker = std::move(marker);
    m_markerHash = std::move(hash);
    layout();
}

void LXInfoWindow::layout() {
    hideBothIcons();
    if (m_expanded) {
        layoutForExpandedView();
    } else {
        layoutForNormalView();
    }
    layoutBubbleImages();

    const CGRect box = bounds();
    // Centred on the body: the bubble without its pointer.
    const double iconY = (box.size.height - kPointerHeight) * 0.5 - kIconSide / 2;
    m_leftIcon->setFrame(m_leftIcon->image() ? CGRectMake(5, iconY, kIconSide, kIconSide) : CGRectZero);
    m_rightIcon->setFrame(m_rightIcon->image() ? CGRectMake(box.size.width - 8 - kIconSide, std::trunc(iconY),
                                                            kIconSide, kIconSide)
                                               : CGRectZero);
}

void LXInfoWindow::layoutBubbleImages() {
    const CGSize size = bounds().size;
    m_leftImageView->setFrame(CGRectMake(0, 0, size.width / 2, size.height));
    m_rightImageView->setFrame(CGRectMake(size.width / 2, 0, size.width / 2, size.height));
}

void LXInfoWindow::layoutForNormalView() {
    removeExpandedElements();
    removeSwypeGestureRecognisers();
    m_textView->setAlpha(1);

    StyledTextOptions options;
    options.defaultFontFamily = defaultFontName();
    options.defaultTextColor = "white";
    options.textSizeMultiplier = 1.2;
    options.lineHeightMultiplier = 1.2;
    m_textView->setAttributedString(StyledText::fromHTML(stringForCurrentMarker(), options));

    if (m_marker) {
        const LXMarkerType kind = m_marker->markerType();
        if (isRouteKind(kind)) {
            const int64_t index = m_marker->index();
            if (index == 0) {
                showRightArrow();
            } else if (m_marker->count() == index + 1) {
                showCross();
                showLeftArrow();
            } else {
                showLeftArrow();
                showRightArrow();
            }
        } else {
            showDisclosure();
            if (m_marker->streetViewStatus() == LXStreetViewStatusAvailable) {
                showStreetViewActive();
            } else {
                showStreetViewDisabled();
            }
            if (kind == LXMarkerTypeSearchResult) {
                addSwipeGestureRecognisersForSearch();
            }
        }
    }

    const bool hasLeft = m_leftIcon->image() != nullptr;
    const bool hasRight = m_rightIcon->image() != nullptr;
    const double allowance =
        (hasLeft ? kLeftIconAllowance : kNoLeftIconAllowance) + (hasRight ? kRightIconAllowance : 0);

    // The narrowest width that needs no more lines than the widest one: a
    // short title then makes a small bubble, a long one a balanced block.
    double width = kMaximumTextWidth - allowance;
    CGSize textSize = m_textView->suggestedFrameSizeToFitEntireStringConstraintedToWidth(width);
    while (width - kTextWidthStep >= kMinimumTextWidth) {
        CGSize narrower =
            m_textView->suggestedFrameSizeToFitEntireStringConstraintedToWidth(width - kTextWidthStep);
        if (narrower.height > textSize.height) {
            break;
        }
        width -= kTextWidthStep;
        textSize = narrower;
    }

    m_textView->setFrame(CGRectMake(hasLeft ? 32 : 5, 2, textSize.width + 10, textSize.height));
    const double height = std::max(textSize.height + kPointerHeight, kMinimumHeight);
    CGRect frame = m_textView->frame();
    frame.origin.y += ((height - kPointerHeight) - textSize.height) * 0.5 - 1;
    setCenterAndIntegralise(*m_textView, CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));

    setBounds(CGRectMake(0, 0, allowance + textSize.width + 10, height));
}

void LXInfoWindow::layoutForExpandedView() {
    removeExpandedElements();
    m_textView->setAlpha(0);
    hideBothIcons();

    const double titleHeight = addMenuHeader(titleForExpandedView());
    const LXMarkerType kind = m_marker ? m_marker->markerType() : LXMarkerTypePanorama;
    std::vector<MenuRow> rows = {
        {L("STREET_VIEW_PLACE_FUNCTION_DIRECTIONS_FROM"), &LXInfoWindow::directionsFrom},
        {L("STREET_VIEW_PLACE_FUNCTION_DIRECTIONS_TO"), &LXInfoWindow::directionsTo},
        kind == LXMarkerTypeBookmark
            ? MenuRow{L("PLACE_DETAILS_HEADING_REMOVE_BOOKMARK"), &LXInfoWindow::removeBookmark}
            : MenuRow{L("PLACE_DETAILS_HEADING_ADD_BOOKMARK"), &LXInfoWindow::addBookmark},
        {L("GENERIC_SHARE"), &LXInfoWindow::layoutForShareView},
    };
    MenuRow streetView{L("GENERIC_STREET_VIEW"), &LXInfoWindow::streetViewTapped, kMenuLastRowTag};
    switch (kind) {
        case LXMarkerTypeDroppedPin:
            rows.push_back({L("PLACE_DETAILS_HEADING_REMOVE_PIN"), &LXInfoWindow::removePin});
            rows.push_back(streetView);
            break;
        case LXMarkerTypeBookmark:
            rows.push_back({L("PLACE_DETAILS_HEADING_REMOVE_PIN"), &LXInfoWindow::removeBookmarkPin});
            rows.push_back(streetView);
            break;
        case LXMarkerTypeSearchResult:
            rows.push_back({L("PLACE_DETAILS_HEADING_CLEAR_SEARCH"), &LXInfoWindow::clearSearch});
            rows.push_back(streetView);
            break;
        default:
            rows.push_back(streetView);
            break;
    }
    addMenuRows(rows, titleHeight);
    renderOnMap();
}

void LXInfoWindow::layoutForShareView() {
    removeExpandedElements();
    m_textView->setAlpha(0);
    hideBothIcons();

    const double titleHeight = addMenuHeader(L("GENERIC_SHARE"));
    addMenuRows(
        {
            {L("STREET_VIEW_PLACE_FUNCTION_SHARE_FACEBOOK"), &LXInfoWindow::shareFacebook},
            {L("STREET_VIEW_PLACE_FUNCTION_SHARE_TWITTER"), &LXInfoWindow::shareTwitter},
            {L("STREET_VIEW_PLACE_FUNCTION_SHARE_EMAIL"), &LXInfoWindow::shareEmail},
            {L("STREET_VIEW_PLACE_FUNCTION_SHARE_MESSAGE"), &LXInfoWindow::shareSMS},
            {L("STREET_VIEW_PLACE_FUNCTION_SHARE_COPY_LINK"), &LXInfoWindow::shareCopy, kMenuLastRowTag},
        },
        titleHeight);
    layoutBubbleImages();
    renderOnMap();
}

double LXInfoWindow::addMenuHeader(const std::string& title) {
    auto label = std::make_shared<UILabel>(CGRectMake(kMenuMargin, kMenuMargin, kMenuContentWidth, 0));
    label->setTag(kMenuTitleTag);
    label->setNumberOfLines(0);
    label->setFont(appWideDefaultFontWithSize(kMenuTitleFontSize));
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setText(title);
    const double height =
        label->sizeThatFits(CGSizeMake(kMenuContentWidth, std::numeric_limits<double>::infinity())).height;
    label->setFrame(CGRectMake(kMenuMargin, kMenuMargin, kMenuContentWidth, height));
    addSubview(label);

    auto divider = std::make_shared<UIView>(CGRectMake(kMenuMargin, height + 13, kMenuContentWidth, 1));
    divider->setTag(kMenuDividerTag);
    divider->setBackgroundColor(UIColor::whiteColor());
    addSubview(divider);
    return height;
}

void LXInfoWindow::addMenuRows(const std::vector<MenuRow>& rows, double titleHeight) {
    double bottom = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        auto action = rows[k].action;
        auto button = std::make_shared<LXExpandedInfoWindowButton>(
            this, [this, action](UIControl&, const UIEvent*) { (this->*action)(); }, rows[k].title);
        button->setTag(rows[k].tag);
        button->setCenter(CGPointMake(
            kMenuRowCentreX, titleHeight + kMenuFirstRowOffset + kMenuRowPitch * static_cast<double>(k)));
        addSubview(button);
        if (rows[k].tag == kMenuLastRowTag) {
            bottom = CGRectGetMaxY(button->frame());
        }
    }
    setBounds(CGRectMake(0, 0, kMenuWidth, bottom + kMenuBottom));
}

void LXInfoWindow::removeExpandedElements() {
    const auto subviews = this->subviews();
    for (const auto& view : subviews) {
        if (dynamic_cast<LXExpandedInfoWindowButton*>(view.get()) || view->tag() == kMenuTitleTag ||
            view->tag() == kMenuDividerTag) {
            view->removeFromSuperview();
        }
    }
}

void LXInfoWindow::hideBothIcons() {
    m_leftIcon->setImage(nullptr);
    m_rightIcon->setImage(nullptr);
}

void LXInfoWindow::removeSwypeGestureRecognisers() {
    const auto recognizers = gestureRecognizers();
    for (const auto& recognizer : recognizers) {
        if (dynamic_cast<UISwipeGestureRecognizer*>(recognizer.get())) {
            removeGestureRecognizer(recognizer.get());
        }
    }
}

void LXInfoWindow::addSwipe(uint32_t direction, void (LXInfoWindow::*action)()) {
    auto swipe = std::make_shared<UISwipeGestureRecognizer>(
        [this, action](UIGestureRecognizer&) { (this->*action)(); });
    swipe->setDirection(direction);
    swipe->setDelegate(m_gestureDelegate);
    addGestureRecognizer(swipe);
}

void LXInfoWindow::addSwipeGestureRecognisersForSearch() {
    removeSwypeGestureRecognisers();
    addSwipe(UISwipeGestureRecognizerDirectionRight, &LXInfoWindow::selectNext);
    addSwipe(UISwipeGestureRecognizerDirectionLeft, &LXInfoWindow::selectPrevious);
}

// --- Icons ---

void LXInfoWindow::setIcon(Side side, const std::string& imageName, bool aspectFit,
                           void (LXInfoWindow::*action)()) {
    UIImageView& icon = side == Side::Left ? *m_leftIcon : *m_rightIcon;
    UIGestureRecognizer& tap = side == Side::Left ? *m_leftIconTap : *m_rightIconTap;
    icon.setImage(UIImage::imageNamed(imageName));
    icon.setContentMode(aspectFit ? UIViewContentMode::ScaleAspectFit : UIViewContentMode::Center);
    tap.removeAllTargets();
    tap.addTarget([this, action](UIGestureRecognizer&) { (this->*action)(); });
}

void LXInfoWindow::showLeftArrow() {
    setIcon(Side::Left, "previous_route_step", false, &LXInfoWindow::previousDirectionTapped);
    addSwipe(UISwipeGestureRecognizerDirectionLeft, &LXInfoWindow::previousDirectionTapped);
}

void LXInfoWindow::showRightArrow() {
    setIcon(Side::Right, "next_route_step", false, &LXInfoWindow::nextDirectionTapped);
    addSwipe(UISwipeGestureRecognizerDirectionRight, &LXInfoWindow::nextDirectionTapped);
}

void LXInfoWindow::showCross() {
    setIcon(Side::Right, "thin_cross", false, &LXInfoWindow::removeDirectionsTapped);
}

void LXInfoWindow::showDisclosure() {
    setIcon(Side::Right, "diclosure_arrow", false, &LXInfoWindow::disclosureTapped);
}

void LXInfoWindow::showStreetViewActive() {
    setIcon(Side::Left, "pin_man_blue", true, &LXInfoWindow::streetViewTapped);
}

void LXInfoWindow::showStreetViewDisabled() {
    setIcon(Side::Left, "pin_man_blue_grey", true, &LXInfoWindow::streetViewTapped);
}

// --- Texts ---

std::string LXInfoWindow::stringForCurrentMarker() const {
    if (!m_marker) {
        return "";
    }
    const auto& address = m_marker->address();
    const bool hasAddress = address && !address->empty();
    auto bold = [](const std::string& text) { return stringWithFormat("<b>%@</b>", escapedForHTML(text)); };
    auto smallLine = [&]() {
        return hasAddress ? stringWithFormat(kSmallLineFormat, escapedForHTML(*address)) : "";
    };
    const nlohmann::json* record = m_marker->directionsStep().get();

    switch (m_marker->markerType()) {
        case LXMarkerTypeCurrentLocation:
            return bold(L("GENERIC_CURRENT_LOCATION")) + smallLine();
        case LXMarkerTypeDroppedPin:
            return bold(L("PIN_TITLE_DROPPED_PIN")) + smallLine();
        case LXMarkerTypeBookmark:
            return stringWithFormat("<b>%@</b><br><span style=\"font-size:8px\">%@</span>",
                                    escapedForHTML(L("PIN_TITLE_BOOKMARK")),
                                    escapedForHTML(m_marker->title()));
        case LXMarkerTypeSearchResult:
            return bold(m_marker->title()) + smallLine();
        case LXMarkerTypeRouteEnd:
            return stringWithFormat(kCentredFormat,
                                    stringWithFormat("<b>%@</b> %@<br>(%@, %@)",
                                                     escapedForHTML(L("DIRECTIONS_SUMMARY_DESTINATION")),
                                                     escapedText(recordText(record, "destination")),
                                                     escapedText(recordText(record, "distance")),
                                                     escapedText(recordText(record, "duration"))));
        case LXMarkerTypeDirectionsStep:
            return stringForDirectionsStep(record ? *record : nlohmann::json());
        default:
            return escapedForHTML(L("PIN_TITLE_MAP_PIN"));
    }
}

std::string LXInfoWindow::titleForExpandedView() const {
    switch (m_marker ? m_marker->markerType() : LXMarkerTypePanorama) {
        case LXMarkerTypeCurrentLocation:
            return L("GENERIC_CURRENT_LOCATION");
        case LXMarkerTypeDroppedPin:
            return L("PIN_TITLE_DROPPED_PIN");
        case LXMarkerTypeBookmark:
            return m_marker->title();
        case LXMarkerTypeSearchResult:
            return m_marker->address().value_or("");
        default:
            return L("PIN_TITLE_MAP_PIN");
    }
}

LXShareablePlace LXInfoWindow::shareablePlace() const {
    LXShareablePlace place;
    if (m_marker) {
        place = LXShareablePlace::fromMarker(*m_marker, 0);
        place.position = coordinateValue(stringWithCLLocationCoordinate(m_marker->position()));
    }
    if (auto map = this->map()) {
        place.zoom = map->camera().zoom;
    }
    return place;
}

std::string LXInfoWindow::placeName() const {
    return LXPlaceSharing::placeName(shareablePlace());
}

std::string LXInfoWindow::urlForShare() const {
    return LXPlaceSharing::urlForShare(shareablePlace());
}

std::string LXInfoWindow::stringForShare() const {
    return LXPlaceSharing::stringForShare(shareablePlace());
}

std::string LXInfoWindow::stringForShareExt() const {
    return LXPlaceSharing::stringForShareExt(shareablePlace());
}

std::string LXInfoWindow::stringForDirections() const {
    if (!m_marker) {
        return "";
    }
    const auto& address = m_marker->address();
    if (address && !address->empty()) {
        return *address;
    }
    return stringWithCLLocationCoordinate(m_marker->position());
}

// --- Actions ---

void LXInfoWindow::previousDirectionTapped() {
    if (m_marker) {
        LXDirectionsManager::sharedManager().selectStepAtIndex(m_marker->index() - 1);
    }
}

void LXInfoWindow::nextDirectionTapped() {
    if (m_marker) {
        LXDirectionsManager::sharedManager().selectStepAtIndex(m_marker->index() + 1);
    }
}

void LXInfoWindow::removeDirectionsTapped() {
    LXDirectionsManager::sharedManager().clearCurrentDirections();
    Ratewick::userDidSignificantEvent(true);
}

void LXInfoWindow::streetViewTapped() {
    AnalyticsClient::sharedClient().logEvent("Street View Man Tapped");
    auto map = this->map();
    if (map && m_marker) {
        map->didTapStreetViewForMarker(*m_marker);
    }
}

void LXInfoWindow::disclosureTapped() {
    if (LXProjectSettings::appModeIsEqual(1)) {
        m_expanded = true;
        layout();
        return;
    }
    auto map = this->map();
    if (map && m_marker) {
        map->didTapExpandForMarker(*m_marker);
    }
}

void LXInfoWindow::markerBodyTapped() {
    if (m_expanded || !m_marker || isRouteKind(m_marker->markerType())) {
        return;
    }
    disclosureTapped();
}

void LXInfoWindow::selectNext() {
    if (m_marker) {
        LXMapOverlayManager::sharedManager().zoomForSearchResultAtIndex(m_marker->index() + 1);
    }
}

void LXInfoWindow::selectPrevious() {
    if (m_marker) {
        LXMapOverlayManager::sharedManager().zoomForSearchResultAtIndex(m_marker->index() - 1);
    }
}

void LXInfoWindow::directionsFrom() {
    showDirectionsAlert(true);
}

void LXInfoWindow::directionsTo() {
    showDirectionsAlert(false);
}

void LXInfoWindow::showDirectionsAlert(bool from) {
    auto self = std::static_pointer_cast<LXInfoWindow>(weak_from_this().lock());
    auto alert = std::make_shared<UIAlertView>(L("GENERIC_DIRECTIONS"), "",
                                               std::weak_ptr<UIAlertViewDelegate>(self), L("GENERIC_CANCEL"),
                                               std::vector<std::string>{L("APP_NAME_APPLE_MAPS")});
    alert->show();
    const std::string host = Settings::shared().valueOr(kSystemMapsHostSetting, kDefaultSystemMapsHost);
    m_directionsURLSV = host + stringWithFormat(from ? "?saddr=%@" : "?daddr=%@",
                                                urlEncodeUsingEncoding(stringForDirections()));
    AnalyticsClient::sharedClient().logEvent(from ? "SV Directions Tapped - Shown" : "SV Directions Tapped");
}

void LXInfoWindow::alertViewClickedButtonAtIndex(UIAlertView& alertView, int buttonIndex) {
    if (alertView.title() != L("GENERIC_DIRECTIONS")) {
        return;
    }
    if (buttonIndex == alertView.cancelButtonIndex()) {
        AnalyticsClient::sharedClient().logEvent("SV Directions Tapped - Cancel");
    } else if (buttonIndex == alertView.firstOtherButtonIndex() && m_directionsURLSV) {
        AnalyticsClient::sharedClient().logEvent("SV Directions Tapped - Apple Maps");
        LXLog("{}", *m_directionsURLSV);
        UIApplication::sharedApplication().openURL(*m_directionsURLSV);
    }
}

void LXInfoWindow::addBookmark() {
    std::shared_ptr<LXMapViewController> screen = mapScreen();
    if (!m_marker || !screen) {
        return;
    }
    auto naming = std::make_shared<LXBookmarkNameViewController>(
        m_marker->address().value_or(""), stringWithCLLocationCoordinate(m_marker->position()), screen.get());
    auto container = std::make_shared<LXModalNavigationController>(naming);
    configureColourSchemeWithTranslucency(container->navigationBar(), true);
    // A small sheet over the map on a tablet; a phone shows it full screen.
    // The screen holds the size, so the sheet follows it when the screen
    // makes room for a notice.
    container->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    setSizeForModalPresentation(*naming, kBookmarkNameSize);
    ::presentViewController(*screen, container, true, true, nullptr);
}

void LXInfoWindow::removeBookmark() {
    if (m_marker) {
        LXBookmarkManager::sharedManager().removeBookmarkWithTitle(m_marker->title());
    }
}

void LXInfoWindow::removePin() {
    if (auto screen = mapScreen()) {
        screen->removeDroppedMarker();
    }
}

void LXInfoWindow::removeBookmarkPin() {
    if (auto screen = mapScreen()) {
        screen->removeBookmarkMarker();
    }
}

void LXInfoWindow::clearSearch() {
    LXMapOverlayManager::sharedManager().removeAllSearchMarkers();
    if (auto screen = mapScreen()) {
        screen->hideDetailViewAnimated(true);
        if (const auto& search = screen->searchAutocompleteViewController()) {
            search->setSearchAutocomplete(nlohmann::json::array());
        }
    }
    Ratewick::userDidSignificantEvent(true);
}

// --- Sharing ---

LXPlaceSharing& LXInfoWindow::sharing() {
    if (!m_sharing) {
        // Held weakly by the closures: the bubble owns its sharing, not the other way round.
        auto weakSelf =
            std::weak_ptr<LXInfoWindow>(std::static_pointer_cast<LXInfoWindow>(weak_from_this().lock()));
        m_sharing = std::make_shared<LXPlaceSharing>(
            [weakSelf] {
                auto self = weakSelf.lock();
                return self ? self->shareablePlace() : LXShareablePlace{};
            },
            []() -> UIViewController* {
                std::shared_ptr<LXAppServices> app = LXAppServices::shared();
                return app ? app->navigationController().get() : nullptr;
            },
            LXPlaceSharing::Options::infoWindow());
        m_sharing->setFinishedHandler([weakSelf](LXPlaceSharing::Target target, bool) {
            if (auto self = weakSelf.lock()) {
                self->shareFinished(target);
            }
        });
    }
    return *m_sharing;
}

void LXInfoWindow::shareFinished(LXPlaceSharing::Target target) {
    collapse();
    renderOnMap();
    AnalyticsClient::sharedClient().logEvent(std::string("Shared - ") + LXPlaceSharing::targetName(target));
}

void LXInfoWindow::shareFacebook() {
    sharing().shareFacebook();
}

void LXInfoWindow::shareTwitter() {
    sharing().shareTwitter();
}

void LXInfoWindow::shareEmail() {
    sharing().shareEmail();
}

void LXInfoWindow::shareSMS() {
    sharing().shareSMS();
}

void LXInfoWindow::shareCopy() {
    sharing().shareCopy();
}

void LXInfoWindow::collapse() {
    m_expanded = false;
    layout();
}

void LXInfoWindow::renderOnMap() {
    if (auto map = this->map()) {
        map->renderInfoWindow();
    }
}
