#pragma once
// The device's address book, simulated: the people on the device (tests and
// the host seed them from a JSON file), the user's answer to the access
// question (set beforehand: granted, denied, an error, or no answer at all),
// and the platform's text for a postal address.
//
// Access. The first request while the status is not determined "asks the
// user": the answer set beforehand decides it, and granted or denied becomes
// the status. Later requests answer from the status without asking. With
// "no answer", the question stays on screen and requests wait for it, this
// one and any made meanwhile; setting an answer then is the user answering
// it, and every waiting request hears. Changing the answer once the status
// is determined is the user changing it in the system settings: the status
// follows. Every answer runs on the address book's own serial queue, never
// on the caller's thread, so a caller may block while it waits (that is
// what the platform expects of it).
//
// People are plain values behind shared pointers; a person's addresses keep
// their identifiers for as long as the book is not seeded again.
//
// Threads: every member may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

enum class ABAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// The person properties this layer knows.
enum ABPropertyID : int32_t {
    kABPersonFirstNameProperty = 0,
    kABPersonLastNameProperty = 1,
    kABPersonPrefixProperty = 6,
    kABPersonSuffixProperty = 10,
    kABPersonAddressProperty = 22,
};

using ABMultiValueIdentifier = int32_t;

// One postal address, as the platform's address dictionary holds it. Empty
// fields are missing ones; the street may hold several lines.
struct ABAddress {
    std::string street;
    std::string city;
    std::string state;
    std::string zip;
    std::string country;
    std::string countryCode;  // ISO 3166 alpha-2, any case; chooses the layout of the text
};

struct ABLabeledAddress {
    ABMultiValueIdentifier identifier = 0;
    std::string label;  // "home", "work", ...
    ABAddress value;
};

// One person of the address book.
struct ABPerson {
    int32_t recordID = 0;
    std::optional<std::string> prefix;
    std::optional<std::string> firstName;
    std::optional<std::string> lastName;
    std::optional<std::string> suffix;
    std::vector<ABLabeledAddress> addresses;

    // A text property's value (first name, last name, prefix, suffix); nullopt when missing.
    std::optional<std::string> textProperty(ABPropertyID property) const;
    const ABLabeledAddress* addressWithIdentifier(ABMultiValueIdentifier identifier) const;
    // The name as the platform lists a person: the non-empty parts of first
    // and last name joined by a space; "No Name" when there are none.
    std::string compositeName() const;
};

using ABRecordRef = std::shared_ptr<const ABPerson>;

inline constexpr const char* kABAddressBookErrorDomain = "ABAddressBookErrorDomain";

struct ABError {
    std::string domain = kABAddressBookErrorDomain;
    long code = 0;
    std::string localizedDescription;
};

class ABAddressBook {
public:
    using AccessCompletion = std::function<void(bool granted, const std::optional<ABError>& error)>;

    // A handle on the device's address book.
    static std::shared_ptr<ABAddressBook> create();
    static ABAuthorizationStatus authorizationStatus();

    // Answers later on the address book's queue (see the top of this file).
    void requestAccess(AccessCompletion completion);
    // Every person, in the book's order; empty without access.
    std::vector<ABRecordRef> copyArrayOfAllPeople() const;
    // What the system's own people picker lists: everyone, whatever the app's access.
    static std::vector<ABRecordRef> peopleForPicker();

    // --- The simulated device (tests and the host) ---
    enum class AccessAnswer { Granted, Denied, Error, NoAnswer };
    // Answering a question left on screen returns once its requests have heard.
    static void setAccessAnswer(AccessAnswer answer);
    static AccessAnswer accessAnswer();
    // Replaces every person. The JSON is {"people": [{"prefix", "firstName",
    // "lastName", "suffix": texts, "addresses": [{"label", "street", "city",
    // "state", "zip", "country", "countryCode": texts}]}]}; every key is
    // optional, an unknown key or a value that is not a text is an error
    // naming it, and nothing changes then.
    static bool setPeopleFromJSON(const nlohmann::json& json, std::string* error);
    static bool loadPeopleFromFile(const std::filesystem::path& path, std::string* error);
    static void setPeople(std::vector<ABPerson> people);
    // How many access requests have been made since the last reset.
    static size_t accessRequestCount();
    // An empty book, access not determined, and granted as the answer.
    static void resetSimulation();
};

// The platform's text for an address: its lines joined by "\n" in the
// country's layout (street lines; then "City State ZIP" for the United
// States and similar, "City", "State" and "ZIP" on lines of their own for
// the United Kingdom and Ireland, "ZIP City" and "State" elsewhere), the
// country last only when asked for. nullopt when no line is left.
std::optional<std::string> ABCreateStringWithAddressDictionary(const ABAddress& address, bool addCountryName);
