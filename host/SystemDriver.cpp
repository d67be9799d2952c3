/*
 * Carries out the bookmark, notifications and stderr commands on the running app's own objects.
 * execute splits the line into words and hands them to one of three handlers. It lets the main run
 * loop's due work run only after a handler succeeds, so the next command sees the effect. Each
 * handler checks its words first and puts a usage message in error on any mismatch.
 */
#include "host/SystemDriver.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "core/managers/LXBookmarkManager.h"
#include "core/web/NSString_LX_Coordinates.h"
#include "host/HostArguments.h"
#include "host/ScenarioRunner.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIApplication.h"

namespace {

// "LAT,LNG" with the latitude within ±90 and the longitude within ±180.
std::optional<CLLocationCoordinate2D> coordinateArgument(const std::string& text) {
    // Splits at the first comma: "51.5,-0.12" gives latitude 51.5 and longitude -0.12, while text
    // with no comma, or a value such as 91,0, yields nullopt.
    const size_t comma = text.find(',');
    if (comma == std::string::npos) {
        return std::nullopt;
    }
    auto latitude = finiteNumber(std::string_view(text).substr(0, comma));
    auto longitude = finiteNumber(std::string_view(text).substr(comma + 1));
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180) {
        return std::nullopt;
    }
    return CLLocationCoordinate2D{*latitude, *longitude};
}

}  // namespace

bool SystemDriver::handles(const std::string& command) {
    return command == "bookmark" || command == "notifications" || command == "stderr";
}

std::optional<bool> SystemDriver::execute(const std::string& command, const std::string& rest,
                                          std::string* error) {
    // A library's message is the rest of the line as it stands.
    const std::vector<std::string> args = ScenarioRunner::words(rest, command == "stderr" ? 1 : 16, error);
    // Any text in error after splitting ends the command as false, so error must arrive empty.
    if (!error->empty()) {
        return false;
    }
    bool ok = false;
    if (command == "bookmark") {
        ok = bookmark(args, error);
    } else if (command == "notifications") {
        ok = notifications(args, error);
    } else if (command == "stderr") {
        ok = standardError(args, error);
    } else {
        return std::nullopt;
    }
    if (ok) {
        RunLoop::main().runUntilIdle();
    }
    return ok;
}

bool SystemDriver::bookmark(const std::vector<std::string>& args, std::string* error) {
    const char* usage =
        "usage: bookmark add TITLE LAT,LNG | bookmark remove TITLE (TITLE in double quotes when it has "
        "spaces)";
    // Add takes exactly three words and remove exactly two. "bookmark add Home 51.5,-0.12" gives
    // add, Home and 51.5,-0.12, so a title with spaces must arrive as one quoted word.
    const bool add = args.size() == 3 && args[0] == "add";
    const bool remove = args.size() == 2 && args[0] == "remove";
    std::optional<CLLocationCoordinate2D> position = add ? coordinateArgument(args[2]) : std::nullopt;
    if ((!add && !remove) || (add && !position)) {
        *error = std::string(usage) + (add ? " (latitude within ±90, longitude within ±180)" : "");
        return false;
    }
    // Arguments are checked before the app's state, so a malformed line gets its usage message
    // even when nothing is launched.
    if (!UIApplication::sharedApplication().isLaunched()) {
        *error = "bookmark: the app is not running (launch first)";
        return false;
    }
    LXBookmarkManager& bookmarks = LXBookmarkManager::sharedManager();
    if (add) {
        // The naming screen stores the marker's position as coordinate text.
        bookmarks.addBookmarkWithTitle(args[1], stringWithCLLocationCoordinate(*position));
        return true;
    }
    // The bookmark list removes only what it lists.
    if (!bookmarks.bookmarks().contains(args[1])) {
        *error = "bookmark remove: there is no bookmark titled \"" + args[1] + "\"";
        return false;
    }
    bookmarks.removeBookmarkWithTitle(args[1]);
    return true;
}

bool SystemDriver::notifications(const std::vector<std::string>& args, std::string* error) {
    static const std::map<std::string, uint32_t> kTypes = {{"alert", UIUserNotificationTypeAlert},
                                                           {"sound", UIUserNotificationTypeSound},
                                                           {"badge", UIUserNotificationTypeBadge}};
    const char* usage = "usage: notifications grant none | notifications grant alert|sound|badge...";
    // "grant none" must stand alone: "grant none sound" fails here, while "grant sound none" fails
    // in the loop, since none is not a type name.
    if (args.size() < 2 || args[0] != "grant" || (args[1] == "none" && args.size() != 2)) {
        *error = usage;
        return false;
    }
    uint32_t types = UIUserNotificationTypeNone;
    // The loop is skipped entirely for none, which leaves the empty mask. "grant alert badge" ORs
    // Alert and Badge into types, and a repeated name just sets its bit again.
    for (size_t i = 1; i < args.size() && args[1] != "none"; ++i) {
        const auto type = kTypes.find(args[i]);
        if (type == kTypes.end()) {
            *error = usage;
            return false;
        }
        types |= type->second;
    }
    // The answer the next prompts of this process get (of the types the app asks for).
    UIApplication::sharedApplication().setScriptedNotificationGrant(types);
    return true;
}

bool SystemDriver::standardError(const std::vector<std::string>& args, std::string* error) {
    // The whole message arrives as the single word, so an empty message is refused.
    if (args.size() != 1 || args[0].empty()) {
        *error = "usage: stderr TEXT";
        return false;
    }
    // One write, as a library's message is: the app's filter judges whole writes.
    const std::string line = args[0] + "\n";
    // Flushed at once so the write reaches the stream before any later command runs.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return true;
}
