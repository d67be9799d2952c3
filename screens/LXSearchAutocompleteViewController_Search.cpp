// The search screen: typing into either field, suggestions, searches and
// their replies, choosing a row, and the recent searches.

#include <utility>

#include "core/location/LXLocationManager.h"
#include "core/managers/LXMapOverlayManager.h"
#include "core/managers/LXSearchManager.h"
#include "core/ui/UIViewController_additions.h"
#include "core/web/LXJavascriptBridge.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/log/Log.h"
#include "platform/mapview/MapView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UTF16.h"
#include "screens/LXSearchAutocompleteViewController.h"
#include "screens/LXSearchTextField.h"

namespace {

// Each row shown needs a string under kTitleKey. A non-empty string under kPlacesKeyKey makes a
// chosen row search by that key instead of by text.
constexpr const char* kTitleKey = "title";
constexpr const char* kPlacesKeyKey = "placesKey";

// The suggestions a reply can show: the entries of a list that are records
// with a text title.
nlohmann::json suggestionRows(const nlohmann::json& reply) {
    // Keeps the qualifying entries in reply order and counts the rest for one log line: an object
    // titled Cafe, the number 5 and an object whose title is 3 give one row and log 2. Callers
    // pass only arrays, because applySuggestions checks is_array first.
    nlohmann::json rows = nlohmann::json::array();
    size_t skipped = 0;
    for (const auto& entry : reply) {
        auto title = entry.is_object() ? entry.find(kTitleKey) : entry.end();
        if (entry.is_object() && title != entry.end() && title->is_string()) {
            rows.push_back(entry);
        } else {
            ++skipped;
        }
    }
    if (skipped > 0) {
        LXLog("left out {} places of a reply without a text title", skipped);
    }
    return rows;
}

// Answers the string under key, or an empty string when the entry is not an object, lacks the key
// or holds a non-string there. Callers treat empty as absent, so a placesKey of 7 makes the row
// search by title.
std::string textOf(const nlohmann::json& entry, const char* key) {
    auto found = entry.is_object() ? entry.find(key) : entry.end();
    return entry.is_object() && found != entry.end() && found->is_string() ? found->get<std::string>()
                                                                           : std::string();
}

}  // namespace

// --- The fields ---

bool LXSearchAutocompleteViewController::textFieldShouldBeginEditing(UITextField* textField) {
    const bool remote = textField == m_remoteTextField.get();
    if (auto delegate = m_delegate.lock(); remote && delegate) {
        delegate->navBarTextFieldStartedEditing();
    }
    LXJavascriptBridge::sharedBridge().forceLoad();
    updateSearchAutocompleteViewController();
    scrollToTopAnimated(false);
    // Full screen, the screen's own field edits: the map screen's field is
    // under the screen, and taking the keyboard from the other field would
    // end its editing and so close the screen.
    if (remote && m_isFullScreen && presentingViewController() != nullptr) {
        // Answering false keeps the remote field from editing, so the keyboard goes straight to
        // the local field.
        localTextField()->becomeFirstResponder();
        return false;
    }
    return true;
}

void LXSearchAutocompleteViewController::textFieldDidBeginEditing(UITextField*) {
    scrollToTopAnimated(false);
}

bool LXSearchAutocompleteViewController::textFieldShouldEndEditing(UITextField* textField) {
    // Only the field the presentation types into closes the screen: focus
    // moving from the map screen's field to the screen's own is no reason to.
    const bool typingField =
        m_isFullScreen ? textField == m_localTextField.get() : textField == m_remoteTextField.get();
    // Only an LXSearchTextField closes the screen; any other field that ends its editing is let go
    // without a dismiss.
    if (typingField && dynamic_cast<LXSearchTextField*>(textField) != nullptr) {
        dismiss();
    }
    return true;
}

