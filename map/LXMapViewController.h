#pragma once
// The map screen: the root of the navigation stack, made once at launch and
// kept for the process. It owns the main map, the toolbar, the bar items with
// the search field, the directions strip, the place-details panel (a child
// panel on a regular-width iPad, a sheet elsewhere) and the screens it
// presents; it lays them out for each size class and edition, and it is the
// map's delegate: taps, long-press pins, marker taps, the current-location
// marker's geocoding, street-level checks and the map buttons.
//
// Answers of the geocoder and of street-level checks land only on the marker
// they were asked for: a pin replaced meanwhile, or a current-location check
// overtaken by a newer one, drops them.
//
// One file per job: LXMapViewController.cpp (building, appearing, layout, what
// the services ask), _BarItems (the items and their actions), _SearchField
// (the field's sizing and the search screen), _DetailsPanel (the place-details
// panel), _MapEvents (the map's events, pins, marker taps, the current-location
// marker, the map buttons), _StreetLevel (street-level checks and the
// street-level screen) and _Bookmarks (the bookmark list and the bookmark marker).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/managers/LXMapScreen.h"
#include "map/LXMapView.h"
#include "map/LXMapViewDelegate.h"
#include "platform/addressbook/ABPeoplePickerNavigationController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/location/CLLocationCoordinate2D.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIViewController.h"
#include "screens/LXDirectionsViewControllerDelegate.h"
#include "screens/LXMapLocationViewControllerDelegate.h"
#include "screens/LXPlaceDetailsViewControllerDelegate.h"
#include "screens/LXRadarSearchViewControllerDelegate.h"
#include "screens/LXSearchAutocompleteViewController.h"
#include "screens/LXStreetViewViewControllerDelegate.h"

class LXBarButtonItem;
class LXDirectionsOverlay;
class LXDirectionsViewController;
class LXMarker;
class LXModalNavigationController;
class LXModalSearchNavigationController;
class LXPlaceDetailsViewController;
class LXSearchAutocompleteViewController;
class LXSearchTextField;
class UIBarButtonItem;
class UIPopoverPresentationController;
class UIToolbar;
class UIPopoverPresentationController;

