// The map screen: the bar items of each edition, their actions and their toggled looks.

#include <functional>
#include <utility>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/settings/LXProjectSettings.h"
#include "core/ui/LXAppServices.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIPopoverPresentationController_LX_PopoverAdditions.h"
#include "core/ui/UIViewController_additions.h"
#include "core/web/LXJavascriptBridge.h"
#include "map/LXMapViewController.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIView.h"
#include "screens/LXDirectionsViewController.h"
#include "screens/LXSearchTextField.h"
#include "tools/LXMoreToolsViewController.h"

namespace {

constexpr const char* kSearchStringKey = "SearchString";
constexpr CGSize kMoreToolsSheetSize{320, 480};

std::shared_ptr<LXBarButtonItem> imageItem(const std::string& image, CGSize size) {
    return LXBarButtonItem::buttonWithImage(UIImage::imageNamed(image), size);
}

// Wires an item's button (touch up inside) to `action`.
void setItemAction(const std::shared_ptr<LXBarButtonItem>& item, std::function<void()> action) {
    if (auto button = item->customButton()) {
        button->addTarget(
            item.get(), [action = std::move(action)](UIControl&, const UIEvent*) { action(); },
            UIControlEventTouchUpInside);
    }
}

}  // namespace

// --- Bar items and presented screens ---

void LXMapViewController::addButtonsToNavigationBar() {
    UINavigationItem& item = navigationItem();
    item.setRightBarButtonItem(nullptr);
    item.setRightBarButtonItems({});
    item.setLeftBarButtonItem(nullptr);

    const bool mainEdition = LXProjectSettings::appModeIsEqual(0);
    if (mainEdition) {
        m_directionsItem = LXBarButtonItem::buttonWithSystemType(LXBarButtonSystemTypeDirections);
        setItemAction(m_directionsItem, [this] { directionsTapped(nullptr); });
        item.setLeftBarButtonItem(m_directionsItem);
    }

    m_searchField = std::make_shared<LXSearchTextField>(CGRectZero);
    m_searchField->setBorderStyle(UITextBorderStyleRoundedRect);
    m_searchField->setText(
        NSUserDefaults::standardUserDefaults().stringForKey(kSearchStringKey).value_or(""));
    m_searchItem = std::make_shared<UIBarButtonItem>(std::shared_ptr<UIView>(m_searchField));

    m_locationItem = imageItem("current_location", {22, 22});
    setItemAction(m_locationItem, [] { LXLocationManager::sharedManager().currentLocationButtonTapped(); });
    m_trafficItem = imageItem("traffic", {22, 22});
    setItemAction(m_trafficItem, [this] { m_mapView->toggleTraffic(); });
    m_contactsItem = imageItem("contacts", {23, 23});
    setItemAction(m_contactsItem, [this] { contactsTapped(); });
    m_bookmarksItem = imageItem("bookmarks", {22, 22});
    setItemAction(m_bookmarksItem, [this] { bookmarksTapped(); });
    if (mainEdition) {
        m_helpItem = imageItem("more_dots", {22, 28});
        if (std::shared_ptr<UIButton> button = m_helpItem->customButton()) {
            button->setImageEdgeInsets(UIEdgeInsetsMake(1, 0, -1, 0));
        }
        setItemAction(m_helpItem, [this] { moreTapped(); });
    } else {
        m_helpItem = imageItem("help_info", {22, 28});
        setItemAction(m_helpItem, [this] { forceShowHelp(); });
    }
    if (mainEdition) {
        item.setRightBarButtonItems(
            {m_searchItem, m_helpItem, m_bookmarksItem, m_contactsItem, m_trafficItem, m_locationItem});
    } else {
        item.setRightBarButtonItems({m_searchItem, m_helpItem, m_bookmarksItem, m_locationItem});
    }
}

