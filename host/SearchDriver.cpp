/*
 * Carries out the "picker" command against the contact picker on screen and produces the "search"
 * and "recents" dumps of the map screen's search autocomplete. execute either cancels the picker
 * or finds a person by composite name, chooses them, lets the card push settle, and then chooses
 * one of their addresses by number, running the main run loop until idle after each path that
 * succeeds. The search dump reads the autocomplete controller's mode, fields and table rows. The
 * recents dump sets the in-memory recent titles beside the recents file read from the device's
 * documents folder.
 */
#include "host/SearchDriver.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "app/LXAppDelegate.h"
#include "map/LXMapViewController.h"
#include "platform/addressbook/ABPeoplePickerNavigationController.h"
#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/PropertyList.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXModalSearchNavigationController.h"
#include "screens/LXSearchAutocompleteViewController.h"
#include "screens/LXSearchTextField.h"

namespace {

// How long the picker's push of a person's card takes to settle.
constexpr double kPushDuration = 0.4;

// Returns the first picker in the order allViewControllers lists the key window's controllers, or
// null when there is no key window.
ABPeoplePickerNavigationController* frontPicker() {
    UIWindow* window = UIWindow::keyWindow();
    if (window == nullptr) {
        return nullptr;
    }
    for (UIViewController* controller : window->allViewControllers()) {
        if (auto* picker = dynamic_cast<ABPeoplePickerNavigationController*>(controller)) {
            return picker;
        }
    }
    return nullptr;
}

LXMapViewController* mapScreen() {
    LXAppDelegate* app = LXAppDelegate::shared();
    // Null when there is no app delegate or it has no view controller yet.
    return app && app->viewController() ? app->viewController().get() : nullptr;
}

const char* presentationName(UIModalPresentationStyle style) {
    switch (style) {
        case UIModalPresentationStyle::Popover:
            return "popover";
        case UIModalPresentationStyle::FullScreen:
            return "full screen";
        case UIModalPresentationStyle::None:
            return "none";
        default:
            return "other";
    }
}

nlohmann::json fieldJSON(const LXSearchTextField* field) {
    if (field == nullptr) {
        return nullptr;
    }
    return {{"text", field->text()}, {"editing", field->isEditing()}};
}

nlohmann::json searchJSON(LXMapViewController& map) {
    const auto& screen = map.searchAutocompleteViewController();
    if (!screen) {
        return {{"created", false}};
    }
    const auto& container = map.searchAutocompleteNavigationController();
    // Counts as shown only while the container is presented and the search screen's view is in a
    // window.
    const bool shown =
        container && container->presentingViewController() != nullptr && screen->view()->window() != nullptr;
    nlohmann::json rows = nlohmann::json::array();
    UITableView& table = *screen->searchTableView();
    // Rows come from section 0 only; a table with no sections gives no rows.
    const long count = table.numberOfSections() > 0 ? table.numberOfRowsInSection(0) : 0;
    // In results mode, a single row with no search entries behind it is the loading row and is
    // reported as {"loading": true}.
    const bool loadingRow = screen->mode() == LXSearchAutocompleteViewController::kModeResults &&
                            screen->searchAutocomplete().empty() && count == 1;
    if (loadingRow) {
        rows.push_back({{"loading", true}});
    } else {
        const nlohmann::json& list = screen->mode() == LXSearchAutocompleteViewController::kModeRecents
                                         ? screen->recentsAutocomplete()
                                         : screen->searchAutocomplete();
        // Bounded by both the table's row count and the entry list, so an entry list and table
        // that differ in length never index past either.
        for (long i = 0; i < count && static_cast<size_t>(i) < list.size(); ++i) {
            const nlohmann::json& entry = list[static_cast<size_t>(i)];
            nlohmann::json row = {{"title", entry.value("title", "")}};
            // Recents rows carry only a title; other rows get a detail ("" when the description is
            // missing or not a string) and a placesKey copied as it is when present.
            if (screen->mode() != LXSearchAutocompleteViewController::kModeRecents) {
                row["detail"] = entry.contains("description") && entry["description"].is_string()
                                    ? entry["description"]
                                    : nlohmann::json("");
                if (entry.contains("placesKey")) {
                    row["placesKey"] = entry["placesKey"];
                }
            }
            rows.push_back(std::move(row));
        }
    }
    // The mode is clamped into 0..2 before indexing, so a value below 0 prints "recents" and one
    // above 2 prints "results".
    static const char* const modes[] = {"recents", "suggestions", "results"};
    return {{"created", true},
            {"shown", shown},
            {"presentation", shown ? presentationName(container->presentedStyle()) : "none"},
            {"mode", modes[std::clamp(screen->mode(), 0, 2)]},
            {"title", LXSearchAutocompleteViewController::titleForMode(screen->mode())},
            {"suggestionsMode", screen->suggestionsMode()},
            {"loading", screen->isLoadingForSearch()},
            {"remoteField", fieldJSON(map.searchField().get())},
            {"localField", fieldJSON(screen->localTextFieldIfMade().get())},
            {"rows", rows}};
}

// Recent titles with no "title" key print as "".
nlohmann::json recentsJSON(LXMapViewController& map) {
    const auto& screen = map.searchAutocompleteViewController();
    nlohmann::json titles = nlohmann::json::array();
    if (screen) {
        for (const auto& entry : screen->recentsAutocomplete()) {
            titles.push_back(entry.value("title", ""));
        }
    }
    std::string error;
    // When the file can't be read, its "file" value is the read error's message instead of the
    // file's contents.
    std::optional<nlohmann::json> file =
        PropertyList::readFile(DeviceProfile::current().documentsDir() / LXRecentSearches::kFileName, &error);
    return {{"recents", titles}, {"file", file ? *file : nlohmann::json(error)}};
}

}  // namespace