bool LXSearchAutocompleteViewController::shouldChangeCharactersInRange(UITextField* textField, NSRange range,
                                                                       const std::string& replacementString) {
    // The field still holds its old text during this call, so the new text is built by putting
    // replacementString over the UTF-16 range: cafe with range {4,0} and s gives cafes. That text
    // is also copied into the other field.
    const std::string text = replaceUTF16Range(textField->text(), range, replacementString);
    if (textField == m_remoteTextField.get()) {
        localTextField()->setText(text);
    } else if (m_remoteTextField) {
        m_remoteTextField->setText(text);
    }
    m_suggestionsMode = true;
    if (!text.empty()) {
        // Each keystroke schedules its own delayed run and does not cancel earlier ones; each run
        // takes a new request number, so only the latest run's reply can apply.
        m_scheduledSuggestions.push_back(
            later(kAutocompleteDelay, &LXSearchAutocompleteViewController::autocompleteForSearchTextField));
    } else {
        // Emptied text cancels the scheduled runs and voids any reply in flight, so a late reply
        // cannot bring suggestions back.
        forgetSuggestions();
        m_searchAutocomplete = nlohmann::json::array();
        updateSearchAutocompleteViewController();
    }
    scrollToTopAnimated(false);
    return true;
}

bool LXSearchAutocompleteViewController::textFieldShouldClear(UITextField* textField) {
    if (textField == m_remoteTextField.get()) {
        localTextField()->setText("");
    } else if (m_remoteTextField) {
        m_remoteTextField->setText("");
    }
    m_suggestionsMode = true;
    m_searchAutocomplete = nlohmann::json::array();
    updateSearchAutocompleteViewController();
    forgetSuggestions();
    return true;
}

bool LXSearchAutocompleteViewController::textFieldShouldReturn(UITextField* textField) {
    searchWithString(textField->text());
    return true;
}

// --- Suggestions ---

void LXSearchAutocompleteViewController::forgetSuggestions() {
    // Cancels every scheduled run and bumps m_suggestionRequest, so a reply already on its way
    // fails the check in applySuggestions; it also has the bridge drop its latest autocomplete
    // request.
    for (RunLoop::ItemId item : m_scheduledSuggestions) {
        RunLoop::main().cancel(item);
    }
    m_scheduledSuggestions.clear();
    ++m_suggestionRequest;
    LXJavascriptBridge::sharedBridge().invalidateMostRecentRequestWithMethodIdentifier(
        kAutocompleteMethodIdentifier);
}

void LXSearchAutocompleteViewController::autocompleteForSearchTextField() {
    // The scheduled call that is running now is spent.
    std::erase_if(m_scheduledSuggestions,
                  [](RunLoop::ItemId item) { return !RunLoop::main().isPending(item); });
    LXSearchTextField& field = *localTextField();
    // offset is the cursor's distance from the start of the text and is sent with the query: with
    // cafe and the cursor after caf, it is 3.
    const auto offset = static_cast<int64_t>(
        field.offsetFromPosition(field.beginningOfDocument(), field.selectedTextRange().start));
    const std::string text = field.text();
    writeSearchString(text);
    if (text.empty()) {
        m_searchAutocomplete = nlohmann::json::array();
        updateSearchAutocompleteViewController();
        return;
    }
    // The request number is taken here and carried in the callback; a later run, or
    // forgetSuggestions, raises m_suggestionRequest and so voids this reply.
    const uint64_t request = ++m_suggestionRequest;
    // The callback holds only a weak reference, so a screen that is already gone drops the reply.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    LXJavascriptBridge::sharedBridge().autocompleteWithQuery(
        text, offset,
        [weak, request](std::optional<nlohmann::json> result, std::optional<std::string> error) {
            auto alive = weak.lock();
            if (!alive || error) {
                return;  // a failed suggestion request leaves the list as it was
            }
            static_cast<LXSearchAutocompleteViewController&>(*alive).applySuggestions(request, result);
        });
}

void LXSearchAutocompleteViewController::applySuggestions(uint64_t request,
                                                          const std::optional<nlohmann::json>& result) {
    // A reply is dropped when a newer request exists, or when a search or clearInputFields has
    // left suggestions mode.
    if (request != m_suggestionRequest || !m_suggestionsMode) {
        LXLog("dropped suggestions that no longer answer the field");
        return;
    }
    if (!result || !result->is_array()) {
        LXLog("a suggestion reply that is not a list leaves the list as it was");
        return;
    }
    m_searchAutocomplete = suggestionRows(*result);
    updateSearchAutocompleteViewController();
}

// --- Searches ---

void LXSearchAutocompleteViewController::writeSearchString(const std::string& text) {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setString(text, kSearchStringKey);
    defaults.synchronize();
}