UIPopoverPresentationController* LXMapViewController::presentInPopover(
    const std::shared_ptr<UINavigationController>& container, const std::shared_ptr<UIBarButtonItem>& item) {
    configureColourSchemeWithTranslucency(container->navigationBar(), false);
    container->setModalPresentationStyle(UIModalPresentationStyle::Popover);
    ::presentViewController(*this, container, true, true, nullptr);
    UIPopoverPresentationController* popover = container->popoverPresentationController();
    if (popover) {
        configureColourSchemeWithTranslucency(*popover, false);
        UINavigationController* navigation = navigationController();
        presentPopoverFromCustomBarButtonItem(*popover, item,
                                              navigation ? &navigation->navigationBar() : nullptr,
                                              m_mapView.get(), UIPopoverArrowDirectionUp, true);
    }
    return popover;
}

namespace {

UIPopoverPresentationController* popoverOf(const std::weak_ptr<UIViewController>& container) {
    auto alive = container.lock();
    return alive ? alive->popoverPresentationController() : nullptr;
}

}  // namespace

UIPopoverPresentationController* LXMapViewController::directionsPopoverController() const {
    return popoverOf(m_directionsContainer);
}

UIPopoverPresentationController* LXMapViewController::contactsPopoverController() const {
    return popoverOf(m_contactsContainer);
}

std::shared_ptr<LXDirectionsViewController> LXMapViewController::directionsTapped(const void*) {
    LXJavascriptBridge::sharedBridge().forceLoad();
    auto directions = LXDirectionsViewController::withDestinations(
        LXDirectionsManager::sharedManager().destinations(), sharedSelf());
    auto navigation = std::make_shared<LXModalNavigationController>(directions);
    // The sibling edition has no directions item (a routing hand-over still
    // opens the screen): its popover points at the search field instead.
    presentInPopover(navigation,
                     m_directionsItem ? std::shared_ptr<UIBarButtonItem>(m_directionsItem) : m_searchItem);
    m_directionsContainer = navigation;
    updateDirectionsPopoverSizeAnimated(false);
    return directions;
}

void LXMapViewController::makeDirectionsFrom(const std::string& place) {
    LXDirectionsManager::sharedManager().setDestination(place, 0);
    directionsTapped(m_directionsItem.get());
}

void LXMapViewController::makeDirectionsTo(const std::string& place) {
    LXDirectionsManager::sharedManager().setDestination(place, 1);
    directionsTapped(m_directionsItem.get());
}

void LXMapViewController::updateDirectionsPopoverSizeAnimated(bool) {
    if (!isPad()) {
        return;
    }
    UIPopoverPresentationController* popover = directionsPopoverController();
    if (popover && popover->presentedViewController()->presentingViewController() != nullptr) {
        updatePopoverSize(*popover);
    }
}

void LXMapViewController::forceShowHelp() {
    if (std::shared_ptr<LXAppServices> app = LXAppServices::shared()) {
        app->showHelp();
    }
}

void LXMapViewController::moreTapped() {
    auto container = std::make_shared<UINavigationController>(std::make_shared<LXMoreToolsViewController>());
    container->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    configureColourSchemeWithTranslucency(container->navigationBar(), false);
    setSizeForModalPresentation(*container, kMoreToolsSheetSize);
    ::presentViewController(*this, container, true, true, nullptr);
}

void LXMapViewController::updateCurrentLocationButtonUI() {
    if (!m_locationItem) {
        return;
    }
    LXLocationManager& location = LXLocationManager::sharedManager();
    const bool heading = location.isTrackingLocation() && location.isTrackingHeading();
    m_locationItem->setBaseImage(
        UIImage::imageNamed(heading ? "current_location_oriented" : "current_location"), {22, 22});
    m_locationItem->setToggleActive(heading || location.isTrackingLocation());
}

void LXMapViewController::updateTrafficButtonUI() {
    if (m_trafficItem && m_mapView) {
        m_trafficItem->setToggleActive(m_mapView->isTrafficEnabled());
    }
}