bool SearchDriver::handles(const std::string& command) {
    return command == "picker";
}

std::optional<bool> SearchDriver::execute(const std::string& command, const std::vector<std::string>& args,
                                          std::string* error) {
    if (command != "picker") {
        return std::nullopt;
    }
    // Exactly "choose NAME N" or "cancel"; anything else is a usage error.
    const bool choose = args.size() == 3 && args[0] == "choose";
    if (!choose && !(args.size() == 1 && args[0] == "cancel")) {
        *error = "usage: picker choose NAME N | picker cancel";
        return false;
    }
    ABPeoplePickerNavigationController* picker = frontPicker();
    if (picker == nullptr) {
        *error = "picker: no contact picker on screen (tap-item contacts first)";
        return false;
    }
    // Holds a shared reference so the picker outlives cancel or a choice that dismisses it while
    // this method still uses it.
    auto keep = picker->shared_from_this();
    if (!choose) {
        picker->cancel();
        RunLoop::main().runUntilIdle();
        return true;
    }
    const auto& people = picker->people();
    size_t person = people.size();
    for (size_t i = 0; i < people.size(); ++i) {
        // The first exact composite-name match wins; null entries are skipped.
        if (people[i] && people[i]->compositeName() == args[1]) {
            person = i;
            break;
        }
    }
    if (person == people.size()) {
        *error = fmt::format("picker choose: no one named \"{}\" in the picker", args[1]);
        return false;
    }
    size_t address = 0;
    try {
        size_t used = 0;
        address = std::stoul(args[2], &used);
        // Rejects text after the digits, such as "2x"; a value too large for stoul is caught by
        // the same handler.
        if (used != args[2].size()) {
            throw std::invalid_argument(args[2]);
        }
    } catch (const std::exception&) {
        *error = fmt::format("picker choose: \"{}\" is not an address number", args[2]);
        return false;
    }
    // The person must be chosen first, which pushes their card; the address is chosen on that
    // card.
    if (!picker->choosePerson(person)) {
        *error = "picker choose: the person could not be chosen";
        return false;
    }
    // Advances the run loop by the push duration so the card is in place before an address is
    // chosen.
    RunLoop::main().advance(kPushDuration);
    if (!picker->chooseAddress(address)) {
        *error = fmt::format("picker choose: {} has no address {}", args[1], address);
        return false;
    }
    RunLoop::main().runUntilIdle();
    return true;
}

std::optional<nlohmann::json> SearchDriver::dump(const std::string& what) {
    if (what != "search" && what != "recents") {
        return std::nullopt;
    }
    LXMapViewController* map = mapScreen();
    // With no map screen, both dumps report {"created": false}.
    if (map == nullptr) {
        return nlohmann::json{{"created", false}};
    }
    return what == "search" ? searchJSON(*map) : recentsJSON(*map);
}
