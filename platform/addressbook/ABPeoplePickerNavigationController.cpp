/*
 * The system people picker's two screens, and how the user's choices reach the delegate. The
 * controller reads its people once when it is made and pushes a PeopleList as its root. A tap on a
 * person there goes through choosePerson to personChosen, which asks the delegate and then pushes
 * a PersonCard. A tap on an address there goes through the card's chooseAddress to valueChosen,
 * which asks or tells the delegate depending on the system version. Both screens keep a reference
 * to the picker and read its people and displayed properties when the table asks.
 */
#include "platform/addressbook/ABPeoplePickerNavigationController.h"

#include <algorithm>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/NSStringCompare.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIView.h"

namespace {

// Only a version ordered before "8.0" takes the older path; "8.0" itself and anything after it
// count as 8.0 or later.
bool systemBefore8() {
    return compareNumeric(DeviceProfile::current().systemVersion, "8.0") ==
           NSComparisonResult::OrderedAscending;
}

// The table fills the owner's view and resizes with it, so the owner's view must exist first: both
// screens call this from viewDidLoad. The caller sets the data source and delegate.
std::shared_ptr<UITableView> makeTable(UIViewController& owner, UITableViewStyle style) {
    auto table = std::make_shared<UITableView>(owner.view()->bounds(), style);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    owner.view()->addSubview(table);
    return table;
}

}  // namespace

// The root: every person by name.
class ABPeoplePickerNavigationController::PeopleList : public UIViewController,
                                                       public UITableViewDataSource,
                                                       public UITableViewDelegate {
public:
    explicit PeopleList(ABPeoplePickerNavigationController& picker) : m_picker(picker) {}
    // The table keeps raw pointers to this list and is still held by the view it was added to, so
    // they are cleared here to keep it from calling into a destroyed list.
    ~PeopleList() override {
        if (m_table) {
            m_table->setDataSource(nullptr);
            m_table->setDelegate(nullptr);
        }
    }
    std::string className() const override { return "ABPeoplePickerListController"; }

    void viewDidLoad() override {
        setTitle("All Contacts");
        m_table = makeTable(*this, UITableViewStylePlain);
        m_table->setDataSource(this);
        m_table->setDelegate(this);
        // Cancel appears only on the root. It tells the delegate; nothing here pops or dismisses
        // the picker.
        navigationItem().setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
            UIBarButtonSystemItem::Cancel, [this](UIBarButtonItem&) { m_picker.cancel(); }));
    }

    // The count comes from the picker's people, which are fixed when it is made. That keeps row
    // numbers and choosePerson's indices the same.
    long numberOfRowsInSection(UITableView*, long) override {
        return static_cast<long>(m_picker.people().size());
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* table,
                                                           const NSIndexPath& path) override {
        auto cell = table->dequeueReusableCellWithIdentifier("person");
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "person");
        }
        // The row is used without a check: the table only asks for rows below
        // numberOfRowsInSection.
        cell->textLabel()->setText(m_picker.people()[static_cast<size_t>(path.row)]->compositeName());
        return cell;
    }
    bool canEditRowAtIndexPath(UITableView*, const NSIndexPath&) override { return false; }
    // The row is deselected before choosing, since choosing may push the card over this list.
    void didSelectRowAtIndexPath(UITableView* table, const NSIndexPath& path) override {
        table->deselectRowAtIndexPath(path, true);
        m_picker.choosePerson(static_cast<size_t>(path.row));
    }

private:
    ABPeoplePickerNavigationController& m_picker;
    std::shared_ptr<UITableView> m_table;
};

