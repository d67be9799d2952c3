#pragma once
// The system's people picker: a navigation controller whose root lists every
// person of the address book by name (no access needed: the user picks, the
// app only hears the choice), with a Cancel item. Choosing a person pushes
// the person's card, which lists the values of the displayed properties
// (postal addresses here); choosing one hands it to the delegate. The picker
// never dismisses itself: its presenter does, from the delegate calls.
//
// What the delegate hears, by system version:
// - before 8.0: choosing a person asks ...ShouldContinueAfterSelectingPerson
//   (YES shows the card); choosing a value asks ...ShouldContinueAfterSelectingPerson
//   with the property and identifier (YES would run the card's own action,
//   which does nothing here);
// - from 8.0: choosing a person still asks the first question (the card
//   shows unless it answers NO); choosing a value calls ...DidSelectPerson
//   with the property and identifier.
// Cancel calls ...DidCancel.
//
// Both lists are real table views, so the host's generic table commands and
// a finger on a row drive them. Main thread only.

#include <memory>
#include <vector>

#include "platform/addressbook/ABAddressBook.h"
#include "platform/uikit/UINavigationController.h"

class ABPeoplePickerNavigationController;

class ABPeoplePickerNavigationControllerDelegate {
public:
    virtual ~ABPeoplePickerNavigationControllerDelegate() = default;
    virtual void peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController& /*picker*/) {}
    virtual bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
        ABPeoplePickerNavigationController& /*picker*/, const ABRecordRef& /*person*/) {
        return true;
    }
    virtual bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
        ABPeoplePickerNavigationController& /*picker*/, const ABRecordRef& /*person*/,
        ABPropertyID /*property*/, ABMultiValueIdentifier /*identifier*/) {
        return true;
    }
    virtual void peoplePickerNavigationControllerDidSelectPerson(
        ABPeoplePickerNavigationController& /*picker*/, const ABRecordRef& /*person*/,
        ABPropertyID /*property*/, ABMultiValueIdentifier /*identifier*/) {}
};

class ABPeoplePickerNavigationController : public UINavigationController {
public:
    ABPeoplePickerNavigationController();
    ~ABPeoplePickerNavigationController() override;
    std::string className() const override { return "ABPeoplePickerNavigationController"; }

    std::shared_ptr<ABPeoplePickerNavigationControllerDelegate> peoplePickerDelegate() const {
        return m_peoplePickerDelegate.lock();
    }
    void setPeoplePickerDelegate(std::weak_ptr<ABPeoplePickerNavigationControllerDelegate> delegate) {
        m_peoplePickerDelegate = std::move(delegate);
    }
    // The properties a card lists; empty means every property (addresses are the only ones shown here).
    const std::vector<ABPropertyID>& displayedProperties() const { return m_displayedProperties; }
    void setDisplayedProperties(std::vector<ABPropertyID> properties) {
        m_displayedProperties = std::move(properties);
    }

    // The people listed, in the address book's order (read when the picker is made).
    const std::vector<ABRecordRef>& people() const { return m_people; }

    // --- The user's side (tests; the host taps the rows instead) ---
    // false when there is no such person or address, or no card is showing.
    bool choosePerson(size_t index);
    bool chooseAddress(size_t index);
    void cancel();

private:
    class PeopleList;
    class PersonCard;
    void personChosen(const ABRecordRef& person);
    void valueChosen(const ABRecordRef& person, ABPropertyID property, ABMultiValueIdentifier identifier);

    std::weak_ptr<ABPeoplePickerNavigationControllerDelegate> m_peoplePickerDelegate;
    std::vector<ABPropertyID> m_displayedProperties;
    std::vector<ABRecordRef> m_people;
};
