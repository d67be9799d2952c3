#include <gtest/gtest.h>

#include "core/managers/LXContactsManager.h"
#include "platform/log/Log.h"
#include "tests/support/CoreTest.h"

namespace {

class ContactsManagerTest : public CoreTest {
protected:
    static void seed(const char* people) {
        std::string error;
        ASSERT_TRUE(ABAddressBook::setPeopleFromJSON(
            nlohmann::json::parse(std::string("{\"people\": ") + people + "}"), &error))
            << error;
    }
    static std::vector<std::string> names(const std::vector<std::shared_ptr<LXContact>>& contacts) {
        std::vector<std::string> out;
        for (const auto& contact : contacts) {
            out.push_back(contact->formattedFullName());
        }
        return out;
    }
    LXContactsManager& manager() { return LXContactsManager::sharedManager(); }
};

TEST_F(ContactsManagerTest, TypedTextMatchesAtWordStartsIgnoringCaseOrWordByWordAsPrefixes) {
    const struct {
        const char* typed;
        const char* full;
        bool matches;
    } cases[] = {
        {"lond", "10 Downing St, London", true},   // a hit after a comma and a space
        {"main st", "12 Main Street", true},       // the first rule ignores case
        {"Str Main", "12 Main Street", true},      // every word a prefix of some word
        {"st main", "12 Main Street", false},      // the word rule is case-sensitive
        {"ndon", "10 Downing St, London", false},  // inside a word, and no prefix
        {"-", "12 Main Street", false},            // one separator never matches
        {"- -", "12 Main Street", true},           // no words at all
        {"muller", "3 Müllerstraße, Köln", true},  // diacritics
        {"ＭＡＩＮ", "12 Main Street", true},      // full width
        {"strasse", "3 Müller-Straße", true},  // folded "ß", its hit mapped back before the "-" is looked at
        {"12  main", "12 Main  Street", true},  // runs of spaces count as one
        {"on", "Condon, Onslow Road", true},    // a later hit after a separator counts
        {"ne", "Condon, Onslow Road", false},
        {"", "anything", true},  // no words: the rule matches vacuously
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LXContactsManager::textEntry(c.typed, c.full), c.matches) << c.typed << " / " << c.full;
    }
}

TEST_F(ContactsManagerTest, ContactsAreTakenByAddressThenByNameInBookOrderUpToTheLimit) {
    seed(R"([
        {"firstName": "Ann", "addresses": [{"street": "1 High St", "city": "Leeds", "countryCode": "gb"}]},
        {"firstName": "Bea", "lastName": "Ann"},
        {"prefix": "Dr", "firstName": "Cy", "suffix": "Jr", "addresses": [{"street": "2 Ann Road", "countryCode": "gb"}]},
        {"firstName": "Dee", "addresses": [{"street": "3 Annex Way", "countryCode": "gb"}]},
        {"firstName": "Eve", "addresses": [{"street": "4 Annette Close", "countryCode": "gb"}]},
        {"firstName": "Flo", "addresses": [{"street": "5 Anning St", "countryCode": "gb"}, {"label": "old", "street": " "}]}
    ])");
    EXPECT_EQ(names(manager().contactsMatchingInput("ann", 10)),
              (std::vector<std::string>{"Ann", "Dr Cy Jr", "Dee", "Eve"}))
        << "Bea has no address, so no name parts; Flo's last address is blank, so she has none";
    EXPECT_EQ(names(manager().contactsMatchingInput("ann", 2)),
              (std::vector<std::string>{"Ann", "Dr Cy Jr"}));
    EXPECT_TRUE(manager().contactsMatchingInput("", 2).empty());
    EXPECT_TRUE(manager().contactsMatchingInput("ann", 0).empty());

    auto all = manager().allContacts();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0]->formattedAddress(), "1 High St, Leeds");
    EXPECT_FALSE(all[1]->addressString());
    EXPECT_EQ(all[1]->formattedFullName(), "No Name");
    // Flo's last address gives no text: she has no address, though she keeps her name.
    EXPECT_FALSE(all[5]->addressString());
    EXPECT_EQ(all[5]->formattedFullName(), "Flo");
}

TEST_F(ContactsManagerTest, TheBookIsReadOncePerProcessAndOnlyWithAccess) {
    seed(R"([{"firstName": "Ann", "addresses": [{"street": "1 High St", "countryCode": "gb"}]}])");
    ABAddressBook::setAccessAnswer(ABAddressBook::AccessAnswer::Denied);
    EXPECT_TRUE(manager().allContacts().empty());
    EXPECT_FALSE(Log::contains("Loading contacts from file"));

    ABAddressBook::setAccessAnswer(ABAddressBook::AccessAnswer::Granted);  // allowed in the system settings
    EXPECT_EQ(manager().allContacts().size(), 1u);
    seed(R"([])");
    EXPECT_EQ(manager().allContacts().size(), 1u) << "read once per process";
    EXPECT_TRUE(manager().allContactsWithForcedReload(true).empty());
    EXPECT_EQ(ABAddressBook::accessRequestCount(), 4u) << "every call asks";

    ABAddressBook::setAccessAnswer(ABAddressBook::AccessAnswer::Denied);
    EXPECT_TRUE(manager().allContacts().empty()) << "taking access away empties the list";
}

// One bounded wait: until the book answers the question, every later lookup
// (the next keystroke) counts access as refused at once, without asking again.
TEST_F(ContactsManagerTest, AnUnansweredAccessRequestIsWaitedForOnceUntilTheBookAnswers) {
    seed(R"([{"firstName": "Ann", "addresses": [{"street": "1 High St", "countryCode": "gb"}]}])");
    ABAddressBook::setAccessAnswer(ABAddressBook::AccessAnswer::NoAnswer);
    manager().setAccessWaitLimitForTesting(0);  // the bound runs out at once
    for (const char* typed : {"a", "an", "ann"}) {
        EXPECT_TRUE(manager().contactsMatchingInput(typed, 2).empty()) << typed;
    }
    EXPECT_EQ(ABAddressBook::accessRequestCount(), 1u);
    size_t waits = 0;
    for (const std::string& line : Log::lines()) {
        waits += line.find("no answer to the contacts access request") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(waits, 1u);

    // The user answers the question still on screen: the next lookup has access
    // (asked again, and answered from another queue within the usual bound).
    ABAddressBook::setAccessAnswer(ABAddressBook::AccessAnswer::Granted);
    manager().setAccessWaitLimitForTesting(LXContactsManager::kAccessWaitLimit);
    loop().runUntilIdle();
    EXPECT_EQ(names(manager().contactsMatchingInput("ann", 2)), std::vector<std::string>{"Ann"});
}

TEST_F(ContactsManagerTest, AnAccessErrorIsLoggedAndRefuses) {
    seed(R"([{"firstName": "Ann", "addresses": [{"street": "1 High St", "countryCode": "gb"}]}])");
    ABAddressBook::setAccessAnswer(ABAddressBook::AccessAnswer::Error);
    EXPECT_TRUE(manager().allContacts().empty());
    EXPECT_TRUE(Log::contains("Error requesting contacts access"));
}

}  // namespace