// One person's card: the addresses, each with its label and text.
class ABPeoplePickerNavigationController::PersonCard : public UIViewController,
                                                       public UITableViewDataSource,
                                                       public UITableViewDelegate {
public:
    // The shared pointer keeps the person alive for as long as the card shows it.
    PersonCard(ABPeoplePickerNavigationController& picker, ABRecordRef person)
        : m_picker(picker), m_person(std::move(person)) {}
    ~PersonCard() override {
        if (m_table) {
            m_table->setDataSource(nullptr);
            m_table->setDelegate(nullptr);
        }
    }
    std::string className() const override { return "ABPersonViewController"; }
    const ABRecordRef& person() const { return m_person; }

    void viewDidLoad() override {
        setTitle(m_person->compositeName());
        m_table = makeTable(*this, UITableViewStyleGrouped);
        m_table->setDataSource(this);
        m_table->setDelegate(this);
    }

    // When the displayed properties leave addresses out, the card has no rows and chooseAddress
    // rejects every index. For example, {kABPersonFirstNameProperty} gives 0 rows, while an empty
    // list shows every address.
    size_t addressCount() const { return showsAddresses() ? m_person->addresses.size() : 0; }
    bool chooseAddress(size_t index) {
        if (index >= addressCount()) {
            return false;
        }
        // The delegate gets the address's identifier, not its row, so it can find the value with
        // addressWithIdentifier.
        m_picker.valueChosen(m_person, kABPersonAddressProperty, m_person->addresses[index].identifier);
        return true;
    }

    long numberOfRowsInSection(UITableView*, long) override { return static_cast<long>(addressCount()); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* table,
                                                           const NSIndexPath& path) override {
        auto cell = table->dequeueReusableCellWithIdentifier("value");
        if (!cell) {
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyleValue2, "value");
        }
        const ABLabeledAddress& address = m_person->addresses[static_cast<size_t>(path.row)];
        cell->textLabel()->setText(address.label);
        // The country is included. A row whose address has no line left shows an empty detail.
        cell->detailTextLabel()->setText(
            ABCreateStringWithAddressDictionary(address.value, true).value_or(""));
        return cell;
    }
    bool canEditRowAtIndexPath(UITableView*, const NSIndexPath&) override { return false; }
    void didSelectRowAtIndexPath(UITableView* table, const NSIndexPath& path) override {
        table->deselectRowAtIndexPath(path, true);
        chooseAddress(static_cast<size_t>(path.row));
    }

private:
    // An empty list means every property.
    bool showsAddresses() const {
        const auto& shown = m_picker.displayedProperties();
        return shown.empty() ||
               std::find(shown.begin(), shown.end(), kABPersonAddressProperty) != shown.end();
    }

    ABPeoplePickerNavigationController& m_picker;
    ABRecordRef m_person;
    std::shared_ptr<UITableView> m_table;
};

// The people come from peopleForPicker whatever the app's access. The root is pushed without
// animation so the list shows at once.
ABPeoplePickerNavigationController::ABPeoplePickerNavigationController()
    : m_people(ABAddressBook::peopleForPicker()) {
    pushViewController(std::make_shared<PeopleList>(*this), false);
}

ABPeoplePickerNavigationController::~ABPeoplePickerNavigationController() = default;

bool ABPeoplePickerNavigationController::choosePerson(size_t index) {
    if (index >= m_people.size()) {
        return false;
    }
    personChosen(m_people[index]);
    return true;
}

bool ABPeoplePickerNavigationController::chooseAddress(size_t index) {
    // This works only while a card is on top: with the list on top, the cast yields null and the
    // result is false.
    auto* card = dynamic_cast<PersonCard*>(topViewController());
    return card != nullptr && card->chooseAddress(index);
}

void ABPeoplePickerNavigationController::cancel() {
    if (auto delegate = peoplePickerDelegate()) {
        delegate->peoplePickerNavigationControllerDidCancel(*this);
    }
}

void ABPeoplePickerNavigationController::personChosen(const ABRecordRef& person) {
    // This holds the picker alive through the delegate call, so a delegate that dismisses and
    // releases it does not destroy it before the push. It does so only when the picker is owned by
    // a shared pointer.
    auto keep = weak_from_this().lock();
    // Without a delegate, the answer counts as yes and the card is pushed.
    if (auto delegate = peoplePickerDelegate();
        delegate &&
        !delegate->peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(*this, person)) {
        return;
    }
    pushViewController(std::make_shared<PersonCard>(*this, person), true);
}

void ABPeoplePickerNavigationController::valueChosen(const ABRecordRef& person, ABPropertyID property,
                                                     ABMultiValueIdentifier identifier) {
    auto keep = weak_from_this().lock();
    auto delegate = peoplePickerDelegate();
    // Without a delegate, a chosen value goes nowhere.
    if (!delegate) {
        return;
    }
    // Before 8.0, only the four-argument question is asked. A YES just logs, and a NO leaves the
    // card showing; neither calls DidSelectPerson.
    if (systemBefore8()) {
        if (delegate->peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
                *this, person, property, identifier)) {
            LXLog("the card's own action for a postal address does nothing here");
        }
        return;
    }
    delegate->peoplePickerNavigationControllerDidSelectPerson(*this, person, property, identifier);
}