class LXMapViewController : public UIViewController,
                            public LXMapViewDelegate,
                            public LXStreetViewViewControllerDelegate,
                            public LXSearchAutocompleteViewControllerDelegate,
                            public LXDirectionsViewControllerDelegate,
                            public LXPlaceDetailsViewControllerDelegate,
                            public LXRadarSearchViewControllerDelegate,
                            public LXMapLocationViewControllerDelegate,
                            public ABPeoplePickerNavigationControllerDelegate,
                            public UINavigationControllerDelegate,
                            public LXMapScreen {
public:
    static constexpr double kToolbarHeight = 44;
    static constexpr CGSize kDetailPanelSize{320, 568};
    static constexpr double kDetailPanelMinimumX = 20;
    static constexpr double kDetailFadeDuration = 0.4;
    // The current-location geocode throttle: seconds while its marker is
    // selected, else; metres it must have moved; the stand-still multiple.
    static constexpr double kSelectedGeocodeInterval = 7;
    static constexpr double kGeocodeInterval = 30;
    static constexpr double kGeocodeDistance = 12;
    static constexpr double kStandStillFactor = 4;
    static constexpr double kCurrentLocationRefreshDelay = 0.01;
    static constexpr const char* kStreetViewManDraggedEvent = "Street View Man Dragged";

    LXMapViewController();
    ~LXMapViewController() override;

    std::string className() const override { return "LXMapViewController"; }

    // --- UIKit ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    void willTransitionToTraitCollection(const UITraitCollection& collection) override;
    UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::LightContent; }
    // Empties the shared URL cache.
    void didReceiveMemoryWarning() override;

    // --- What the services ask of the map screen (LXMapScreen), and the
    // screens it presents through their delegates ---
    std::shared_ptr<MapView> mainMapView() const override { return m_mapView; }
    void animateMainMapToFitBounds(const CoordinateBounds& bounds) override;
    double zoomLevelRequiredForBounds(const CoordinateBounds& bounds) const override;
    void renderInfoWindow() override;
    void mainMapDidTapMarker(LXMarker& marker) override;
    double screenWidth() override { return view()->bounds().size.width; }
    std::shared_ptr<LXDirectionsStrip> directionsStrip() const override;
    void directionsTapped() override { directionsTapped(nullptr); }
    bool detailViewShown() const override;
    bool detailViewIsChild() const override;
    void hideDetailViewAnimated(bool animated) override;
    // Geocodes the current-location marker and checks its street level when
    // it is selected and due (the throttle above).
    void updateDetailsForCurrentLocationMarker() override;

    // --- What other screens reach ---
    const std::shared_ptr<LXMapView>& mapView() const { return m_mapView; }
    const std::shared_ptr<LXDirectionsOverlay>& directionsOverlay() const { return m_directionsOverlay; }
    const std::shared_ptr<LXPlaceDetailsViewController>& detailViewController() const {
        return m_detailViewController;
    }
    const std::shared_ptr<LXSearchAutocompleteViewController>& searchAutocompleteViewController()
        const override {
        return m_searchAutocompleteViewController;
    }
    void showDetailView();
    // Opens the directions screen and returns it.
    std::shared_ptr<LXDirectionsViewController> directionsTapped(const void* sender);
    // Place details: the place becomes the start or the end of directions, and the directions screen opens.
    void makeDirectionsFrom(const std::string& place) override;
    void makeDirectionsTo(const std::string& place) override;
    // On a tablet, the directions popover takes its screen's size again.
    void updateDirectionsPopoverSizeAnimated(bool animated) override;
    // The nearby-search screen's presenter: this screen.
    UIViewController& radarSearchPresenter() override { return *this; }
    // The main edition's more item: the more-tools screen as a form sheet.
    void moreTapped();
    // The sibling edition's help item.
    void forceShowHelp();
    // The search screen in its popover (full screen where the traits are compact); nothing while it shows.
    void presentSearchViewController();
    // The directions screen changed what the search screen might list.
    void reloadAutocomplete();
    // The contacts item: the system's people picker; a chosen address becomes a text search.
    void contactsTapped();

    // --- The search screen's delegate ---
    void navBarTextFieldStartedEditing() override;
    std::shared_ptr<MapView> searchMapView() const override;
    UIPopoverPresentationController* searchPopoverController() const override {
        return m_searchPopoverController;
    }
    UIViewController* searchErrorPresenter() override { return this; }

    // --- The people picker (its delegate and its navigation delegate) ---
    void peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController& picker) override;
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
        ABPeoplePickerNavigationController& picker, const ABRecordRef& person) override;
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
        ABPeoplePickerNavigationController& picker, const ABRecordRef& person, ABPropertyID property,
        ABMultiValueIdentifier identifier) override;
    void peoplePickerNavigationControllerDidSelectPerson(ABPeoplePickerNavigationController& picker,
                                                         const ABRecordRef& person, ABPropertyID property,
                                                         ABMultiValueIdentifier identifier) override;
    void willShowViewController(UINavigationController& navigationController,
                                UIViewController& viewController, bool animated) override;
    const std::shared_ptr<LXMarker>& droppedMarker() const { return m_droppedMarker; }
    void removeDroppedMarker() override;
    void removeBookmarkMarker() override;

    // --- Bookmarks (LXMapViewController_Bookmarks.cpp) ---
    // The bookmarks item: the bookmark list in a popover at the item.
    void bookmarksTapped();
    // Closes the bookmark list and shows the bookmark on the map; a title no
    // longer among the bookmarks (or whose place cannot be read) is ignored.
    void showBookmarkWithTitle(const std::string& title) override;
    // Stops following the location and puts the bookmark marker (grey, in
    // place of any earlier one) at `coordinate`, centred and selected; its
    // street level is asked.
    void dropBookMarkPinAtCoordinate(CLLocationCoordinate2D coordinate, const std::string& title);
    // Dismisses the popover's controller when it is what this screen presents.
    void dismissPopoverWithController(UIPopoverPresentationController* popover);
    const std::shared_ptr<LXMarker>& bookmarkMarker() const { return m_bookmarkMarker; }
    // The popover of the bookmark list last presented, while its controller lives.
    UIPopoverPresentationController* bookmarksPopoverController() const;

    // --- Map events ---
    void mapViewWillMove(LXMapView& mapView, bool gesture) override;
    void mapViewDidChangeCameraPosition(LXMapView& mapView, const MapCameraPosition& position) override;
    void mapViewDidTapAtCoordinate(LXMapView& mapView, CLLocationCoordinate2D coordinate) override;
    void mapViewDidLongPressAtCoordinate(LXMapView& mapView, CLLocationCoordinate2D coordinate) override;
    // Always true: the screen handles every marker tap itself.
    bool mapViewDidTapMarker(LXMapView& mapView, LXMarker& marker) override;
    // An empty view, so that the platform draws no bubble: the info window is the bubble.
    std::shared_ptr<UIView> mapViewMarkerInfoWindow(LXMapView& mapView, LXMarker& marker) override;
    void mapViewDidTapExpandForMarker(LXMapView& mapView, LXMarker& marker) override;
    void mapViewDidTapStreetViewForMarker(LXMapView& mapView, LXMarker& marker) override;
    void mapViewDidDropStreetViewManAtCoordinate(LXMapView& mapView,
                                                 CLLocationCoordinate2D coordinate) override;
    void mapViewDidTapRadarButton(LXMapView& mapView) override;
    void mapViewDidTapAlarmsButton(LXMapView& mapView) override;
    void mapViewDidTapRouteTrackingButton(LXMapView& mapView) override;

    void streetViewLoadDidFailWithErrorMessage(const std::string& message) override;

    // --- For tests and the host ---
    void performCustomLayout();
    bool isMidDismissal() const { return m_isMidDismissal; }
    const std::shared_ptr<UIToolbar>& toolbar() const { return m_toolbar; }
    const std::shared_ptr<LXSearchTextField>& searchField() const { return m_searchField; }
    const std::shared_ptr<LXModalNavigationController>& detailViewControllerWrapper() const {
        return m_detailViewControllerWrapper;
    }
    // Bar items (null where the edition has none).
    const std::shared_ptr<LXBarButtonItem>& directionsItem() const { return m_directionsItem; }
    const std::shared_ptr<UIBarButtonItem>& searchItem() const { return m_searchItem; }
    const std::shared_ptr<LXBarButtonItem>& locationItem() const { return m_locationItem; }
    const std::shared_ptr<LXBarButtonItem>& trafficItem() const { return m_trafficItem; }
    const std::shared_ptr<LXBarButtonItem>& contactsItem() const { return m_contactsItem; }
    const std::shared_ptr<LXBarButtonItem>& bookmarksItem() const { return m_bookmarksItem; }
    const std::shared_ptr<LXBarButtonItem>& helpItem() const { return m_helpItem; }
    const std::shared_ptr<LXModalSearchNavigationController>& searchAutocompleteNavigationController() const {
        return m_searchAutocompleteNavigationController;
    }
    // The popovers of the last directions screen and contact picker, while their containers live.
    UIPopoverPresentationController* directionsPopoverController() const;
    UIPopoverPresentationController* contactsPopoverController() const;
    // The text a contact's address is searched for: one line, its line breaks turned into ", ".
    static std::string searchTextForAddress(const std::string& address);
    void currentLocationMarkerTapped();
    bool currentLocationGeocodeIsRequired() const;
    std::optional<double> lastGeocodedCurrentLocationTimestamp() const {
        return m_lastGeocodedCurrentLocationTimestamp;
    }
    CLLocationCoordinate2D lastGeocodedCurrentLocationCoordinate() const {
        return m_lastGeocodedCurrentLocationCoordinate;
    }
    // Exact equality of both halves.
    static bool coordinateIsEqual(CLLocationCoordinate2D a, CLLocationCoordinate2D b);
    // Metres within which a dropped street-level figure looks for a panorama at `zoom`.
    static int32_t streetViewRangeForZoom(float zoom);
    // The once-per-process first appearance happens again (a new process).
    static void resetFirstAppearance();

