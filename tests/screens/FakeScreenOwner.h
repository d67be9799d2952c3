#pragma once
// The map screen's part for the screens' tests: the root of the main stack,
// which presents the screens and answers each screen's delegate, keeping a
// list of what it was asked. Its strip is the services' fake map screen's
// (so the directions manager and the directions screen steer the same one);
// its search screen, the search screen's popover and what it does when its
// search field starts editing are whatever the test gives. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/managers/LXDirectionsStrip.h"
#include "platform/mapview/MapView.h"
#include "platform/uikit/UIViewController.h"
#include "screens/LXDirectionsViewControllerDelegate.h"
#include "screens/LXMapLocationViewControllerDelegate.h"
#include "screens/LXPlaceDetailsViewControllerDelegate.h"
#include "screens/LXRadarSearchViewControllerDelegate.h"
#include "screens/LXSearchAutocompleteViewController.h"
#include "screens/LXStreetViewViewControllerDelegate.h"

class FakeScreenOwner : public UIViewController,
                        public LXMapLocationViewControllerDelegate,
                        public LXDirectionsViewControllerDelegate,
                        public LXRadarSearchViewControllerDelegate,
                        public LXPlaceDetailsViewControllerDelegate,
                        public LXSearchAutocompleteViewControllerDelegate,
                        public LXStreetViewViewControllerDelegate {
public:
    std::string className() const override { return "FakeScreenOwner"; }

    // --- The bookmark list ---
    void showBookmarkWithTitle(const std::string& title) override {
        calls.push_back("showBookmark " + title);
    }

    // --- Directions ---
    void updateDirectionsPopoverSizeAnimated(bool) override { ++popoverResizes; }
    std::shared_ptr<LXDirectionsStrip> directionsStrip() const override { return strip; }

    // --- Nearby search ---
    UIViewController& radarSearchPresenter() override { return *this; }

    // --- Place details ---
    void hideDetailViewAnimated(bool) override { calls.push_back("hideDetailView"); }
    void makeDirectionsFrom(const std::string& place) override { calls.push_back("directionsFrom " + place); }
    void makeDirectionsTo(const std::string& place) override { calls.push_back("directionsTo " + place); }
    void removeDroppedMarker() override { calls.push_back("removeDroppedMarker"); }
    void removeBookmarkMarker() override { calls.push_back("removeBookmarkMarker"); }
    const std::shared_ptr<LXSearchAutocompleteViewController>& searchAutocompleteViewController()
        const override {
        return search;
    }

    // --- The search screen ---
    void navBarTextFieldStartedEditing() override {
        calls.push_back("searchFieldStartedEditing");
        if (onSearchFieldStartedEditing) {
            onSearchFieldStartedEditing();
        }
    }
    std::shared_ptr<MapView> searchMapView() const override { return map; }
    UIPopoverPresentationController* searchPopoverController() const override { return searchPopover; }
    UIViewController* searchErrorPresenter() override { return this; }

    // --- Street level ---
    void streetViewLoadDidFailWithErrorMessage(const std::string& message) override {
        calls.push_back("streetViewFailed " + message);
    }

    std::shared_ptr<LXDirectionsStrip> strip;
    std::shared_ptr<MapView> map;
    std::shared_ptr<LXSearchAutocompleteViewController> search;
    UIPopoverPresentationController* searchPopover = nullptr;
    std::function<void()> onSearchFieldStartedEditing;
    int popoverResizes = 0;
    std::vector<std::string> calls;
};
