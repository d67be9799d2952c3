// The directions screen while the user types: the fields, the matches from
// bookmarks, contacts and the hosted page's suggestions, and the current location.

#include <algorithm>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXBookmarkManager.h"
#include "core/managers/LXContactsManager.h"
#include "core/managers/LXDirectionsManager.h"
#include "core/ui/UITableViewCell_additions.h"
#include "core/web/LXJavascriptBridge.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/intl/NSStringCase.h"
#include "platform/location/CLLocationManager.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "screens/LXDirectionsViewController.h"

namespace {

// Characters that split a title into pieces; a title matches when any piece starts with the typed
// text. For example, "Gare du Nord" has the pieces "gare", "du" and "nord".
constexpr std::string_view kPieceSeparators = " ,/-.";
// Caps the bookmark rows, and is the limit handed to the contacts manager.
constexpr size_t kMaximumMatches = 2;
constexpr CGSize kAccessorySize{14, 14};

// Builds the icon shown at a match row's end. If no image has that name, the view is still made,
// sized and tinted, but with no image.
std::shared_ptr<UIImageView> accessoryImage(const std::string& name) {
    // The bar's icons are white for the dark bar: on the white rows they are
    // drawn as a shape in the rows' dark grey.
    auto image = UIImage::imageNamed(name);
    // Template rendering drops the image's own colours, so the tint set on the next line decides
    // the colour.
    auto view = std::make_shared<UIImageView>(
        image ? image->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate) : nullptr);
    view->setTintColor(UIColor::darkGrayColor());
    view->setFrame({CGPointZero, kAccessorySize});
    return view;
}

}  // namespace

// --- Matching ---

bool LXDirectionsViewController::stringContainsSubstring(const std::string& string,
                                                         const std::string& substring) {
    // Both sides are lowercased, so the match ignores case.
    const std::string input = lowercaseString(substring);
    const std::string title = lowercaseString(string);
    size_t start = 0;
    // Uses <= so the piece after the last separator is tested too. Example: title "north park",
    // input "pa": the piece "north" (0 to 5) fails; start moves to 6, end becomes 10, and "park"
    // matches. After the last piece, start is size + 1 and the loop ends. An empty input matches
    // at the first piece. A title of "" matched against "x" tests one empty piece and returns
    // false.
    while (start <= title.size()) {
        size_t end = title.find_first_of(kPieceSeparators, start);
        if (end == std::string::npos) {
            end = title.size();
        }
        // Matching only at the start of a piece means "ark" does not match "park".
        if (std::string_view(title).substr(start, end - start).starts_with(input)) {
            return true;
        }
        // Skips the separator itself. Two separators in a row give an empty piece, which only
        // empty input matches.
        start = end + 1;
    }
    return false;
}

void LXDirectionsViewController::updateBookmarkMatchesWithInput(const std::string& input) {
    m_bookmarkMatches.clear();
    // The bookmarks come ordered by title, so the same typing always lists the same two.
    for (const auto& [title, coordinate] : LXBookmarkManager::sharedManager().bookmarks()) {
        // Checked before the test, so the scan stops as soon as the cap is reached.
        if (m_bookmarkMatches.size() >= kMaximumMatches) {
            break;
        }
        if (stringContainsSubstring(title, input)) {
            // The second member is the text later written into the field when this row is chosen.
            m_bookmarkMatches.emplace_back(title, coordinate);
        }
    }
}

// The limit applies inside the contacts manager, before contacts without an address are dropped
// here. So fewer contact rows than the limit can appear.
void LXDirectionsViewController::updateContactMatchesWithInput(const std::string& input) {
    m_contactMatches.clear();
    // Kept as a list, not keyed by name: two people of the same name who both
    // match are two places to go.
    for (const auto& contact : LXContactsManager::sharedManager().contactsMatchingInput(
             input, static_cast<int64_t>(kMaximumMatches))) {
        // A null contact counts as having no address and is skipped.
        auto address = contact ? contact->formattedAddress() : std::nullopt;
        if (address && !address->empty()) {
            m_contactMatches.emplace_back(contact->formattedFullName(), std::move(*address));
        }
    }
}

