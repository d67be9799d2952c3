/*
 * Drives the people picker as a user would, through a window, its table rows and its cancel
 * button, and checks what reaches the picker's delegate. The fixture seeds two people, one with
 * home and work addresses, and denies the app access before each test, so the picker is shown
 * working without it. show puts a fresh picker in a new window with addresses as the only
 * displayed property and drains the loop; tapRow finds the top controller's table, taps a row and
 * drains again. RecordingPickerDelegate turns each callback into a string in call order, so whole
 * sequences can be compared.
 */
#include <gtest/gtest.h>

#include "platform/addressbook/ABPeoplePickerNavigationController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/WayfelTest.h"

namespace {

// Records every call in order; answers the person question as told.
class RecordingPickerDelegate : public ABPeoplePickerNavigationControllerDelegate {
public:
    void peoplePickerNavigationControllerDidCancel(ABPeoplePickerNavigationController&) override {
        calls.push_back("cancel");
    }
    // Its return decides whether tapping a person opens that person's card; a test sets it false
    // to keep the picker on its list.
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
        ABPeoplePickerNavigationController&, const ABRecordRef& person) override {
        calls.push_back("continue? " + person->compositeName());
        return continueAfterPerson;
    }
    // Always refuses, so when the picker asks this, no select call follows in the recorded
    // sequence.
    bool peoplePickerNavigationControllerShouldContinueAfterSelectingPerson(
        ABPeoplePickerNavigationController&, const ABRecordRef& person, ABPropertyID property,
        ABMultiValueIdentifier identifier) override {
        calls.push_back("continue? " + person->compositeName() + " " + std::to_string(property) + " " +
                        std::to_string(identifier));
        return false;
    }
    void peoplePickerNavigationControllerDidSelectPerson(ABPeoplePickerNavigationController&,
                                                         const ABRecordRef& person, ABPropertyID property,
                                                         ABMultiValueIdentifier identifier) override {
        // Looks up the tapped address by identifier and prints it without its country. A question
        // mark marks an identifier the person lacks, and an address that formats to nothing prints
        // empty.
        const ABLabeledAddress* address = person->addressWithIdentifier(identifier);
        calls.push_back(
            "select " + person->compositeName() + " " + std::to_string(property) + " " +
            (address ? ABCreateStringWithAddressDictionary(address->value, false).value_or("") : "?"));
    }
    std::vector<std::string> calls;
    bool continueAfterPerson = true;
};

// Searches only the controller's direct subviews and returns the first table, or null when there
// is none.
UITableView* tableOf(UIViewController* controller) {
    for (const auto& view : controller->view()->subviews()) {
        if (auto* table = dynamic_cast<UITableView*>(view.get())) {
            return table;
        }
    }
    return nullptr;
}

class ABPeoplePickerTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        ASSERT_TRUE(ABAddressBook::setPeopleFromJSON(nlohmann::json::parse(R"({"people": [
            {"firstName": "Ann", "lastName": "Lee", "addresses": [
                {"label": "home", "street": "1 High St", "city": "London", "countryCode": "gb"},
                {"label": "work", "street": "12 Main Street", "city": "Leeds", "countryCode": "gb"}]},
            {"firstName": "Bo"}
        ]})"),
                                                     nullptr));
        // The picker needs no access of the app's own.
        ABAddressBook::setAccessAnswer(ABAddressBook::AccessAnswer::Denied);
    }

    // A picker on screen, its delegate, and a finger on the rows of its lists.
    std::shared_ptr<ABPeoplePickerNavigationController> show() {
        auto picker = std::make_shared<ABPeoplePickerNavigationController>();
        picker->setPeoplePickerDelegate(m_delegate);
        picker->setDisplayedProperties({kABPersonAddressProperty});
        // The member keeps the window, and through it the picker, alive after show returns.
        m_window = std::make_shared<UIWindow>();
        m_window->setRootViewController(picker);
        m_window->makeKeyAndVisible();
        loop().runUntilIdle();
        return picker;
    }
    // ASSERT in a void helper returns only from the helper, so the caller carries on after a
    // missing table.
    void tapRow(ABPeoplePickerNavigationController& picker, long row) {
        UITableView* table = tableOf(picker.topViewController());
        ASSERT_NE(table, nullptr);
        table->simulateTapRow(NSIndexPath::indexPathForRow(row, 0));
        loop().runUntilIdle();
    }

    std::shared_ptr<RecordingPickerDelegate> m_delegate = std::make_shared<RecordingPickerDelegate>();
    std::shared_ptr<UIWindow> m_window;
};

TEST_F(ABPeoplePickerTest, APersonsAddressReachesTheDelegateByVersion) {
    // Both versions ask about the person first. On the newer one the tapped work address goes to
    // the select callback; on the older one the picker asks the property question instead, which
    // this delegate refuses.
    const struct {
        const char* system;
        std::vector<std::string> calls;
    } cases[] = {
        {"8.4", {"continue? Ann Lee", "select Ann Lee 22 12 Main Street\nLeeds"}},
        {"7.1", {"continue? Ann Lee", "continue? Ann Lee 22 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        // The device change comes before show, so each case builds its picker under that system
        // version.
        changeDevice([&](DeviceProfile& device) { device.systemVersion = c.system; });
        m_delegate->calls.clear();
        auto picker = show();
        UITableView* people = tableOf(picker->topViewController());
        ASSERT_NE(people, nullptr);
        ASSERT_EQ(people->numberOfRowsInSection(0), 2);
        EXPECT_EQ(people->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0))->textLabel()->text(),
                  "Bo");
        // Row 0 is Ann Lee, whose card becomes the second controller; row 1 on the card is her
        // work address.
        tapRow(*picker, 0);
        ASSERT_EQ(picker->viewControllers().size(), 2u) << "the card shows";
        EXPECT_EQ(picker->topViewController()->title(), "Ann Lee");
        tapRow(*picker, 1);
        EXPECT_EQ(m_delegate->calls, c.calls);
        EXPECT_EQ(picker->presentingViewController(), nullptr);
    }
}

TEST_F(ABPeoplePickerTest, CancelAndARefusedPersonStayWithThePicker) {
    m_delegate->continueAfterPerson = false;
    auto picker = show();
    // choosePerson succeeds for a valid index even though the delegate refuses, so the stack stays
    // at one controller.
    EXPECT_TRUE(picker->choosePerson(0));
    loop().runUntilIdle();
    EXPECT_EQ(picker->viewControllers().size(), 1u);
    EXPECT_FALSE(picker->chooseAddress(0)) << "no card is showing";
    // Index 2 is past the two seeded people and is rejected.
    EXPECT_FALSE(picker->choosePerson(2));
    // Sending the action of the right bar button on the list reports cancel to the delegate.
    auto cancel = picker->topViewController()->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(cancel);
    cancel->sendAction();
    // The failed choose calls reach no delegate, so only the refused person question and cancel
    // are recorded.
    EXPECT_EQ(m_delegate->calls, (std::vector<std::string>{"continue? Ann Lee", "cancel"}));
}

}  // namespace
