/*
 * Works the running app's front table and its controls for host commands. execute sends each
 * command to row, toggle, slide or scroll; each parses its arguments, takes the key window,
 * resolves the view query, finds the control at or around that view, checks that a finger at its
 * middle would reach it, and then simulates the touch. Only after a command succeeds is the main
 * run loop run until idle, so the app's reactions settle before the next command. dump("table")
 * reads the same live view tree and describes the frontmost table as JSON. The helpers keep no
 * state of their own.
 */
#include "host/ScreenDriver.h"

#include <cmath>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "host/AppDriver.h"
#include "host/HostArguments.h"
#include "host/VisibleViews.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISlider.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// `view` itself when it is a T, else the nearest T around it: inside it, then
// inside each ancestor in turn. Where one ancestor holds several (the option
// rows of one tile), the one whose middle is closest to the view's wins, the
// frontmost on a tie: a label's own switch, not its neighbour's.
template <class T>
T* nearest(UIView* view) {
    // The starting point is the view's middle in window coordinates (a nullptr target), so
    // candidates from different ancestors are compared in one frame.
    const CGPoint from =
        view->convertPointToView({CGRectGetMidX(view->bounds()), CGRectGetMidY(view->bounds())}, nullptr);
    // The search widens one ancestor at a time and returns at the first level holding any T, so a
    // closer T that only a farther ancestor holds is never weighed against it.
    for (UIView* around = view; around != nullptr; around = around->superview()) {
        std::vector<T*> found;
        collectVisible<T>(*around, found);
        T* best = nullptr;
        double bestDistance = 0;
        for (T* candidate : found) {
            const CGPoint middle = candidate->convertPointToView(
                {CGRectGetMidX(candidate->bounds()), CGRectGetMidY(candidate->bounds())}, nullptr);
            const double distance = std::hypot(middle.x - from.x, middle.y - from.y);
            // Strict less-than keeps the first-found candidate on a tie.
            if (best == nullptr || distance < bestDistance) {
                best = candidate;
                bestDistance = distance;
            }
        }
        if (best != nullptr) {
            return best;
        }
    }
    return nullptr;
}

// Splits "VIEW WORD..." into the view query and its last `count` words.
bool splitTail(const std::string& rest, size_t count, std::string* query, std::vector<std::string>* tail) {
    // Words are peeled off the end, so the query may contain spaces: "\"Living room\" on" with
    // count 1 gives tail ["on"] and query "\"Living room\"".
    std::string head = rest;
    tail->assign(count, "");
    // Fills the tail from its last slot backwards, trimming trailing blanks before each cut.
    for (size_t i = count; i-- > 0;) {
        while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) {
            head.pop_back();
        }
        size_t space = head.find_last_of(" \t");
        // No blank left means there is no query in front of the wanted words, so the line is too
        // short.
        if (space == std::string::npos) {
            return false;
        }
        (*tail)[i] = head.substr(space + 1);
        head.resize(space);
    }
    *query = head;
    // Fails when nothing is left in front of the tail words.
    return !query->empty();
}

UIWindow* runningWindow(const std::string& command, std::string* error) {
    // Only the key window of a launched app counts; before launch the error tells the user to
    // launch first.
    UIWindow* window = UIApplication::sharedApplication().isLaunched() ? UIWindow::keyWindow() : nullptr;
    if (!window) {
        *error = command + ": the app is not running (launch first)";
    }
    return window;
}

// The view a query names, or null with "<command>: <why>".
UIView* findIn(UIWindow& window, const std::string& command, const std::string& query, std::string* error) {
    // Keeps findView's reason and puts the command name in front of it, as "switch: <why>".
    UIView* view = AppDriver::findView(window, query, error);
    if (!view) {
        *error = command + ": " + *error;
    }
    return view;
}

