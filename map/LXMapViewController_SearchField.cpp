// The map screen: the search field in the navigation bar, sized to what the bar items leave free, and the
// search screen it opens.

#include <algorithm>

#include "core/ui/UINavigationBar_additions.h"
#include "map/LXMapViewController.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "screens/LXModalSearchNavigationController.h"
#include "screens/LXSearchAutocompleteViewController.h"
#include "screens/LXSearchTextField.h"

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
    if (!isPad() && landscape && UIScreen::mainScreen().scale() <= 2) {
        return 22;
    }
    return 30;
}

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
    return view()->bounds().size.width - rightMargin - leftMargin - 8.0 * itemCount - itemsWidth;
}

void LXMapViewController::createSearchViewController() {
    m_searchAutocompleteViewController =
        std::make_shared<LXSearchAutocompleteViewController>(this, m_searchField);
    m_searchAutocompleteNavigationController =
        std::make_shared<LXModalSearchNavigationController>(m_searchAutocompleteViewController);
    configureColourSchemeWithTranslucency(m_searchAutocompleteNavigationController->navigationBar(), false);
    m_searchAutocompleteNavigationController->setModalPresentationStyle(UIModalPresentationStyle::Popover);
    m_searchAutocompleteNavigationController->setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
}
