#pragma once
// The search screen, opened by the map screen's search field. One list in
// one of three modes: the recent searches (0), suggestions while the user
// types (1) and the results of the last search (2). Typing asks the page for
// suggestions 0.02 s later; the return key, a suggestion or a recent search
// starts a text search within the visible map, or a search for one place by
// its key; the results go to the search manager, which puts them on the map.
// The screen is made once by the map screen and kept: reopening it after a
// search shows the results until the user types.
//
// Two presentations: a popover while both size classes are regular (the map
// screen's field keeps editing), else full screen with a done button and the
// screen's own field in its bar (LXModalSearchNavigationController decides).
// Whatever is typed into one field is copied into the other.
//
// Replies are taken only while they answer what the screen asked last:
// - a search (text or place key) numbers itself; a reply to an older one is
//   dropped, and starting a search forgets suggestions still on their way,
//   so suggestions never replace results;
// - a suggestion reply counts only while the user is typing, and one that
//   arrives after the field was emptied is dropped;
// - replies that are not lists (a details reply not a record) count as no
//   places, and rows without a text "title" are left out.
// A failed search shows its error on this screen, or on the map screen when
// this one has already closed (a phone's full-screen search closes as it
// starts). dismiss() closes the screen once: the end of editing it causes
// does not run it again.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/ui/UIViewController_AlertNavControl.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "screens/LXRecentSearches.h"

class MapView;
class LXSearchTextField;
class UIPopoverPresentationController;

// What the search screen needs of the map screen.
class LXSearchAutocompleteViewControllerDelegate {
public:
    virtual ~LXSearchAutocompleteViewControllerDelegate() = default;
    // The map screen's field is about to begin editing: the map screen presents the search screen.
    virtual void navBarTextFieldStartedEditing() = 0;
    // The map whose visible region bounds text searches (null: a region of zeros).
    virtual std::shared_ptr<MapView> searchMapView() const = 0;
    // The popover of the last presentation of the search screen, or null.
    virtual UIPopoverPresentationController* searchPopoverController() const = 0;
    // Where an error shows when the search screen is not on screen.
    virtual UIViewController* searchErrorPresenter() = 0;
};