// Whether a finger at the middle of `view` touches it (or something inside it).
bool reachable(UIView& view, const std::string& command, std::string* error) {
    // A reason from outOfSight is reported first, before any hit test is tried.
    if (std::optional<std::string> why = outOfSight(view)) {
        *error = command + ": " + *why;
        return false;
    }
    UIWindow* window = view.window();
    const CGRect bounds = view.bounds();
    const CGPoint middle = view.convertPointToView({CGRectGetMidX(bounds), CGRectGetMidY(bounds)}, window);
    // Hit-tests at the view's middle in its window's coordinates; without a window there is no
    // hit, which is reported as off the screen.
    UIView* hit = window ? window->hitTest(middle, nullptr) : nullptr;
    // A hit on a subview of the control still counts as touching it.
    if (hit && (hit == &view || hit->isDescendantOfView(&view))) {
        return true;
    }
    *error = fmt::format("{}: the {} is {}", command, view.className(),
                         hit ? "under " + hit->className() + " (a finger there would touch that)"
                             : std::string("off the screen"));
    return false;
}

// Maps the standard accessory types to the names "dump table" prints; any other type prints
// "none".
const char* accessoryName(UITableViewCellAccessoryType type) {
    switch (type) {
        case UITableViewCellAccessoryDisclosureIndicator:
            return "disclosure-indicator";
        case UITableViewCellAccessoryDetailDisclosureButton:
            return "detail-disclosure-button";
        case UITableViewCellAccessoryCheckmark:
            return "checkmark";
        case UITableViewCellAccessoryDetailButton:
            return "detail-button";
        default:
            return "none";
    }
}

// The text a header or footer shows: its title, else its view's first label.
nlohmann::json sectionText(const std::optional<std::string>& title, UIView* view) {
    // A title from the data source wins over the header or footer view; with neither the JSON
    // value is null.
    if (title) {
        return *title;
    }
    if (view) {
        if (auto* label = frontmost<UILabel>(*view)) {
            return label->text();
        }
    }
    return nullptr;
}

nlohmann::json rowJSON(UITableView& table, const NSIndexPath& path, UITableViewCell& cell) {
    UIView& content = *cell.contentView();
    // Falls back to the first direct subview of the content view that is a label with text; nested
    // labels are not searched.
    std::string text = cell.textLabel()->text();
    if (text.empty()) {
        // A cell of its own labels: its first label (the title).
        for (const auto& sub : content.subviews()) {
            if (auto* label = dynamic_cast<UILabel*>(sub.get()); label && !label->text().empty()) {
                text = label->text();
                break;
            }
        }
    }
    nlohmann::json row = {{"row", path.row}, {"text", text}};
    // Default-style cells, and cells whose detail label is empty, report a null detail.
    row["detail"] = cell.style() == UITableViewCellStyleDefault || cell.detailTextLabel()->text().empty()
                        ? nlohmann::json(nullptr)
                        : nlohmann::json(cell.detailTextLabel()->text());
    UIView* accessory = cell.accessoryView().get();
    // A custom accessory view is named by its class; otherwise the standard accessory type is
    // named.
    row["accessory"] = accessory ? accessory->className() : accessoryName(cell.accessoryType());
    // With a custom accessory the switch is looked for at and around it; otherwise in the content
    // view.
    UISwitch* toggle = accessory ? nearest<UISwitch>(accessory) : frontmost<UISwitch>(content);
    row["switch"] = toggle ? nlohmann::json(toggle->isOn()) : nlohmann::json(nullptr);
    bool editable = false;
    // A row counts as editable only when the data source allows editing and there is either no
    // delegate or the delegate's style is delete, the case swipe-delete needs.
    if (UITableViewDataSource* source = table.dataSource()) {
        editable = source->canEditRowAtIndexPath(&table, path) &&
                   (!table.delegate() || table.delegate()->editingStyleForRowAtIndexPath(&table, path) ==
                                             UITableViewCellEditingStyleDelete);
    }
    row["editable"] = editable;
    // The "field" and "slider" keys appear only when the content view holds such a control.
    if (auto* field = frontmost<UITextField>(content)) {
        row["field"] = {
            {"text", field->text()}, {"placeholder", field->placeholder()}, {"editing", field->isEditing()}};
    }
    if (auto* slider = frontmost<UISlider>(content)) {
        row["slider"] = slider->value();
    }
    return row;
}

