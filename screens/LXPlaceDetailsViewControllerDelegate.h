#pragma once
// What the place-details screen asks of the screen that owns it (the map
// screen): to close the details, to open directions from or to the place, to
// take the pins it shows off the map, and the search screen whose results a
// cleared search empties. Main thread only.

#include <memory>
#include <string>

class LXSearchAutocompleteViewController;

class LXPlaceDetailsViewControllerDelegate {
public:
    virtual ~LXPlaceDetailsViewControllerDelegate() = default;
    virtual void hideDetailViewAnimated(bool animated) = 0;
    // The place becomes the start or the end of directions, and the directions screen opens.
    virtual void makeDirectionsFrom(const std::string& place) = 0;
    virtual void makeDirectionsTo(const std::string& place) = 0;
    virtual void removeDroppedMarker() = 0;
    virtual void removeBookmarkMarker() = 0;
    // Null before the search screen is made.
    virtual const std::shared_ptr<LXSearchAutocompleteViewController>& searchAutocompleteViewController()
        const = 0;
};
