#pragma once
// What the place-details rows ask of their screen: the actions of their
// buttons and pictures, and a new layout after a row opened or closed.
// Main thread only.

class LXPlaceDetailsRowDelegate {
public:
    virtual ~LXPlaceDetailsRowDelegate() = default;
    virtual void layout() = 0;
    virtual void fromTapped() = 0;
    virtual void toTapped() = 0;
    virtual void addBookmarkTapped() = 0;
    virtual void removeBookmarkTapped() = 0;
    virtual void removePinTapped() = 0;
    virtual void clearSearchTapped() = 0;
    virtual void alarmsTapped() = 0;
    virtual void trackingTapped() = 0;
    virtual void streetViewTapped() = 0;
    virtual void photosTapped() = 0;
};
