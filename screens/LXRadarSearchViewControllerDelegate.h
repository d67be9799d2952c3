#pragma once
// What the nearby-search screen asks of the screen that presents it (the map
// screen): the presenter, which closes it once a search has found places, and
// the search screen, which lists those places as it lists its own results.
// Main thread only.

#include <memory>

class LXSearchAutocompleteViewController;
class UIViewController;

class LXRadarSearchViewControllerDelegate {
public:
    virtual ~LXRadarSearchViewControllerDelegate() = default;
    // The controller that presents the nearby-search screen and dismisses it.
    virtual UIViewController& radarSearchPresenter() = 0;
    // Null before the search screen is made.
    virtual const std::shared_ptr<LXSearchAutocompleteViewController>& searchAutocompleteViewController()
        const = 0;
};
