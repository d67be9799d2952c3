#pragma once
// The directions screen. So far it only asks for directions with what the
// directions manager holds; its rows, fields and options follow with the
// screen itself. Main thread only.

#include "platform/uikit/UIViewController.h"

class LXDirectionsViewController : public UIViewController {
public:
    std::string className() const override { return "LXDirectionsViewController"; }
    void viewDidLoad() override;

    // Asks for directions between the manager's first two destinations.
    void getDirections();
    int requestCount() const { return m_requests; }

private:
    int m_requests = 0;
};
