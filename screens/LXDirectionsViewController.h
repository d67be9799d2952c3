#pragma once
// The directions screen: the from and to fields bound to the directions
// manager's destinations, a swap button, the four transport modes and the
// options button, and under them one list in two modes. While the user types
// it lists matches (bookmarks, contacts, the hosted page's suggestions, the
// current location); after a successful request it lists the routes, each a
// summary row, with the steps of the route being read. The map screen makes
// a new one each time it opens it (withDestinations) and presents it inside
// an LXModalNavigationController; the options button pushes the options
// screen onto that stack.
//
// On a phone the form lies in a vertical scroll view so it can scroll above
// the keyboard; on a tablet it lies in the screen's view, which the popover
// sizes.
//
// Work scheduled for later (the first mode line, suggestions after a
// keystroke, the layout after appearing) holds the screen weakly: a screen
// closed meanwhile is left alone. Bookmark matches follow the bookmark
// list's order (by title); two contacts with one name stay two matches.
//
// One file per job: LXDirectionsViewController.cpp (the form, modes, swap,
// requests, layout), _Autocomplete (matching and the list while typing),
// _Steps (the list of routes and steps) and _Texts (the styled texts of
// routes and steps and their links).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ui/UIViewController_AlertNavControl.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/styledtext/StyledText.h"
#include "platform/styledtext/StyledTextContentView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "screens/LXDirectionsViewControllerDelegate.h"

class LXBarButtonItem;
class LXDirectionsOptionsViewController;
class StyledTextLinkButton;
class UIBarButtonItem;
class UIButton;
class UIScrollView;

inline constexpr const char* kReloadDirectionsStepsNotification = "kReloadDirectionsSteps";
inline constexpr const char* kReloadDirectionsAutocompleteNotification = "kReloadDirectionsAutocomplete";

