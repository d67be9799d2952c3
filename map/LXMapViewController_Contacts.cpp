// The map screen: the contacts item and the system's people picker. A chosen
// postal address is searched for as text once the picker has gone.

#include <string>

#include "core/ui/LXBarButtonItem.h"
#include "core/ui/UINavigationBar_additions.h"
#include "map/LXMapViewController.h"
#include "platform/addressbook/ABAddressBook.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"
#include "screens/LXSearchAutocompleteViewController.h"

namespace {

// After the picker's dismissal, before the search screen shows again.
constexpr double kSearchAfterPickerDelay = 0.01;

}  // namespace

// Builds the search text by copying the address and turning each newline into ", ", so "1 Main
// St\nSpringfield" becomes "1 Main St, Springfield". Other characters pass through unchanged, and
// an empty address gives an empty string. The reserve is only a lower bound, because each newline
// adds one extra character.
std::string LXMapViewController::searchTextForAddress(const std::string& address) {
    std::string text;
    text.reserve(address.size());
    for (char c : address) {
        if (c == '\n') {
            text += ", ";
        } else {
            text += c;
        }
    }
    return text;
}

void LXMapViewController::contactsTapped() {
    // The map screen is both the picker's navigation delegate (willShowViewController below) and
    // its people-picker delegate. The picker holds both weakly.
    auto picker = std::make_shared<ABPeoplePickerNavigationController>();
    picker->setDelegate(std::weak_ptr<UINavigationControllerDelegate>(sharedSelf()));
    picker->setPeoplePickerDelegate(std::weak_ptr<ABPeoplePickerNavigationControllerDelegate>(sharedSelf()));
    // Only address fields are listed, so a property pick is normally an address. The select
    // handler still checks the property before using it.
    picker->setDisplayedProperties({kABPersonAddressProperty});
    picker->view()->setTintColor(UIColor::blackColor());
    presentInPopover(picker, m_contactsItem);
    // m_contactsContainer keeps the picker that is on screen.
    m_contactsContainer = picker;
}

void LXMapViewController::willShowViewController(UINavigationController& navigationController,
                                                 UIViewController& viewController, bool) {
    // This delegate call only touches people pickers. Any other navigation controller that reports
    // here is left as it is.
    if (dynamic_cast<ABPeoplePickerNavigationController*>(&navigationController) != nullptr) {
        viewController.view()->setBackgroundColor(UIColor::whiteColor());
    }
}

void LXMapViewController::peoplePickerNavigationControllerDidCancel(
    ABPeoplePickerNavigationController& picker) {
    picker.dismissViewControllerAnimated(true);
}

// Returning true lets the picker go on to the person's card. Picking an address there arrives at
// the four-argument overload further down.
bool LXMapViewController::peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
    ABPeoplePickerNavigationController&, const ABRecordRef&) {
    return true;
}

void LXMapViewController::peoplePickerNavigationControllerDidSelectPerson(
    ABPeoplePickerNavigationController& picker, const ABRecordRef& person, ABPropertyID property,
    ABMultiValueIdentifier identifier) {
    // A card left open while the book changed may name an address that is gone: nothing to search for.
    const ABLabeledAddress* address =
        person && property == kABPersonAddressProperty ? person->addressWithIdentifier(identifier) : nullptr;
    // A missing address and an address that cannot be turned into a string both end in the
    // dismiss-only branch below.
    std::optional<std::string> text =
        address ? ABCreateStringWithAddressDictionary(address->value, false) : std::nullopt;
    if (!text) {
        LXLog("the chosen contact has no such address any more; nothing to search for");
        picker.dismissViewControllerAnimated(true);
        return;
    }
    const std::string query = searchTextForAddress(*text);
    // The completion holds the screen weakly. If the screen was released while the picker animated
    // away, the completion does nothing.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // The search runs in the dismissal's completion, so it starts only once the picker has gone.
    picker.dismissViewControllerAnimated(true, [weak, query] {
        auto alive = weak.lock();
        if (!alive) {
            return;
        }
        auto& screen = static_cast<LXMapViewController&>(*alive);
        // The query goes into the search screen first. That screen is presented a moment later on
        // the main run loop, and the weak pointer is checked again because the screen may be gone
        // by then.
        if (screen.m_searchAutocompleteViewController) {
            screen.m_searchAutocompleteViewController->programaticallySearchWithString(query);
        }
        RunLoop::main().postAfter(kSearchAfterPickerDelay, [weak] {
            if (auto again = weak.lock()) {
                static_cast<LXMapViewController&>(*again).presentSearchViewController();
            }
        });
    });
}

// The overload that receives the chosen property hands the choice to the select handler, which
// dismisses the picker. Returning false keeps the picker from acting on the property itself.
bool LXMapViewController::peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
    ABPeoplePickerNavigationController& picker, const ABRecordRef& person, ABPropertyID property,
    ABMultiValueIdentifier identifier) {
    peoplePickerNavigationControllerDidSelectPerson(picker, person, property, identifier);
    return false;
}
