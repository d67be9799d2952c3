#pragma once
// The street-level screen. So far: the panorama it was opened for and its
// delegate; the panorama view, the mini map and the error path follow with
// the screen itself. Main thread only.

#include <memory>
#include <string>

#include "map/LXStreetViewViewControllerDelegate.h"
#include "platform/uikit/UIViewController.h"

class LXStreetViewViewController : public UIViewController {
public:
    LXStreetViewViewController(std::string panoID, std::weak_ptr<LXStreetViewViewControllerDelegate> delegate)
        : m_panoID(std::move(panoID)), m_delegate(std::move(delegate)) {}

    std::string className() const override { return "LXStreetViewViewController"; }

    const std::string& panoID() const { return m_panoID; }
    std::shared_ptr<LXStreetViewViewControllerDelegate> delegate() const { return m_delegate.lock(); }

private:
    std::string m_panoID;
    std::weak_ptr<LXStreetViewViewControllerDelegate> m_delegate;
};
