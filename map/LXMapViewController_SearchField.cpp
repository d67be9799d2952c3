// The map screen: the search field in the navigation bar, sized to what the bar items leave free, and the
// search screen it opens.

#include <algorithm>

#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIPopoverPresentationController_LX_PopoverAdditions.h"
#include "core/ui/UIViewController_additions.h"
#include "map/LXMapViewController.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "screens/LXModalSearchNavigationController.h"
#include "screens/LXSearchAutocompleteViewController.h"
#include "screens/LXSearchTextField.h"

// Keeps the field's origin and gives it the width and height computed for the current bar state. A
// null field is skipped.
void LXMapViewController::resizeSearchFieldForCurrentState() {
    if (!m_searchField) {
        return;
    }
    // Measuring lays the bar out, which moves the field too: that must not animate either.
    UIView::performWithoutAnimation([&] {
        const double width = searchBarWidthForCurrentState();
        const double height = searchBarHeightForCurrentState();
        const CGRect frame = m_searchField->frame();
        m_searchField->setFrame({frame.origin, {width, height}});
    });
    // The bar places its items by their sizes: it places the field again.
    if (UINavigationController* navigation = navigationController()) {
        navigation->navigationBar().setNeedsLayout();
    }
}

double LXMapViewController::searchBarHeightForCurrentState() const {
    const bool landscape =
        UIInterfaceOrientationIsLandscape(UIApplication::sharedApplication().statusBarOrientation());
    // The height is 22 only on a phone in landscape at screen scale 2 or lower, and 30 otherwise.
    if (!isPad() && landscape && UIScreen::mainScreen().scale() <= 2) {
        return 22;
    }
    return 30;
}

// The bar is laid out first so the items' frames are current. The width is what remains of the
// view after the bar margins, 8 points per other item and the other items' custom view widths.
double LXMapViewController::searchBarWidthForCurrentState() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->navigationBar().setNeedsLayout();
        navigation->navigationBar().layoutIfNeeded();
    }
    const UINavigationItem& item = navigationItem();
    const auto& left = item.leftBarButtonItems();
    const auto& right = item.rightBarButtonItems();

    double itemsWidth = 0;
    int itemCount = 0;
    for (const auto* list : {&left, &right}) {
        for (const auto& barItem : *list) {
            // The search item itself and null entries are left out. Items without a custom view
            // still count toward itemCount but add no width.
            if (!barItem || barItem == m_searchItem) {
                continue;
            }
            ++itemCount;
            if (auto custom = barItem->customView()) {
                itemsWidth += custom->frame().size.width;
            } else {
                LXLog("No custom view for nav bar layout. Result unknown");
            }
        }
    }
    // Margins of the bar at either end, as the bar placed the outermost items.
    auto clampedMargin = [](double value) { return std::clamp(value, 8.0, 24.0); };
    double rightMargin = 0;
    if (!right.empty() && right.front()) {
        double space = 0;
        if (auto custom = right.front()->customView(); custom && custom->superview()) {
            space = custom->superview()->bounds().size.width -
                    (custom->frame().origin.x + custom->frame().size.width);
        }
        rightMargin = clampedMargin(space);
    }
    double leftMargin = 0;
    if (!left.empty() && left.front()) {
        double x = 0;
        if (auto custom = left.front()->customView(); custom && custom->superview()) {
            x = custom->frame().origin.x;
        }
        leftMargin = clampedMargin(x);
    }
    // For example, a 768-wide view with margins of 16 and 16 and two 44-wide items gives 768 - 32
    // - 16 - 88 = 632.
    return view()->bounds().size.width - rightMargin - leftMargin - 8.0 * itemCount - itemsWidth;
}

// The search screen shares m_searchField with the bar. presentSearchViewController returns early
// until this has run.
void LXMapViewController::createSearchViewController() {
    m_searchAutocompleteViewController = LXSearchAutocompleteViewController::withDelegate(
        std::weak_ptr<LXSearchAutocompleteViewControllerDelegate>(sharedSelf()), m_searchField);
    m_searchAutocompleteNavigationController =
        std::make_shared<LXModalSearchNavigationController>(m_searchAutocompleteViewController);
    configureColourSchemeWithTranslucency(m_searchAutocompleteNavigationController->navigationBar(), false);
    m_searchAutocompleteNavigationController->setModalPresentationStyle(UIModalPresentationStyle::Popover);
    m_searchAutocompleteNavigationController->setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
}

void LXMapViewController::navBarTextFieldStartedEditing() {
    presentSearchViewController();
}

std::shared_ptr<MapView> LXMapViewController::searchMapView() const {
    return m_mapView;
}

void LXMapViewController::presentSearchViewController() {
    // Nothing happens when the search screen does not exist or is already presented.
    if (!m_searchAutocompleteNavigationController ||
        presentedViewController() == m_searchAutocompleteNavigationController.get()) {
        return;
    }
    UIPopoverPresentationController* popover =
        m_searchAutocompleteNavigationController->popoverPresentationController();
    // The popover is stored so reloadAutocomplete can tell whether it is visible.
    m_searchPopoverController = popover;
    if (popover) {
        // The search navigation controller is its own popover's delegate.
        popover->setDelegate(
            std::weak_ptr<UIPopoverPresentationControllerDelegate>(m_searchAutocompleteNavigationController));
        configureColourSchemeWithTranslucency(*popover, false);
    }
    ::presentViewController(*this, m_searchAutocompleteNavigationController, true, true, nullptr);
    if (popover) {
        UINavigationController* navigation = navigationController();
        // The popover is anchored after the present call, at the search item with the field as a
        // passthrough view.
        presentPopoverFromCustomBarButtonItem(
            *popover, m_searchItem, navigation ? &navigation->navigationBar() : nullptr, m_mapView.get(),
            {m_searchField.get()}, UIPopoverArrowDirectionUp, true);
        // The size is updated again after the content update, so the popover follows the new
        // content.
        updatePopoverSize(*popover);
    }
    m_searchAutocompleteViewController->updateSearchAutocompleteViewController();
    if (popover) {
        updatePopoverSize(*popover);
    }
}

void LXMapViewController::reloadAutocomplete() {
    if (!m_searchAutocompleteViewController) {
        return;
    }
    // While the popover is visible, the suggestions reload in place. Otherwise the search screen
    // is dismissed and reopened only if there are search or recent suggestions.
    if (m_searchPopoverController && popoverIsVisble(*m_searchPopoverController)) {
        m_searchAutocompleteViewController->reloadAutocompleteRelic();
        return;
    }
    m_searchAutocompleteViewController->dismiss();
    if (!m_searchAutocompleteViewController->searchAutocomplete().empty() ||
        !m_searchAutocompleteViewController->recentsAutocomplete().empty()) {
        presentSearchViewController();
    }
}
