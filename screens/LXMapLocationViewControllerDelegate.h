#pragma once
// What the bookmark list asks of the screen that opened it (the map screen):
// to show a chosen bookmark. Main thread only.

#include <string>

class LXMapLocationViewControllerDelegate {
public:
    virtual ~LXMapLocationViewControllerDelegate() = default;
    // Closes the list and shows the bookmark on the map; a title no longer
    // among the bookmarks is ignored.
    virtual void showBookmarkWithTitle(const std::string& title) = 0;
};
