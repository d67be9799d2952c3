#pragma once
// The host's hands and eyes on the services the screens call: the device's
// address book and the contacts manager, the mail and message composers,
// the social share sheets and the pasteboard, the rating
// prompt, the in-app web viewer, the hotel-affiliate client, and the
// stand-ins' fault controls. Each command lets the app's answers arrive on
// the run loop before it returns. Main thread only.

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <string>

class StandInServer;
class UIViewController;

class ServicesDriver {
public:
    ServicesDriver() = default;
    // Holds no more requests (see "standin hang").
    ~ServicesDriver();
    ServicesDriver(const ServicesDriver&) = delete;
    ServicesDriver& operator=(const ServicesDriver&) = delete;

    void setStandIns(StandInServer* standIns) { m_standIns = standIns; }

    // Whether `command` (with the rest of its line) is one of these.
    static bool handles(const std::string& command, const std::string& rest);
    // Carries out the command; answers the hotel client's replies print to `out`.
    // false with a message for bad arguments.
    bool execute(const std::string& command, const std::string& rest, std::ostream& out, std::string* error);
    // nullopt when `what` is not one of these dumps.
    std::optional<nlohmann::json> dump(const std::string& what);

private:
    bool contacts(const std::string& rest, std::string* error);
    bool contactsAccess(const std::string& rest, std::string* error);
    bool composer(const std::string& rest, std::string* error);
    bool composeResult(const std::string& rest, std::string* error);
    bool webLink(const std::string& rest, std::string* error);
    bool openWebViewer(const std::string& rest, std::string* error);
    bool askHotel(const std::string& rest, std::ostream& out, std::string* error);
    bool standIn(const std::string& rest, std::string* error);
    // "standin hang PATH": the app's requests for PATH ("*": any) to the
    // stand-ins are held unsent (HeldLoads), so the run goes
    // on while they wait, and their timeouts run on the clock.
    void hang(const std::string& path);

    StandInServer* m_standIns = nullptr;
    std::set<std::string> m_hungPaths;
};