private:
    // How an answer of a street-level check opens the street-level screen.
    enum class NoPanorama { ZeroResultsOnly, ZeroResultsOrUnknownError };

    // --- Layout (LXMapViewController.cpp) ---
    void updateNavigationBarVisibility();
    void updatePopoverPosition();

    // --- The search field (LXMapViewController_SearchField.cpp) ---
    void createSearchViewController();
    void resizeSearchFieldForCurrentState();
    double searchBarWidthForCurrentState();
    double searchBarHeightForCurrentState() const;

    // --- Bar items (LXMapViewController_BarItems.cpp) ---
    void addButtonsToNavigationBar();
    void updateCurrentLocationButtonUI();
    void updateTrafficButtonUI();

    // --- The place-details panel (LXMapViewController_DetailsPanel.cpp) ---
    void createDetailView();
    void reloadDetailViewIfVisible();
    void updateDetailViewPresentationStyleForTraitCollection(const UITraitCollection& collection);
    void positionDetailViewIfChild();

    void registerForNotifications();
    // The error notices of a recording the store refused and of a damaged
    // store set aside, once they have come and the app is in front.
    void showPendingStoreNotices();
    void rearmAlarmsFromNewStore();
    std::shared_ptr<LXMapViewController> sharedSelf();
    bool isPad() const;
    // The answer of a street-level check for `marker`.
    void applyStreetViewStatus(LXMarker& marker, const std::optional<std::string>& error);
    void checkStreetViewForMarker(const std::shared_ptr<LXMarker>& marker);
    void openStreetViewFromAnswer(const std::optional<nlohmann::json>& result,
                                  const std::optional<std::string>& error, NoPanorama rule);
    void presentFormSheet(std::shared_ptr<UIViewController> screen, CGSize size);
    // Presents `container` as a popover under `item`, dismissing what is presented
    // first, with the opaque colours; answers its popover presentation controller.
    UIPopoverPresentationController* presentInPopover(
        const std::shared_ptr<UINavigationController>& container,
        const std::shared_ptr<UIBarButtonItem>& item);
    std::shared_ptr<LXMarker> currentLocationMarker() const;
    // Clears the selection when it is `marker`, then takes the marker off the map.
    void takeOffMap(const std::shared_ptr<LXMarker>& marker);

    bool m_isMidDismissal = false;
    std::shared_ptr<LXMapView> m_mapView;
    std::shared_ptr<LXDirectionsOverlay> m_directionsOverlay;
    std::shared_ptr<LXSearchTextField> m_searchField;
    std::shared_ptr<LXModalSearchNavigationController> m_searchAutocompleteNavigationController;
    std::shared_ptr<LXSearchAutocompleteViewController> m_searchAutocompleteViewController;
    std::shared_ptr<LXModalNavigationController> m_detailViewControllerWrapper;
    std::shared_ptr<LXPlaceDetailsViewController> m_detailViewController;
    std::shared_ptr<LXBarButtonItem> m_directionsItem;
    std::shared_ptr<UIBarButtonItem> m_searchItem;
    std::shared_ptr<LXBarButtonItem> m_bookmarksItem;
    std::shared_ptr<LXBarButtonItem> m_trafficItem;
    std::shared_ptr<LXBarButtonItem> m_locationItem;
    std::shared_ptr<LXBarButtonItem> m_contactsItem;
    std::shared_ptr<LXBarButtonItem> m_helpItem;
    // The search container lives as long as this screen; the others' popovers
    // are reached through their containers, which go when dismissed.
    UIPopoverPresentationController* m_searchPopoverController = nullptr;
    std::weak_ptr<UIViewController> m_directionsContainer;
    std::weak_ptr<UIViewController> m_contactsContainer;
    std::shared_ptr<LXMarker> m_droppedMarker;
    std::shared_ptr<LXMarker> m_bookmarkMarker;
    std::weak_ptr<UIViewController> m_bookmarksContainer;
    std::optional<double> m_lastGeocodedCurrentLocationTimestamp;
    std::shared_ptr<UIToolbar> m_toolbar;
    CLLocationCoordinate2D m_lastGeocodedCurrentLocationCoordinate{0, 0};
    // Bumped by each current-location refresh: an older check's answers are dropped.
    uint64_t m_currentLocationGeneration = 0;
    std::vector<NSNotificationCenter::ObserverToken> m_observers;
    bool m_routeNotStoredNoticePending = false;
    bool m_damagedStoreNoticePending = false;
};
