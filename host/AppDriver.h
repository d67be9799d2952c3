#pragma once
// The host's hands and eyes on the running app: launching, life-cycle
// changes, touches, typing, alerts, the network, rotation, snapshots, and the
// app's state as JSON for "dump". Main thread only.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "platform/uikit/UIApplication.h"

class UIView;

class AppDriver {
public:
    void setSnapshotFolder(std::filesystem::path folder) { m_snapshots = std::move(folder); }

    // Each returns false with a message when the command cannot be carried out.
    bool launch(bool byLocationEvent, std::string* error);
    bool relaunch(std::string* error);
    bool lifeCycle(const std::string& what, std::string* error);  // resign, activate, background, foreground
    bool shake(std::string* error);
    bool memoryWarning(std::string* error);
    bool network(bool on, std::string* error);
    // The user's settings for the app's background work, kept by the device
    // across launches: background app refresh (available, denied,
    // restricted) and low-power mode (from system 9.0 on).
    bool backgroundRefresh(const std::string& status, std::string* error);
    bool lowPowerMode(bool on, std::string* error);
    bool rotate(const std::string& orientation, std::string* error);
    bool tap(const std::string& query, std::string* error);
    bool type(const std::string& text, std::string* error);
    bool key(const std::string& name, std::string* error);
    bool alert(const std::string& button, std::string* error);
    // The PNG's path, or nullopt with a message.
    std::optional<std::filesystem::path> snapshot(const std::string& name, std::string* error);
    // Whether the app took the URL.
    std::optional<bool> openURL(const std::string& url, std::string* error);

    // nullopt when `what` is not one of the app's dumps.
    std::optional<nlohmann::json> dump(const std::string& what);

    // The first visible view matching a query, front to back. Query words:
    // ClassName, #tag, "text" (the view's shown text or title).
    static UIView* findView(UIView& root, const std::string& query, std::string* error);

private:
    bool requireLaunched(std::string* error) const;

    // Puts the device's settings above into the application object (a new one at each launch).
    void applyDeviceSettings() const;

    std::filesystem::path m_snapshots;
    bool m_networkOn = true;
    UIBackgroundRefreshStatus m_backgroundRefresh = UIBackgroundRefreshStatus::Available;
    bool m_lowPowerMode = false;
};
