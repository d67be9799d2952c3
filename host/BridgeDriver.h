#pragma once
// The host's commands for the hosted page and the maker's services: requests
// through the web bridge as the screens send them (ask search, autocomplete,
// nearby, details, directions, streetview), the page answering or navigating
// as if by itself (page-reply, page-navigate), and what the stand-ins were
// asked ("dump standin-requests", secrets masked). Answers are printed when
// they arrive, as "answer KIND: JSON". Main thread only.

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

class StandInServer;

class BridgeDriver {
public:
    // `out` receives the answers; it outlives every request.
    explicit BridgeDriver(std::ostream& out) : m_out(out) {}

    // The stand-ins the host started; null when the maker's hosts come from settings.
    void setStandIns(const StandInServer* standIns) { m_standIns = standIns; }

    static bool handles(const std::string& command);
    // Carries out `command`; `rest` is the line after the command word.
    // nullopt when the command is not one of these; false with a message for
    // bad arguments or when the app is not running.
    std::optional<bool> execute(const std::string& command, const std::string& rest, std::string* error);
    // nullopt when `what` is not one of these dumps.
    std::optional<nlohmann::json> dump(const std::string& what) const;

private:
    bool ask(const std::string& rest, std::string* error);
    bool askDirections(const std::string& rest, std::string* error);
    bool pageReply(const std::string& rest, std::string* error);
    bool pageNavigate(const std::string& url, std::string* error);

    std::ostream& m_out;
    const StandInServer* m_standIns = nullptr;
};