class LXDirectionsViewController : public UIViewController,
                                   public UITextFieldDelegate,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate,
                                   public StyledTextContentViewDelegate,
                                   public LXErrorLayoutAdjusting {
public:
    // A step row's text starts this far in from the list's left edge.
    static constexpr double kInsetForDirectionsStepCell = 16;
    static constexpr double kPreferredWidth = 320;
    static constexpr double kAutocompleteRowHeight = 44;
    static constexpr int kContentViewTag = 1;
    // Tags of the form's controls, so they can be found again (the host taps them by tag).
    static constexpr int kDrivingTag = 41;
    static constexpr int kCyclingTag = 42;
    static constexpr int kWalkingTag = 43;
    static constexpr int kTransitTag = 44;
    static constexpr int kOptionsTag = 45;
    static constexpr int kSwapTag = 46;
    static constexpr int kFromFieldTag = 47;
    static constexpr int kToFieldTag = 48;
    // How long after a change the list of matches is asked for.
    static constexpr double kAutocompleteDelay = 0.02;
    static constexpr double kBeginEditingAutocompleteDelay = 0.1;
    static constexpr double kStepsAtCreationDelay = 0.1;
    static constexpr double kIndicatorDelay = 0.01;
    static constexpr double kAppearanceLayoutDelay = 0.01;
    static constexpr double kIndicatorAnimationDuration = 0.2;
    static constexpr const char* kFetchedEvent = "Directions Fetched";
    static constexpr const char* kAutocompleteCellIdentifier = "place";

    // Builds the form (its view is loaded here): the first two destinations
    // fill the fields (a missing one leaves its field empty); `delegate` is
    // the map screen that opens it, held weakly.
    static std::shared_ptr<LXDirectionsViewController> withDestinations(
        const std::vector<std::string>& destinations,
        const std::shared_ptr<LXDirectionsViewControllerDelegate>& delegate);
    LXDirectionsViewController(std::vector<std::string> destinations,
                               std::weak_ptr<LXDirectionsViewControllerDelegate> delegate);
    ~LXDirectionsViewController() override;

    std::string className() const override { return "LXDirectionsViewController"; }

    // Sends the request for the manager's first two destinations, mode and options.
    void getDirections();
    // The options screen closed: `changed` drops listed routes (in steps mode).
    void reloadAfterChangingOptions(bool changed);
    // Room for a notice banner (+ its height when one shows, - when it goes; 0 to lay out again).
    void layoutForErrorWithDelta(double delta) override;
    // 320 wide; as tall as the form above the list plus 44 plus the list's content.
    CGSize preferredContentSize() const override;
    std::shared_ptr<LXDirectionsViewControllerDelegate> delegate() const { return m_delegate.lock(); }

    // --- The styled texts of routes and steps ---
    StyledText attributedStringForStep(const nlohmann::json& step) const;
    StyledText attributedStringForRoute(const nlohmann::json& route) const;
    // The HTML they render: page texts escaped, the step's instructions as
    // the page wrote them (HTML), company links kept only for http and https.
    static std::string htmlForStep(const nlohmann::json& step);
    static std::string htmlForRoute(const nlohmann::json& route);
    // Opens the link's page in the in-app web viewer (only http and https links).
    void linkTapped(const StyledTextLinkButton& button);
    // StyledTextContentViewDelegate: a link button sending linkTapped.
    std::shared_ptr<UIView> viewForLink(StyledTextContentView& view, const std::string& url,
                                        const std::string& identifier, const CGRect& frame) override;

    // --- Matching ---
    // Whether any piece of `string` split at " ,/-." starts with `substring`, ignoring case.
    static bool stringContainsSubstring(const std::string& string, const std::string& substring);

    // --- UIKit ---
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;
    void viewWillLayoutSubviews() override;

    // --- UITextFieldDelegate ---
    bool textFieldShouldBeginEditing(UITextField* textField) override;
    bool textFieldShouldEndEditing(UITextField* textField) override;
    bool shouldChangeCharactersInRange(UITextField* textField, NSRange range,
                                       const std::string& replacementString) override;
    bool textFieldShouldClear(UITextField* textField) override;
    bool textFieldShouldReturn(UITextField* textField) override;

    // --- UITableViewDataSource, UITableViewDelegate ---
    long numberOfSections(UITableView* tableView) override;
    long numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void willDisplayCell(UITableView* tableView, UITableViewCell* cell,
                         const NSIndexPath& indexPath) override;
    void didHighlightRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    // --- For tests and the host ---
    bool directionsStepsMode() const { return m_directionsStepsMode; }
    const std::vector<std::shared_ptr<UITextField>>& textFields() const { return m_textFields; }
    const std::shared_ptr<UITableView>& directionsTableView() const { return m_directionsTableView; }
    const std::shared_ptr<UIButton>& drivingButton() const { return m_drivingButton; }
    const std::shared_ptr<UIButton>& cyclingButton() const { return m_cyclingButton; }
    const std::shared_ptr<UIButton>& walkingButton() const { return m_walkingButton; }
    const std::shared_ptr<UIButton>& transitButton() const { return m_transitButton; }
    const std::shared_ptr<UIButton>& settingsButton() const { return m_settingsButton; }
    const std::shared_ptr<UIButton>& swapButton() const { return m_swapButton; }
    const std::shared_ptr<UIView>& selectedTransportView() const { return m_selectedTransportView; }
    const std::shared_ptr<UIView>& selectedOptionsView() const { return m_selectedOptionsView; }
    const std::shared_ptr<UIScrollView>& scrollContainer() const { return m_scrollContainer; }
    // Bookmark title -> coordinate text, in the order listed.
    const std::vector<std::pair<std::string, std::string>>& bookmarkMatches() const {
        return m_bookmarkMatches;
    }
    // Contact full name -> address, in the order listed.
    const std::vector<std::pair<std::string, std::string>>& contactMatches() const {
        return m_contactMatches;
    }
    const nlohmann::json& directionsAutocomplete() const { return m_directionsAutocomplete; }
    // Whether the right bar item is the spinner.
    bool isLoadingRoute() const { return m_loadingRoute; }
    // Whether the options differ from the defaults (the line under the options button shows).
    static bool settingsAreCustom();
    // The view that holds the form: the scroll container on a phone, else the screen's view.
    UIView& wrapperView() const;
    // The close item's action.
    void close();

private:
    // --- The form (LXDirectionsViewController.cpp) ---
    void buildForm();
    void setImageNamed(const std::string& name, UIButton& button);
    void setUpSelectedIndicatorWithCurrent(UIButton& button);
    CGRect indicatorFrameUnder(const UIButton& button) const;
    void updateSettingsBar();
    void transportModeTapped(UIButton& button);
    void swapToAndFrom();
    void updateTextFields();
    void setLoadingRoute(bool loading);
    // The route, spinner and close items.
    void makeBarItems();
    void correctTableViewHeight();
    void keyboardShown(const NSNotification& notification);
    void keyboardHidden();
    // The map screen dismisses this screen (once it has finished arriving).
    void closeForRoutes();
    void directionsAnswered(std::optional<nlohmann::json> result, const std::optional<std::string>& error);
    void stopObserving();
    bool isPhone() const;
    double topGuide() const;
    // Runs `fn` on this screen `delay` seconds from now, unless the screen is gone by then.
    void later(double delay, void (LXDirectionsViewController::*fn)());
    void placeListBelowForm();

    // --- Matching and the list while typing (_Autocomplete.cpp) ---
    void autocompleteForTextField(UITextField& field);
    // autocompleteForTextField after `delay`, unless the screen or the field is gone by then.
    void autocompleteForTextFieldAfter(UITextField& field, double delay);
    void updateBookmarkMatchesWithInput(const std::string& input);
    void updateContactMatchesWithInput(const std::string& input);
    void clearAutocomplete();
    void reloadAutocomplete();
    void takeSuggestions(const std::optional<nlohmann::json>& result,
                         const std::optional<std::string>& error);
    long autocompleteRowCount() const;
    std::shared_ptr<UITableViewCell> autocompleteCell(UITableView& table, long row);
    void autocompleteRowChosen(long row);
    // The field being edited, if it is one of the two.
    UITextField* focusedField() const;
    long indexOfField(const UITextField* field) const;

    // --- The list of routes and steps (_Steps.cpp) ---
    void reloadDirectionsSteps();
    // What every row starts with: no accessory, zero separator insets, no detail, the selected look.
    void prepareRow(UITableViewCell& cell);
    long stepsRowCount(long section) const;
    std::shared_ptr<UITableViewCell> stepsCell(UITableView& table, const NSIndexPath& indexPath);
    double stepsRowHeight(const NSIndexPath& indexPath);
    void stepsRowChosen(const NSIndexPath& indexPath);
    // The record a row shows (a route for row 0, else a step), or null.
    const nlohmann::json* recordForRow(const NSIndexPath& indexPath) const;
    StyledText textForRow(const NSIndexPath& indexPath) const;
    CGRect contentFrameForRow(const NSIndexPath& indexPath) const;
    std::shared_ptr<LXDirectionsViewController> sharedSelf();
    std::weak_ptr<StyledTextContentViewDelegate> linkDelegate();

    std::vector<std::string> m_initialDestinations;
    std::weak_ptr<LXDirectionsViewControllerDelegate> m_delegate;
    bool m_directionsStepsMode = false;
    bool m_loadingRoute = false;
    // A request is on its way (the spinner shows again when the screen reappears).
    bool m_awaitingDirections = false;
    std::vector<std::shared_ptr<UITextField>> m_textFields;
    std::shared_ptr<UITableView> m_directionsTableView;
    std::shared_ptr<UIButton> m_drivingButton;
    std::shared_ptr<UIButton> m_cyclingButton;
    std::shared_ptr<UIButton> m_walkingButton;
    std::shared_ptr<UIButton> m_transitButton;
    std::shared_ptr<UIButton> m_settingsButton;
    std::shared_ptr<UIButton> m_swapButton;
    std::shared_ptr<UIView> m_firstSeparator;
    std::shared_ptr<UIView> m_secondSeparator;
    std::shared_ptr<UIView> m_selectedTransportView;
    std::shared_ptr<UIView> m_selectedOptionsView;
    std::shared_ptr<UIScrollView> m_scrollContainer;
    std::vector<std::pair<std::string, std::string>> m_bookmarkMatches;
    std::vector<std::pair<std::string, std::string>> m_contactMatches;
    nlohmann::json m_directionsAutocomplete = nlohmann::json::array();
    std::shared_ptr<LXBarButtonItem> m_routeItem;
    std::shared_ptr<UIBarButtonItem> m_loadingItem;
    std::vector<NSNotificationCenter::ObserverToken> m_observers;
};