// Setting text this way skips shouldChangeCharactersInRange, so no suggestion run is scheduled and
// suggestions mode stays as it was.
void LXSearchAutocompleteViewController::setBothFields(const std::string& text) {
    localTextField()->setText(text);
    if (m_remoteTextField) {
        m_remoteTextField->setText(text);
    }
    writeSearchString(text);
}

void LXSearchAutocompleteViewController::programaticallySearchWithString(const std::string& query) {
    setBothFields(query);
    searchWithString(query);
}

void LXSearchAutocompleteViewController::programaticallySearchWithDeterminedPlaceID(
    const std::string& placeKey, const std::string& title) {
    setBothFields(title);
    searchWithDeterminedPlaceID(placeKey, title);
}

// Leaves suggestions mode without bumping the request number; a late suggestion reply is still
// dropped, because applySuggestions also checks the mode.
void LXSearchAutocompleteViewController::clearInputFields() {
    setBothFields("");
    m_suggestionsMode = false;
    updateSearchAutocompleteViewController();
}

// Shared first steps of both searches. Suggestions are cancelled before the mode is left, so no
// pending run or reply can refill the list with suggestions.
void LXSearchAutocompleteViewController::beginSearch() {
    LXJavascriptBridge::sharedBridge().forceLoad();
    forgetSuggestions();
    m_suggestionsMode = false;
    // Full screen, this ends the local field's editing and so closes the screen.
    localTextField()->forceResignFirstResponder();
}

void LXSearchAutocompleteViewController::searchWithString(const std::string& query) {
    if (query.empty()) {
        return;
    }
    beginSearch();
    // An all-zero box is sent when there is no delegate or map. Otherwise the box grows from two
    // opposite corners to include the other two, so a tilted or turned view, whose visible area is
    // not a straight rectangle, is still covered.
    CoordinateBounds bounds({0, 0}, {0, 0});
    auto delegate = m_delegate.lock();
    if (std::shared_ptr<MapView> map = delegate ? delegate->searchMapView() : nullptr) {
        const MapVisibleRegion region = map->projection().visibleRegion();
        bounds = CoordinateBounds(region.nearLeft, region.farRight)
                     .including(region.nearRight)
                     .including(region.farLeft);
    }
    // m_isLoadingForSearch stays set until searchDidComplete sees the reply to the latest search;
    // the reply to a replaced search leaves it as it is.
    m_isLoadingForSearch = true;
    // Each search takes a new number, so searchDidComplete drops the reply to any earlier one.
    const uint64_t search = ++m_searchRequest;
    std::weak_ptr<UIViewController> weak = weak_from_this();
    LXJavascriptBridge::sharedBridge().searchWithQuery(
        query, bounds,
        [weak, search](std::optional<nlohmann::json> result, std::optional<std::string> error) {
            if (auto alive = weak.lock()) {
                static_cast<LXSearchAutocompleteViewController&>(*alive).searchDidComplete(search, false,
                                                                                           result, error);
            }
        });
    AnalyticsClient::sharedClient().logEvent(kSearchCompletedEvent, {{"query", query}});
    m_searchAutocomplete = nlohmann::json::array();
    updateSearchAutocompleteViewController();
    // The query joins the recents before any reply arrives, so a failed search is still kept.
    addRecentSearch(query);
}

void LXSearchAutocompleteViewController::searchWithDeterminedPlaceID(const std::string& placeKey,
                                                                     const std::string& title) {
    if (title.empty()) {
        return;
    }
    beginSearch();
    m_isLoadingForSearch = true;
    const uint64_t search = ++m_searchRequest;
    std::weak_ptr<UIViewController> weak = weak_from_this();
    LXJavascriptBridge::sharedBridge().getDetailsForPlacesLocationWithKey(
        placeKey, [weak, search](std::optional<nlohmann::json> result, std::optional<std::string> error) {
            if (auto alive = weak.lock()) {
                static_cast<LXSearchAutocompleteViewController&>(*alive).searchDidComplete(search, true,
                                                                                           result, error);
            }
        });
    AnalyticsClient::sharedClient().logEvent(kPlaceSearchCompletedEvent,
                                             {{"query", title}, {"pid", placeKey}});
    m_searchAutocomplete = nlohmann::json::array();
    updateSearchAutocompleteViewController();
    addRecentSearch(title);
}