class LXSearchAutocompleteViewController : public UIViewController,
                                           public UITextFieldDelegate,
                                           public UITableViewDataSource,
                                           public UITableViewDelegate {
public:
    enum Mode : int { kModeRecents = 0, kModeSuggestions = 1, kModeResults = 2 };

    static constexpr double kAutocompleteDelay = 0.02;
    static constexpr double kFirstResponderDelay = 0.01;
    static constexpr double kResultZoomDelay = 0.01;
    static constexpr double kPreferredWidth = 320;
    static constexpr double kMinimumHeight = 50;
    static constexpr double kHeaderHeight = 25;
    static constexpr int kLoadingIndicatorTag = 2;
    static constexpr const char* kSearchStringKey = "SearchString";
    static constexpr const char* kSearchCompletedEvent = "Search Completed";
    static constexpr const char* kPlaceSearchCompletedEvent = "Search Completed - PID";

    // Builds the screen for the map screen (`delegate`) and its field.
    static std::shared_ptr<LXSearchAutocompleteViewController> withDelegate(
        std::weak_ptr<LXSearchAutocompleteViewControllerDelegate> delegate,
        std::shared_ptr<LXSearchTextField> remoteTextField);
    // Use withDelegate.
    LXSearchAutocompleteViewController(std::weak_ptr<LXSearchAutocompleteViewControllerDelegate> delegate,
                                       std::shared_ptr<LXSearchTextField> remoteTextField);
    ~LXSearchAutocompleteViewController() override;

    std::string className() const override { return "LXSearchAutocompleteViewController"; }

    // --- What the map screen and the other screens call ---
    // Chooses the mode, reloads the list and resizes the popover.
    void updateSearchAutocompleteViewController();
    void reloadAutocompleteRelic() { updateSearchAutocompleteViewController(); }
    const nlohmann::json& searchAutocomplete() const { return m_searchAutocomplete; }
    void setSearchAutocomplete(nlohmann::json list);
    const nlohmann::json& recentsAutocomplete() const { return m_recents.list(); }
    // Puts the text into both fields and "SearchString", then searches for it.
    void programaticallySearchWithString(const std::string& query);
    void programaticallySearchWithDeterminedPlaceID(const std::string& placeKey, const std::string& title);
    void searchWithString(const std::string& query);
    void searchWithDeterminedPlaceID(const std::string& placeKey, const std::string& title);
    // Both fields and "SearchString" emptied; the results mode stays.
    void clearInputFields();
    // Closes the screen (when presented), then both fields give up the keyboard.
    void dismiss();
    void prepareForFullScreen();
    void prepareForPopover();
    CGSize preferredContentSize() const override;

    // --- UIKit ---
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // --- The fields ---
    bool textFieldShouldBeginEditing(UITextField* textField) override;
    void textFieldDidBeginEditing(UITextField* textField) override;
    bool textFieldShouldEndEditing(UITextField* textField) override;
    bool shouldChangeCharactersInRange(UITextField* textField, NSRange range,
                                       const std::string& replacementString) override;
    bool textFieldShouldClear(UITextField* textField) override;
    bool textFieldShouldReturn(UITextField* textField) override;

    // --- The list ---
    long numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& indexPath) override;
    std::optional<std::string> titleForHeaderInSection(UITableView* tableView, long section) override;
    bool canEditRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                            const NSIndexPath& indexPath) override;
    double heightForHeaderInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView* tableView, long section) override;
    void willDisplayCell(UITableView* tableView, UITableViewCell* cell,
                         const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    // --- For tests and the host ---
    int mode() const { return m_mode; }
    bool suggestionsMode() const { return m_suggestionsMode; }
    bool isLoadingForSearch() const { return m_isLoadingForSearch; }
    bool isFullScreen() const { return m_isFullScreen; }
    const std::shared_ptr<UITableView>& searchTableView() const { return m_searchTableView; }
    const std::shared_ptr<LXSearchTextField>& remoteTextField() const { return m_remoteTextField; }
    // Made on first use.
    const std::shared_ptr<LXSearchTextField>& localTextField();
    // Puts the screen in a state without going through the fields and requests.
    void setStateForTesting(bool suggestionsMode, bool loading) {
        m_suggestionsMode = suggestionsMode;
        m_isLoadingForSearch = loading;
    }
    // Null until first used.
    const std::shared_ptr<LXSearchTextField>& localTextFieldIfMade() const { return m_localTextField; }
    // The title of a mode ("" for none).
    static std::string titleForMode(int mode);

private:
    void build();
    std::shared_ptr<LXSearchAutocompleteViewController> sharedSelf();
    // Runs `fn` on this screen `delay` seconds later, unless the screen has gone.
    RunLoop::ItemId later(double delay, void (LXSearchAutocompleteViewController::*fn)());
    void autocompleteForSearchTextField();
    void applySuggestions(uint64_t request, const std::optional<nlohmann::json>& result);
    // Drops suggestions scheduled or on their way.
    void forgetSuggestions();
    // What a search shares before its request: the page, the mode, the fields.
    void beginSearch();
    void searchDidComplete(uint64_t search, bool placeSearch, const std::optional<nlohmann::json>& result,
                           const std::optional<std::string>& error);
    void addRecentSearch(const std::string& title);
    void writeSearchString(const std::string& text);
    void setBothFields(const std::string& text);
    void scrollToTopAnimated(bool animated);
    void configureModeTitle();
    void resizeSearchBar();
    void setRestingInsets();
    void applyKeyboardState();
    bool isOnScreen() const;

    // The map screen; a notice still on its way may keep this screen a moment longer.
    std::weak_ptr<LXSearchAutocompleteViewControllerDelegate> m_delegate;
    std::shared_ptr<LXSearchTextField> m_remoteTextField;
    std::shared_ptr<LXSearchTextField> m_localTextField;
    std::shared_ptr<UITableView> m_searchTableView;
    int m_mode = kModeRecents;
    bool m_suggestionsMode = true;
    bool m_isLoadingForSearch = false;
    bool m_isFullScreen = false;
    bool m_isMidPopoverPresentation = false;
    bool m_isDismissing = false;
    nlohmann::json m_searchAutocomplete = nlohmann::json::array();
    LXRecentSearches m_recents;
    std::optional<NSNotification> m_lastKeyboardNotification;
    std::vector<NSNotificationCenter::ObserverToken> m_observers;
    // Suggestion requests scheduled after keystrokes and not yet run.
    std::vector<RunLoop::ItemId> m_scheduledSuggestions;
    // Bumped by every suggestion request and by what makes earlier ones moot.
    uint64_t m_suggestionRequest = 0;
    // Bumped by every search: a reply to an older one is dropped.
    uint64_t m_searchRequest = 0;
};
