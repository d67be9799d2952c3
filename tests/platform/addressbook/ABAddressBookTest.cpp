/*
 * Tests the address book's access flow, its JSON seeding and its address formatting against a
 * harness that lets each test choose the answer the user would give. The fixture's ask helper
 * requests access and blocks on a semaphore until the completion runs, recording the result and
 * the thread it ran on. Seeding with setPeopleFromJSON and choosing the answer with
 * setAccessAnswer go before each request, because later requests, status checks and people lists
 * read what these static calls set. Formatting cases call ABCreateStringWithAddressDictionary
 * directly with hand-built addresses.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/addressbook/ABAddressBook.h"
#include "platform/dispatch/DispatchQueue.h"
#include "tests/support/WayfelTest.h"

namespace {

class ABAddressBookTest : public WayfelTest {
protected:
    // Captures one completion: the grant, any error, and the thread that ran the callback, so the
    // test can show it was not the caller's.
    struct Answer {
        bool granted = false;
        std::optional<ABError> error;
        std::thread::id thread;
    };
    // Asks for access and waits for the answer, which comes on the book's own queue.
    Answer ask() {
        Answer answer;
        DispatchSemaphore arrived;
        // The callback captures answer and arrived by reference, which holds because this frame
        // waits below for the signal before returning.
        ABAddressBook::create()->requestAccess([&](bool granted, const std::optional<ABError>& error) {
            answer = {granted, error, std::this_thread::get_id()};
            arrived.signal();
        });
        // On timeout the expectation fails and the default Answer comes back, ungranted with no
        // error.
        EXPECT_TRUE(arrived.waitFor(10));
        return answer;
    }
};

nlohmann::json book() {
    return nlohmann::json::parse(R"({"people": [
        {"firstName": "Ann", "lastName": "Lee", "addresses": [{"street": "1 High St", "city": "London", "countryCode": "GB"}]},
        {"prefix": "Dr", "lastName": "Noaddress"}
    ]})");
}

TEST_F(ABAddressBookTest, TheAnswerSetBeforehandDecidesOnceAndComesOnTheBooksQueue) {
    std::string error;
    ASSERT_TRUE(ABAddressBook::setPeopleFromJSON(book(), &error)) << error;
    // Each row sets an answer, asks once, then checks the callback, the status and how many people
    // the app may read. Error leaves the status NotDetermined with no people, and Denied settles
    // it. The last row shows that once Granted, a later Error still returns granted with no error
    // and keeps both people readable.
    const struct {
        ABAddressBook::AccessAnswer answer;
        bool granted;
        bool error;
        ABAuthorizationStatus status;
        size_t people;
    } cases[] = {
        {ABAddressBook::AccessAnswer::Error, false, true, ABAuthorizationStatus::NotDetermined, 0},
        {ABAddressBook::AccessAnswer::Denied, false, false, ABAuthorizationStatus::Denied, 0},
        // Once decided, a change of mind is the user's in the system settings.
        {ABAddressBook::AccessAnswer::Granted, true, false, ABAuthorizationStatus::Authorized, 2},
        {ABAddressBook::AccessAnswer::Error, true, false, ABAuthorizationStatus::Authorized, 2},
    };
    for (const auto& c : cases) {
        ABAddressBook::setAccessAnswer(c.answer);
        Answer answer = ask();
        EXPECT_EQ(answer.granted, c.granted);
        EXPECT_EQ(answer.error.has_value(), c.error);
        EXPECT_NE(answer.thread, std::this_thread::get_id()) << "never on the caller's thread";
        EXPECT_EQ(ABAddressBook::authorizationStatus(), c.status);
        EXPECT_EQ(ABAddressBook::create()->copyArrayOfAllPeople().size(), c.people);
    }
    // Every ask is counted, including the one answered with an error, so four rows make four
    // requests.
    EXPECT_EQ(ABAddressBook::accessRequestCount(), 4u);
    // The system's own picker lists everyone whatever the app may read.
    ABAddressBook::setAccessAnswer(ABAddressBook::AccessAnswer::Denied);
    // The answer is Denied again here, yet the picker list still holds both seeded people.
    EXPECT_EQ(ABAddressBook::peopleForPicker().size(), 2u);
}

// A question left on screen answers every request made meanwhile once the user answers it.
TEST_F(ABAddressBookTest, AnUnansweredQuestionAnswersItsRequestsWhenTheUserDoes) {
    // NoAnswer leaves the question open, so these requests wait without any callback.
    ABAddressBook::setAccessAnswer(ABAddressBook::AccessAnswer::NoAnswer);
    // Atomic because the callbacks run on the book's queue, not on the test thread.
    std::atomic<int> heard{0};
    std::atomic<int> granted{0};
    for (int i = 0; i < 2; ++i) {
        ABAddressBook::create()->requestAccess([&](bool yes, const std::optional<ABError>&) {
            granted += yes ? 1 : 0;
            ++heard;
        });
    }
    // Draining the loop shows the callbacks are held back, not merely late.
    loop().runUntilIdle();
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(ABAddressBook::authorizationStatus(), ABAuthorizationStatus::NotDetermined);

    // Setting the answer while requests wait releases all of them with the same result at the next
    // drain.
    ABAddressBook::setAccessAnswer(ABAddressBook::AccessAnswer::Granted);
    loop().runUntilIdle();
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(granted, 2);
    EXPECT_EQ(ABAddressBook::authorizationStatus(), ABAuthorizationStatus::Authorized);
    // A fresh request after the decision is answered with the stored grant.
    EXPECT_TRUE(ask().granted);
}

TEST_F(ABAddressBookTest, SeedsAreCheckedWholeAndKeepOrderAndIdentifiers) {
    const struct {
        const char* json;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {R"({"people": []})", nullptr},
        {R"([])", "an address book is an object"},
        {R"({"people": [{"firstName": 3}]})", "person 0: \"firstName\" must be a text"},
        {R"({"people": [{"nickname": "x"}]})", "person 0: unknown key \"nickname\""},
        {R"({"people": [{"addresses": [{"town": "x"}]}]})", "person 0 address 0: unknown key \"town\""},
        {R"({"people": [{"addresses": {}}]})", "person 0: \"addresses\" must be an array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Each case starts from the two-person book so that a refused seed can be seen to leave it
        // intact; a null error pointer is accepted here.
        ASSERT_TRUE(ABAddressBook::setPeopleFromJSON(book(), nullptr));
        std::string error;
        bool ok = ABAddressBook::setPeopleFromJSON(nlohmann::json::parse(c.json), &error);
        EXPECT_EQ(ok, c.error == nullptr);
        if (c.error) {
            // Matches by substring, so the message may carry more context around the expected
            // text.
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(ABAddressBook::peopleForPicker().size(), 2u) << "a refused seed changes nothing";
        }
    }
    ASSERT_TRUE(ABAddressBook::setPeopleFromJSON(book(), nullptr));
    auto people = ABAddressBook::peopleForPicker();
    EXPECT_EQ(people[0]->compositeName(), "Ann Lee");
    EXPECT_EQ(people[1]->compositeName(), "Noaddress");  // the prefix is no part of the listed name
    // Identifier 0 resolves to her only address, and an identifier she lacks, such as 7, yields
    // null.
    ASSERT_NE(people[0]->addressWithIdentifier(0), nullptr);
    EXPECT_EQ(people[0]->addressWithIdentifier(0)->value.city, "London");
    EXPECT_EQ(people[0]->addressWithIdentifier(7), nullptr);
}

TEST_F(ABAddressBookTest, AddressTextFollowsTheCountrysLayoutWithoutTheCountry) {
    // Lower- and upper-case codes pick the same layout, and each country orders city, region and
    // postcode in its own way, German putting the postcode before the city. Streets keep embedded
    // newlines but lose outer spaces, and the country line appears only when asked for. An address
    // with no street, city, region or postcode gives nullopt even when a country is set.
    const struct {
        ABAddress address;
        bool withCountry;
        std::optional<std::string> text;
    } cases[] = {
        {{"1 Infinite Loop", "Cupertino", "CA", "95014", "United States", "us"},
         false,
         "1 Infinite Loop\nCupertino CA 95014"},
        {{"1 Infinite Loop", "Cupertino", "CA", "95014", "United States", "US"},
         true,
         "1 Infinite Loop\nCupertino CA 95014\nUnited States"},
        {{"10 Downing St", "London", "", "SW1A 2AA", "United Kingdom", "gb"},
         false,
         "10 Downing St\nLondon\nSW1A 2AA"},
        {{"Hauptstr. 5\nHinterhaus", "Berlin", "", "10115", "Germany", "de"},
         false,
         "Hauptstr. 5\nHinterhaus\n10115 Berlin"},
        {{"  12 Main Street ", "", "", "", "", "gb"}, false, "12 Main Street"},
        {{"", "", "", "", "Nowhere", "gb"}, false, std::nullopt},
        {{}, true, std::nullopt},
        // No country code: the device's region (en_GB here) chooses the layout.
        {{"1 Mill Lane", "York", "", "YO1 7HH", "", ""}, false, "1 Mill Lane\nYork\nYO1 7HH"},
    };
    for (const auto& c : cases) {
        // Street and code name the failing case in the trace.
        SCOPED_TRACE(c.address.street + "/" + c.address.countryCode);
        EXPECT_EQ(ABCreateStringWithAddressDictionary(c.address, c.withCountry), c.text);
    }
}

}  // namespace