void LXSearchAutocompleteViewController::searchDidComplete(uint64_t search, bool placeSearch,
                                                           const std::optional<nlohmann::json>& result,
                                                           const std::optional<std::string>& error) {
    // Only the reply to the latest search is handled; older replies change nothing, not even the
    // loading flag.
    if (search != m_searchRequest) {
        LXLog("dropped the reply to a search that a newer one replaced");
        return;
    }
    m_isLoadingForSearch = false;
    LXLocationManager::sharedManager().setCurrentLocationTrackingMode(0);
    if (error) {
        updateSearchAutocompleteViewController();
        UIViewController* presenter = this;
        auto delegate = m_delegate.lock();
        if (!isOnScreen() && delegate && delegate->searchErrorPresenter()) {
            presenter = delegate->searchErrorPresenter();
        }
        presentErrorWithTitle(*presenter, *error);
        return;
    }
    std::optional<nlohmann::json> list = result;
    // A details reply that is an object becomes a one-item list, and anything else becomes an
    // empty list: an object titled Museum gives a list holding that one object.
    if (placeSearch) {
        // A place chosen by its key comes back as its one details record.
        list = result && result->is_object() ? nlohmann::json::array({*result}) : nlohmann::json::array();
    }
    // The rows are the markers: row i selects the marker of index i.
    nlohmann::json rows = LXSearchManager::usablePlaces(list);
    // The search manager gets the same filtered rows the table shows, in the same order, which
    // keeps row i matched to marker i.
    LXSearchManager::sharedManager().loadSearchResponse(rows);
    m_searchAutocomplete = std::move(rows);
    // With 0 or 1 usable row there is nothing to choose from, so the screen closes instead of
    // showing the list; 2 or more rows stay open for a choice.
    if (m_searchAutocomplete.size() < 2) {
        // The list keeps what it shows for the next opening: these results, not the loading row.
        m_searchTableView->reloadData();
        dismiss();
        return;
    }
    updateSearchAutocompleteViewController();
}

// --- Choosing a row ---

void LXSearchAutocompleteViewController::didSelectRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    if (indexPath.row < 0) {
        return;
    }
    const auto row = static_cast<size_t>(indexPath.row);
    // In results mode a row closes the screen and, after kResultZoomDelay, zooms to the marker of
    // that index. The row is captured by value for the later call.
    if (m_mode == kModeResults) {
        if (row >= m_searchAutocomplete.size()) {
            return;  // the loading row
        }
        dismiss();
        RunLoop::main().postAfter(kResultZoomDelay, [row] {
            LXMapOverlayManager::sharedManager().zoomForSearchResultAtIndex(static_cast<int64_t>(row));
        });
        return;
    }
    const nlohmann::json& list = m_mode == kModeRecents ? m_recents.list() : m_searchAutocomplete;
    if (row >= list.size()) {
        return;
    }
    const nlohmann::json entry = list[row];  // the list changes as the search starts
    const std::string placeKey = textOf(entry, kPlacesKeyKey);
    // A non-empty key searches by key, and an empty one by title. A row titled Park with no key
    // searches Park, while a row with a key but no title only empties the fields, since
    // searchWithDeterminedPlaceID returns on an empty title.
    if (!placeKey.empty()) {
        programaticallySearchWithDeterminedPlaceID(placeKey, textOf(entry, kTitleKey));
    } else {
        programaticallySearchWithString(textOf(entry, kTitleKey));
    }
}

// --- Closing ---

void LXSearchAutocompleteViewController::dismiss() {
    if (m_isDismissing) {
        return;  // the end of editing below comes back here
    }
    m_isDismissing = true;
    // keep holds a shared reference from sharedSelf until the call returns.
    auto keep = sharedSelf();
    UINavigationController* container = navigationController();
    UIViewController* presenter = presentingViewController();
    // The presenter is dismissed only when what it shows is this screen's navigation container;
    // otherwise the fields only give up focus.
    if (presenter && container && presenter->presentedViewController() == container) {
        // A search answered while the screen still comes in closes it once it is in.
        dismissPresentedViewControllerWhenSettled(*presenter, true);
    }
    if (m_remoteTextField) {
        m_remoteTextField->resignFirstResponder();
    }
    if (m_localTextField) {
        m_localTextField->resignFirstResponder();
    }
    m_isDismissing = false;
}

// --- Recent searches ---

void LXSearchAutocompleteViewController::addRecentSearch(const std::string& title) {
    m_recents.addSearch(title);
}