// The controller whose view holds `view`, or null.
UIViewController* controllerOf(UIView* view) {
    // Walks up from the view itself and returns the first view that owns a controller.
    for (UIView* up = view; up != nullptr; up = up->superview()) {
        if (UIViewController* controller = up->viewController()) {
            return controller;
        }
    }
    return nullptr;
}

}  // namespace

bool ScreenDriver::handles(const std::string& command) {
    return command == "select-row" || command == "swipe-delete" || command == "switch" ||
           command == "slide" || command == "scroll";
}

std::optional<bool> ScreenDriver::execute(const std::string& command, const std::string& rest,
                                          std::string* error) {
    bool ok = false;
    if (command == "select-row" || command == "swipe-delete") {
        ok = row(command, rest, error);
    } else if (command == "switch") {
        ok = toggle(rest, error);
    } else if (command == "slide") {
        ok = slide(rest, error);
    } else if (command == "scroll") {
        ok = scroll(rest, error);
    } else {
        return std::nullopt;
    }
    // A failed command leaves the run loop alone, so nothing it may have started is run to
    // completion.
    if (ok) {
        RunLoop::main().runUntilIdle();
    }
    return ok;
}

bool ScreenDriver::row(const std::string& command, const std::string& rest, std::string* error) {
    std::istringstream words(rest);
    std::string first, second, extra;
    words >> first >> second;
    auto section = finiteNumber(first);
    auto row = finiteNumber(second);
    // SECTION and ROW must be exactly two whole, non-negative numbers no larger than 1e9, so the
    // casts to long below cannot overflow; "select-row 0 2.5" and "select-row 0 1 x" are both
    // refused.
    if ((words >> extra) || !section || !row || *section < 0 || *row < 0 ||
        *section != std::floor(*section) || *row != std::floor(*row) || *section > 1e9 || *row > 1e9) {
        *error = "usage: " + command + " SECTION ROW";
        return false;
    }
    UIWindow* window = runningWindow(command, error);
    if (!window) {
        return false;
    }
    UITableView* table = frontmost<UITableView>(*window);
    if (!table) {
        *error = command + ": no table is on screen";
        return false;
    }
    const NSIndexPath path{static_cast<long>(*section), static_cast<long>(*row)};
    // Checked against the table's data, not its visible rows, so a row that is scrolled away can
    // still be tapped.
    if (path.section >= table->numberOfSections() || path.row >= table->numberOfRowsInSection(path.section)) {
        *error = fmt::format("{}: the table has no row {} {}", command, path.section, path.row);
        return false;
    }
    if (command == "select-row") {
        table->simulateTapRow(path);
        return true;
    }
    // Simulates the swipe and then the commit; if either one is refused, the row stays and an
    // error is returned.
    if (!table->simulateSwipeToDelete(path) || !table->simulateCommitDelete(path)) {
        *error = fmt::format("swipe-delete: row {} {} can't be deleted", path.section, path.row);
        return false;
    }
    return true;
}

bool ScreenDriver::toggle(const std::string& rest, std::string* error) {
    std::string query;
    std::vector<std::string> tail;
    if (!splitTail(rest, 1, &query, &tail) || (tail[0] != "on" && tail[0] != "off")) {
        *error = "usage: switch VIEW on|off";
        return false;
    }
    UIWindow* window = runningWindow("switch", error);
    UIView* view = window ? findIn(*window, "switch", query, error) : nullptr;
    if (!view) {
        return false;
    }
    UISwitch* control = nearest<UISwitch>(view);
    if (!control) {
        *error = "switch: no switch at or around " + query;
        return false;
    }
    const bool on = tail[0] == "on";
    // The reachability check comes after this test, so a switch that is already in the asked state
    // succeeds even when covered.
    if (control->isOn() == on) {
        return true;  // already there: a finger would leave it alone
    }
    if (!reachable(*control, "switch", error)) {
        return false;
    }
    // A tap flips the switch, which the test above has shown to be in the other state.
    control->simulateTap();
    return true;
}

