#pragma once
// Reads host commands (one per line, '#' starts a comment) and carries them
// out against the booted device. Every "dump" prints exactly one line,
// "dump <what>: " followed by one JSON document. Main thread only.

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/AppDriver.h"
#include "host/BridgeDriver.h"
#include "host/DirectionsDriver.h"
#include "host/HelpDriver.h"
#include "host/LocationDriver.h"
#include "host/MapDriver.h"
#include "host/NearbyDriver.h"
#include "host/PlaceDetailsDriver.h"
#include "host/ScreenDriver.h"
#include "host/SearchDriver.h"
#include "host/ServicesDriver.h"
#include "host/StreetViewDriver.h"
#include "host/SystemDriver.h"
#include "host/ToolsDriver.h"
#include "host/WatchDriver.h"

class ScenarioRunner {
public:
    ScenarioRunner(std::ostream& out, std::ostream& err) : m_out(out), m_err(err), m_watch(out) {}

    AppDriver& driver() { return m_driver; }
    // The stand-ins the host started, for "dump standin-requests" and the
    // "standin" fault commands; null for none.
    void setStandIns(StandInServer* standIns) {
        m_bridge.setStandIns(standIns);
        m_services.setStandIns(standIns);
    }

    // One command line; false with a message for a bad command.
    bool execute(std::string_view line, std::string* error);
    // A whole script: stops at the first bad command, naming its line. Exit code 0 or 2.
    int runScript(std::istream& in, const std::string& name);
    // A prompt on real time: the run loop keeps running between commands; bad
    // commands are reported and the session goes on. Ends at "quit" or end of input.
    int runInteractive(int inputFd);

    // Splits a command line into words: white space separates, "double quotes"
    // group (with \" and \\ escapes), and the rest of the line after the words a
    // command takes is kept as one text where a command wants it.
    static std::vector<std::string> words(std::string_view line, size_t maxWords, std::string* error);

private:
    bool dump(const std::string& what, std::string* error);
    bool appCommand(const std::string& command, const std::string& rest, bool* handled, std::string* error);
    // Ends the app's process and launches it again on another device (same data folder).
    bool changeDevice(const std::string& name, std::string* error);
    bool changeEdition(const std::string& name, std::string* error);

    std::ostream& m_out;
    std::ostream& m_err;
    AppDriver m_driver;
    LocationDriver m_location;
    MapDriver m_map;
    BridgeDriver m_bridge{m_out};
    SystemDriver m_system;
    HelpDriver m_help;
    NearbyDriver m_nearby;
    // The bundle identifier the main edition ran under before "edition sibling".
    std::string m_mainBundleIdentifier;
    PlaceDetailsDriver m_details;
    ScreenDriver m_screen;
    ToolsDriver m_tools;
    StreetViewDriver m_street;
    WatchDriver m_watch;
    DirectionsDriver m_directions;
    ServicesDriver m_services;
    SearchDriver m_search;
};
