#pragma once
// What the street-level screen tells the screen that opened it. Main thread only.

#include <string>

class LXStreetViewViewControllerDelegate {
public:
    virtual ~LXStreetViewViewControllerDelegate() = default;
    // Sent after the street-level screen has dismissed itself; `message` is already localised.
    virtual void streetViewLoadDidFailWithErrorMessage(const std::string& message) = 0;
};