// --- Asking for matches ---

UITextField* LXDirectionsViewController::focusedField() const {
    // Returns the first field that is editing, or nullptr when none is.
    for (const auto& field : m_textFields) {
        if (field->isFirstResponder()) {
            return field.get();
        }
    }
    return nullptr;
}

// Looks fields up by pointer. -1 means the field is not one of this screen's, and callers then
// skip setDestination.
long LXDirectionsViewController::indexOfField(const UITextField* field) const {
    for (size_t i = 0; i < m_textFields.size(); ++i) {
        if (m_textFields[i].get() == field) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// Shows the bookmark and contact matches at once. The hosted page's suggestions arrive later
// through takeSuggestions, so until then the list shows the new local matches beside the previous
// suggestions.
void LXDirectionsViewController::autocompleteForTextField(UITextField& field) {
    m_bookmarkMatches.clear();
    m_contactMatches.clear();
    const std::string text = field.text();
    // A field holding the current-location title gets no lookup. clearAutocomplete offers current
    // location only for an empty focused field, so for a focused field the list ends empty.
    if (text == NSLocalizedString("GENERIC_CURRENT_LOCATION")) {
        m_directionsTableView->reloadData();
        clearAutocomplete();
        return;
    }
    // Empty text makes no lookup. clearAutocomplete may then offer current location.
    if (text.empty()) {
        clearAutocomplete();
        return;
    }
    // The start of the selection is sent as the caret offset.
    const auto offset = static_cast<int64_t>(field.selectedRange().location);
    // Held weakly, so an answer that comes after the screen is gone is dropped.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    LXJavascriptBridge::sharedBridge().autocompleteDirectionsWithQuery(
        text, offset,
        [weak](const std::optional<nlohmann::json>& result, const std::optional<std::string>& error) {
            if (auto alive = weak.lock()) {
                static_cast<LXDirectionsViewController&>(*alive).takeSuggestions(result, error);
            }
        });
    updateBookmarkMatchesWithInput(text);
    updateContactMatchesWithInput(text);
    m_directionsTableView->reloadData();
    // Switches the list to matches mode and resizes it to the new row count.
    reloadAutocomplete();
}

void LXDirectionsViewController::takeSuggestions(const std::optional<nlohmann::json>& result,
                                                 const std::optional<std::string>& error) {
    // A failed or empty answer changes nothing.
    if (error || !result) {
        return;  // the previous suggestions stay
    }
    // A reply that is not a list is ignored, and the old suggestions stay.
    if (!result->is_array()) {
        LXLog("ignoring directions suggestions that are not a list");
        return;
    }
    // Keeps only object entries with a string title, dropping the others one by one. Example:
    // [{"title":"A"}, 3, {"name":"B"}] leaves [{"title":"A"}]. That way every row can read
    // "title".
    nlohmann::json suggestions = nlohmann::json::array();
    for (const auto& entry : *result) {
        auto title = entry.is_object() ? entry.find("title") : entry.end();
        if (entry.is_object() && title != entry.end() && title->is_string()) {
            suggestions.push_back(entry);
        } else {
            LXLog("skipping a directions suggestion without a title");
        }
    }
    // Replaces the suggestions wholesale. The list is not reloaded here; that is left to whoever
    // observes the notification.
    m_directionsAutocomplete = std::move(suggestions);
    NSNotificationCenter::defaultCenter().postNotificationName(kReloadDirectionsAutocompleteNotification,
                                                               this);
}

// Offers a single current-location suggestion only when the device position is known and the
// focused field is empty. No focused field or a non-empty one gives no suggestions. The local
// matches are always emptied.
void LXDirectionsViewController::clearAutocomplete() {
    UITextField* focused = focusedField();
    const bool positionKnown =
        LXLocationManager::sharedManager().appleLocationManager().location().has_value();
    if (positionKnown && focused && focused->text().empty()) {
        // The row's title is the same localized string that autocompleteForTextField recognises.
        // Choosing it fills the field with that text, and later lookups then stop.
        m_directionsAutocomplete =
            nlohmann::json::array({{{"title", NSLocalizedString("GENERIC_CURRENT_LOCATION")}}});
    } else {
        m_directionsAutocomplete = nlohmann::json::array();
    }
    m_bookmarkMatches.clear();
    m_contactMatches.clear();
    reloadAutocomplete();
    // The container may be null. Otherwise its content is emptied and it scrolls back to the
    // origin, past its insets.
    if (m_scrollContainer) {
        m_scrollContainer->setContentSize(CGSizeZero);
        const UIEdgeInsets insets = m_scrollContainer->contentInset();
        m_scrollContainer->setContentOffset({-insets.left, -insets.top}, false);
    }
}

void LXDirectionsViewController::reloadAutocomplete() {
    // Must be set before reloadData, because every data source method branches on this flag. In
    // the other order, the reload would ask for route and step rows.
    m_directionsStepsMode = false;
    m_directionsTableView->reloadData();
    // Runs after the reload, so the height follows the new row count.
    correctTableViewHeight();
}

// --- The fields ---

void LXDirectionsViewController::autocompleteForTextFieldAfter(UITextField& textField, double delay) {
    // Neither the screen nor the field is kept alive by the wait.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Held weakly as well, so a field removed during the wait gets no lookup.
    std::weak_ptr<UIView> field = textField.weak_from_this();
    // Each call posts its own task, and nothing here cancels earlier ones. Fast typing therefore
    // sends several lookups.
    RunLoop::main().postAfter(
        delay,
        [weak, field] {
            auto alive = weak.lock();
            auto view = field.lock();
            // The lookup runs only if both the screen and the field still exist.
            if (alive && view) {
                static_cast<LXDirectionsViewController&>(*alive).autocompleteForTextField(
                    static_cast<UITextField&>(*view));
            }
        },
        this);
}

bool LXDirectionsViewController::textFieldShouldBeginEditing(UITextField* textField) {
    // Starts a lookup shortly after focus, so matches or the current-location row show before any
    // typing.
    autocompleteForTextFieldAfter(*textField, kBeginEditingAutocompleteDelay);
    return true;
}

bool LXDirectionsViewController::shouldChangeCharactersInRange(UITextField* textField, NSRange range,
                                                               const std::string& replacementString) {
    // The field does not yet hold the new text, so it is rebuilt here. Example: "Par" with range
    // {3,0} and "k" gives "Park".
    const std::string text = replaceUTF16Range(textField->text(), range, replacementString);
    const long index = indexOfField(textField);
    if (index >= 0) {
        // A field's position in m_textFields is its destination index.
        LXDirectionsManager::sharedManager().setDestination(text, index);
    }
    // Typing leaves steps mode and clears the loading state before the next lookup.
    m_directionsStepsMode = false;
    setLoadingRoute(false);
    // Each change asks on its own; the bridge drops the answers a newer request supersedes.
    autocompleteForTextFieldAfter(*textField, kAutocompleteDelay);
    return true;
}

bool LXDirectionsViewController::textFieldShouldEndEditing(UITextField* /*textField*/) {
    // Only the hosted page's suggestions are emptied here.
    m_directionsAutocomplete = nlohmann::json::array();
    reloadAutocomplete();
    return true;
}

bool LXDirectionsViewController::textFieldShouldClear(UITextField* textField) {
    const long index = indexOfField(textField);
    if (index >= 0) {
        // Clearing a field also clears its destination in the manager.
        LXDirectionsManager::sharedManager().setDestination("", index);
    }
    clearAutocomplete();
    return true;
}

bool LXDirectionsViewController::textFieldShouldReturn(UITextField* textField) {
    // Return in the last field asks for directions. In any other field, it moves focus to the next
    // field. Both cases return true.
    if (!m_textFields.empty() && textField == m_textFields.back().get()) {
        getDirections();
        clearAutocomplete();
        return true;
    }
    const long index = indexOfField(textField);
    // An index of -1 or the last index moves nothing.
    if (index >= 0 && static_cast<size_t>(index + 1) < m_textFields.size()) {
        m_textFields[static_cast<size_t>(index + 1)]->becomeFirstResponder();
    }
    return true;
}

// --- The list of matches ---

long LXDirectionsViewController::autocompleteRowCount() const {
    // Rows come in the order bookmarks, then contacts, then suggestions. Suggestions that are not
    // a list count as zero. Example: 2 bookmarks, 1 contact and 3 suggestions give 6 rows; rows 3
    // to 5 are suggestions.
    return static_cast<long>(m_bookmarkMatches.size() + m_contactMatches.size() +
                             (m_directionsAutocomplete.is_array() ? m_directionsAutocomplete.size() : 0));
}

std::shared_ptr<UITableViewCell> LXDirectionsViewController::autocompleteCell(UITableView& table, long row) {
    auto cell = table.dequeueReusableCellWithIdentifier(kAutocompleteCellIdentifier);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, kAutocompleteCellIdentifier);
    }
    // prepareRow clears the accessory and the detail text. A reused cell therefore carries no old
    // icon or address, and suggestion rows get neither.
    configureCellLabels(*cell);
    prepareRow(*cell);
    const auto bookmarks = static_cast<long>(m_bookmarkMatches.size());
    const auto contacts = static_cast<long>(m_contactMatches.size());
    if (row < bookmarks) {
        cell->textLabel()->setText(m_bookmarkMatches[static_cast<size_t>(row)].first);
        cell->setAccessoryView(accessoryImage("bookmarks"));
    } else if (row < bookmarks + contacts) {
        const auto& [name, address] = m_contactMatches[static_cast<size_t>(row - bookmarks)];
        cell->textLabel()->setText(name);
        cell->detailTextLabel()->setText(address);
        cell->setAccessoryView(accessoryImage("contacts"));
    } else {
        // With 2 bookmarks and 1 contact, row 4 is suggestion 4 - 2 - 1 = 1.
        const auto index = static_cast<size_t>(row - bookmarks - contacts);
        if (index < m_directionsAutocomplete.size()) {
            cell->textLabel()->setText(m_directionsAutocomplete[index].value("title", ""));
        }
    }
    return cell;
}

void LXDirectionsViewController::autocompleteRowChosen(long row) {
    const auto bookmarks = static_cast<long>(m_bookmarkMatches.size());
    const auto contacts = static_cast<long>(m_contactMatches.size());
    std::string chosen;
    // A bookmark fills the field with its stored text, a contact with its address, and a
    // suggestion with its title.
    if (row < bookmarks) {
        chosen = m_bookmarkMatches[static_cast<size_t>(row)].second;
    } else if (row < bookmarks + contacts) {
        chosen = m_contactMatches[static_cast<size_t>(row - bookmarks)].second;
    } else {
        const auto index = static_cast<size_t>(row - bookmarks - contacts);
        // A row past the suggestions does nothing: no field changes and the list stays.
        if (index >= m_directionsAutocomplete.size()) {
            return;
        }
        chosen = m_directionsAutocomplete[index].value("title", "");
    }
    // Writes into whichever field is editing, and sets that field's destination.
    for (const auto& field : m_textFields) {
        if (field->isFirstResponder()) {
            field->setText(chosen);
            LXDirectionsManager::sharedManager().setDestination(chosen, indexOfField(field.get()));
        }
    }
    // The field now holds text, so clearAutocomplete adds no current-location row.
    clearAutocomplete();
}