bool ScreenDriver::slide(const std::string& rest, std::string* error) {
    std::string query;
    std::vector<std::string> tail;
    std::optional<double> value;
    if (!splitTail(rest, 1, &query, &tail) || !(value = finiteNumber(tail[0]))) {
        *error = "usage: slide VIEW VALUE";
        return false;
    }
    UIWindow* window = runningWindow("slide", error);
    UIView* view = window ? findIn(*window, "slide", query, error) : nullptr;
    if (!view) {
        return false;
    }
    UISlider* slider = nearest<UISlider>(view);
    if (!slider) {
        *error = "slide: no slider at or around " + query;
        return false;
    }
    if (!reachable(*slider, "slide", error)) {
        return false;
    }
    // The value has already been checked to be finite and is narrowed to float here.
    slider->simulateSlide(static_cast<float>(*value));
    return true;
}

bool ScreenDriver::scroll(const std::string& rest, std::string* error) {
    std::string query;
    std::vector<std::string> tail;
    std::optional<double> dx, dy;
    if (!splitTail(rest, 2, &query, &tail) || !(dx = finiteNumber(tail[0])) ||
        !(dy = finiteNumber(tail[1]))) {
        *error = "usage: scroll VIEW DX DY";
        return false;
    }
    UIWindow* window = runningWindow("scroll", error);
    UIView* view = window ? findIn(*window, "scroll", query, error) : nullptr;
    if (!view) {
        return false;
    }
    // The view itself or the scroll view it sits in.
    UIScrollView* scrollView = nullptr;
    // Starts at the view itself, so a scroll view named directly is used as it is.
    for (UIView* up = view; up != nullptr && !scrollView; up = up->superview()) {
        scrollView = dynamic_cast<UIScrollView*>(up);
    }
    if (!scrollView) {
        *error = "scroll: " + query + " is not in a scroll view";
        return false;
    }
    if (!reachable(*scrollView, "scroll", error)) {
        return false;
    }
    const CGPoint offset = scrollView->contentOffset();
    // DX and DY move the current offset: from (0, 120), "scroll VIEW 0 -40" asks for (0, 80).
    scrollView->simulateScroll({offset.x + *dx, offset.y + *dy});
    return true;
}

std::optional<nlohmann::json> ScreenDriver::dump(const std::string& what) {
    // "table" is the only dump handled here; anything else returns nullopt so another driver can
    // take it.
    if (what != "table") {
        return std::nullopt;
    }
    UIWindow* window = UIApplication::sharedApplication().isLaunched() ? UIWindow::keyWindow() : nullptr;
    UITableView* table = window ? frontmost<UITableView>(*window) : nullptr;
    if (!table) {
        // Reported both when the app isn't launched and when no table is on screen.
        return nlohmann::json{{"shown", false}};
    }
    UIViewController* controller = controllerOf(table);
    nlohmann::json sections = nlohmann::json::array();
    for (long s = 0; s < table->numberOfSections(); ++s) {
        UITableViewDataSource* source = table->dataSource();
        nlohmann::json rows = nlohmann::json::array();
        // Only visible rows are listed, so "rows" gives the section's full row count while
        // "visible" may hold fewer entries; a visible path that yields no cell is skipped.
        for (const NSIndexPath& path : table->indexPathsForVisibleRows()) {
            if (path.section == s) {
                if (auto cell = table->cellForRowAtIndexPath(path)) {
                    rows.push_back(rowJSON(*table, path, *cell));
                }
            }
        }
        sections.push_back(
            {{"header", sectionText(source ? source->titleForHeaderInSection(table, s) : std::nullopt,
                                    table->headerViewForSection(s))},
             {"footer", sectionText(source ? source->titleForFooterInSection(table, s) : std::nullopt,
                                    table->footerViewForSection(s))},
             {"rows", table->numberOfRowsInSection(s)},
             {"visible", rows}});
    }
    const CGPoint offset = table->contentOffset();
    return nlohmann::json{{"shown", true},
                          {"controller", controller ? nlohmann::json(controller->className()) : nullptr},
                          {"style", table->style() == UITableViewStyleGrouped ? "grouped" : "plain"},
                          {"editing", table->isEditing()},
                          {"offset", {offset.x, offset.y}},
                          {"sections", sections}};
}
