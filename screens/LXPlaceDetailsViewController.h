#pragma once
// The place-details screen. So far: made once by the map screen, it remembers
// the marker it was last asked to show; its sections, requests and actions
// follow with the screen itself. Main thread only.

#include <memory>

#include "platform/uikit/UIViewController.h"

class LXMarker;

class LXPlaceDetailsViewController : public UIViewController {
public:
    // `delegate`: the map screen, which owns this screen.
    explicit LXPlaceDetailsViewController(UIViewController* delegate) : m_delegate(delegate) {}

    std::string className() const override { return "LXPlaceDetailsViewController"; }

    void loadDetailsForMarker(std::shared_ptr<LXMarker> marker) {
        m_marker = std::move(marker);
        ++m_loadCount;
    }
    const std::shared_ptr<LXMarker>& marker() const { return m_marker; }
    int loadCount() const { return m_loadCount; }
    UIViewController* delegate() const { return m_delegate; }

private:
    UIViewController* m_delegate;
    std::shared_ptr<LXMarker> m_marker;
    int m_loadCount = 0;
};
