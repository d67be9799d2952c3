/*
 * Simulates the platform address book. One process-wide Simulation, guarded by its mutex, holds
 * the people, the authorization status, the scripted user answer, the request count and the
 * requests parked while the question is unanswered. requestAccess decides the status from the
 * scripted answer, or parks the completion under NoAnswer until setAccessAnswer supplies one.
 * Answers always arrive on a private serial queue. People are loaded from JSON with strict key
 * checks and stored as shared immutable records, and ABCreateStringWithAddressDictionary formats
 * an address by country.
 */
#include "platform/addressbook/ABAddressBook.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>

#include "platform/device/DeviceProfile.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/files/FileSystem.h"
#include "platform/json/JSONNesting.h"
#include "platform/log/Log.h"

namespace {

// Status starts NotDetermined and the scripted answer starts as Granted, so an untouched
// simulation grants the first request. resetSimulation restores these values.
struct Simulation {
    std::mutex mutex;
    std::vector<ABRecordRef> people;
    ABAuthorizationStatus status = ABAuthorizationStatus::NotDetermined;
    ABAddressBook::AccessAnswer answer = ABAddressBook::AccessAnswer::Granted;
    size_t requests = 0;
    // Requests waiting for the user to answer the question on screen.
    std::vector<ABAddressBook::AccessCompletion> waiting;
};

// A function-local static, created once on first use and shared by every ABAddressBook handle.
Simulation& simulation() {
    static Simulation s;
    return s;
}

// The queue the platform answers on: its own, never the caller's.
DispatchQueue& answerQueue() {
    static std::shared_ptr<DispatchQueue> queue = DispatchQueue::createSerial("com.apple.AddressBook.access");
    return *queue;
}

// The cast to unsigned char keeps tolower defined for bytes above 127.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Only spaces, tabs and carriage returns are trimmed. All-blank text gives an empty string.
std::string trimmed(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) {
        return {};
    }
    size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

void addLine(std::vector<std::string>& lines, std::string_view line) {
    std::string clean = trimmed(line);
    if (!clean.empty()) {
        lines.push_back(std::move(clean));
    }
}

// Trims each part, skips empty ones and joins the rest with single spaces: {" Anna", "", "Lee "}
// gives "Anna Lee".
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts) {
        std::string clean = trimmed(part);
        if (clean.empty()) {
            continue;
        }
        if (!out.empty()) {
            out += ' ';
        }
        out += clean;
    }
    return out;
}

// Reads one text field of a seed record; false with a message for a value that is not a text.
bool readText(const nlohmann::json& record, const std::string& key, const std::string& where,
              std::optional<std::string>& out, std::string* error) {
    // An absent or null key succeeds and leaves `out` untouched.
    auto it = record.find(key);
    if (it == record.end() || it->is_null()) {
        return true;
    }
    if (!it->is_string()) {
        *error = where + ": \"" + key + "\" must be a text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

// Fails on the first key not in `known`, naming that key in the message.
bool onlyKnownKeys(const nlohmann::json& record, std::initializer_list<const char*> known,
                   const std::string& where, std::string* error) {
    for (const auto& item : record.items()) {
        const std::string& key = item.key();
        if (std::none_of(known.begin(), known.end(), [&key](const char* k) { return key == k; })) {
            *error = where + ": unknown key \"" + key + "\"";
            return false;
        }
    }
    return true;
}

}  // namespace

// Only the four name properties answer; any other ID gives nullopt.
std::optional<std::string> ABPerson::textProperty(ABPropertyID property) const {
    switch (property) {
        case kABPersonFirstNameProperty:
            return firstName;
        case kABPersonLastNameProperty:
            return lastName;
        case kABPersonPrefixProperty:
            return prefix;
        case kABPersonSuffixProperty:
            return suffix;
        default:
            return std::nullopt;
    }
}

// Returns the first match, or null. The pointer stays usable only while the person's addresses are
// unchanged.
const ABLabeledAddress* ABPerson::addressWithIdentifier(ABMultiValueIdentifier identifier) const {
    for (const ABLabeledAddress& address : addresses) {
        if (address.identifier == identifier) {
            return &address;
        }
    }
    return nullptr;
}

// Prefix and suffix are left out. With no usable first or last name the result is No Name.
std::string ABPerson::compositeName() const {
    std::string name = joined({firstName.value_or(""), lastName.value_or("")});
    return name.empty() ? "No Name" : name;
}

std::shared_ptr<ABAddressBook> ABAddressBook::create() {
    return std::make_shared<ABAddressBook>();
}

ABAuthorizationStatus ABAddressBook::authorizationStatus() {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    return s.status;
}

namespace {

// Under the simulation's lock: the user's answer to the question, which
// decides the status unless it is an error.
std::optional<ABError> answerQuestionLocked(Simulation& s) {
    // An Error answer leaves the status NotDetermined, so a later request asks the question again.
    switch (s.answer) {
        case ABAddressBook::AccessAnswer::Granted:
            s.status = ABAuthorizationStatus::Authorized;
            break;
        case ABAddressBook::AccessAnswer::Denied:
            s.status = ABAuthorizationStatus::Denied;
            break;
        case ABAddressBook::AccessAnswer::Error:
            return ABError{kABAddressBookErrorDomain, 1, "The address book could not be opened."};
        case ABAddressBook::AccessAnswer::NoAnswer:
            break;
    }
    return std::nullopt;
}

// Each completion is posted separately with the same answer, and empty functions are skipped.
// Nothing runs on the caller's thread.
void answerOnQueue(std::vector<ABAddressBook::AccessCompletion> completions, bool granted,
                   const std::optional<ABError>& error) {
    for (auto& completion : completions) {
        if (completion) {
            answerQueue().async(
                [completion = std::move(completion), granted, error] { completion(granted, error); });
        }
    }
}

}  // namespace

// Every call counts, parked or not. Once the status is decided, later requests get it without
// consulting the scripted answer, and an error always comes with granted false. Posting happens
// only after the lock is released.
void ABAddressBook::requestAccess(AccessCompletion completion) {
    Simulation& s = simulation();
    bool granted = false;
    std::optional<ABError> error;
    {
        std::lock_guard lock(s.mutex);
        ++s.requests;
        if (s.status == ABAuthorizationStatus::NotDetermined) {
            if (s.answer == AccessAnswer::NoAnswer) {
                // The question stays on screen; the request is answered when the user answers it.
                if (s.waiting.empty()) {
                    // Logged once for each run of parked requests, when the first one parks.
                    LXLog("the access question is left unanswered");
                }
                s.waiting.push_back(std::move(completion));
                return;
            }
            error = answerQuestionLocked(s);
        }
        granted = s.status == ABAuthorizationStatus::Authorized;
    }
    answerOnQueue({std::move(completion)}, granted, error);
}

// Empty until access is authorized. The vector is copied, but the records it points to are shared.
std::vector<ABRecordRef> ABAddressBook::copyArrayOfAllPeople() const {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    if (s.status != ABAuthorizationStatus::Authorized) {
        return {};
    }
    return s.people;
}

// Unlike copyArrayOfAllPeople, this does no authorization check.
std::vector<ABRecordRef> ABAddressBook::peopleForPicker() {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    return s.people;
}

// While the status is undetermined, storing NoAnswer, or any answer with nothing parked, only
// changes what the next request will meet. Example: two requests are parked under NoAnswer, then
// Denied arrives. The status becomes Denied, and both requests hear false with no error.
void ABAddressBook::setAccessAnswer(AccessAnswer answer) {
    Simulation& s = simulation();
    std::unique_lock lock(s.mutex);
    s.answer = answer;
    if (s.status == ABAuthorizationStatus::NotDetermined) {
        if (answer != AccessAnswer::NoAnswer && !s.waiting.empty()) {
            // The user answers the question left on screen: every request waiting for it hears.
            std::optional<ABError> error = answerQuestionLocked(s);
            const bool granted = s.status == ABAuthorizationStatus::Authorized;
            // The list is emptied before unlocking, so a request arriving meanwhile is not parked
            // behind the ones being answered.
            std::vector<AccessCompletion> waiting = std::exchange(s.waiting, {});
            // The lock is released before posting and draining, because a completion that reads
            // the simulation would otherwise block on this mutex.
            lock.unlock();
            answerOnQueue(std::move(waiting), granted, error);
            // They have heard before the simulated user does anything else, so
            // what follows (a test's next step, the host's next command) sees
            // the answer every time, not only when the queue was quick.
            answerQueue().drain();
        }
        return;
    }
    // Once the status is decided, Granted and Denied overwrite it directly, while Error and
    // NoAnswer leave it unchanged.
    if (answer == AccessAnswer::Granted) {
        s.status = ABAuthorizationStatus::Authorized;
    } else if (answer == AccessAnswer::Denied) {
        s.status = ABAuthorizationStatus::Denied;
    }
}

ABAddressBook::AccessAnswer ABAddressBook::accessAnswer() {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    return s.answer;
}

// All or nothing: any failure returns before setPeople, so the current people stay. Record IDs
// count from 1 by position, and address identifiers count from 0 across the whole load. A missing
// label becomes home, and missing fields become empty text. Messages index from 0, so the third
// address of the second person is "person 1 address 2".
bool ABAddressBook::setPeopleFromJSON(const nlohmann::json& json, std::string* error) {
    std::string ignored;
    // A null `error` is pointed at a local, so the checks can always write to it.
    error = error ? error : &ignored;
    if (!json.is_object() || !json.contains("people") || !json["people"].is_array()) {
        *error = "an address book is an object with a \"people\" array";
        return false;
    }
    if (!onlyKnownKeys(json, {"people"}, "the address book", error)) {
        return false;
    }
    std::vector<ABPerson> people;
    ABMultiValueIdentifier nextIdentifier = 0;
    for (const auto& record : json["people"]) {
        const std::string where = "person " + std::to_string(people.size());
        if (!record.is_object()) {
            *error = where + " is not an object";
            return false;
        }
        if (!onlyKnownKeys(record, {"prefix", "firstName", "lastName", "suffix", "addresses"}, where,
                           error)) {
            return false;
        }
        ABPerson person;
        person.recordID = static_cast<int32_t>(people.size()) + 1;
        if (!readText(record, "prefix", where, person.prefix, error) ||
            !readText(record, "firstName", where, person.firstName, error) ||
            !readText(record, "lastName", where, person.lastName, error) ||
            !readText(record, "suffix", where, person.suffix, error)) {
            return false;
        }
        if (auto addresses = record.find("addresses"); addresses != record.end() && !addresses->is_null()) {
            if (!addresses->is_array()) {
                *error = where + ": \"addresses\" must be an array";
                return false;
            }
            for (const auto& entry : *addresses) {
                const std::string at = where + " address " + std::to_string(person.addresses.size());
                if (!entry.is_object()) {
                    *error = at + " is not an object";
                    return false;
                }
                if (!onlyKnownKeys(entry,
                                   {"label", "street", "city", "state", "zip", "country", "countryCode"}, at,
                                   error)) {
                    return false;
                }
                std::optional<std::string> label, street, city, state, zip, country, countryCode;
                if (!readText(entry, "label", at, label, error) ||
                    !readText(entry, "street", at, street, error) ||
                    !readText(entry, "city", at, city, error) ||
                    !readText(entry, "state", at, state, error) || !readText(entry, "zip", at, zip, error) ||
                    !readText(entry, "country", at, country, error) ||
                    !readText(entry, "countryCode", at, countryCode, error)) {
                    return false;
                }
                person.addresses.push_back(
                    {nextIdentifier++, label.value_or("home"),
                     ABAddress{street.value_or(""), city.value_or(""), state.value_or(""), zip.value_or(""),
                               country.value_or(""), countryCode.value_or("")}});
            }
        }
        people.push_back(std::move(person));
    }
    setPeople(std::move(people));
    return true;
}

bool ABAddressBook::loadPeopleFromFile(const std::filesystem::path& path, std::string* error) {
    std::string bytes;
    // A read failure passes on the file system's message. A failure of any kind leaves the people
    // as they were.
    if (FileStatus status = FileSystem::current().readFile(path, &bytes); !status) {
        if (error) {
            *error = status.message();
        }
        return false;
    }
    nlohmann::json json = parseBoundedJSON(bytes);
    if (json.is_discarded()) {
        if (error) {
            *error = path.string() + " is not JSON";
        }
        return false;
    }
    return setPeopleFromJSON(json, error);
}

void ABAddressBook::setPeople(std::vector<ABPerson> people) {
    // Records are built outside the lock and swapped in whole. Vectors already handed out keep the
    // old records.
    std::vector<ABRecordRef> records;
    records.reserve(people.size());
    for (ABPerson& person : people) {
        records.push_back(std::make_shared<const ABPerson>(std::move(person)));
    }
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    s.people = std::move(records);
}

size_t ABAddressBook::accessRequestCount() {
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    return s.requests;
}

void ABAddressBook::resetSimulation() {
    // Posted answers are drained first, outside the lock, so they run before the state is cleared.
    // Parked completions are dropped without being called.
    answerQueue().drain();
    Simulation& s = simulation();
    std::lock_guard lock(s.mutex);
    s.people.clear();
    s.status = ABAuthorizationStatus::NotDetermined;
    s.answer = AccessAnswer::Granted;
    s.requests = 0;
    s.waiting.clear();
}

std::optional<std::string> ABCreateStringWithAddressDictionary(const ABAddress& address,
                                                               bool addCountryName) {
    std::string code = lowered(trimmed(address.countryCode));
    // A blank country code on the address falls back to the device's code.
    if (code.empty()) {
        code = lowered(DeviceProfile::current().effectiveCountryCode());
    }
    std::vector<std::string> lines;
    size_t start = 0;
    // Each newline-separated street line is trimmed, and blank ones are dropped. At npos, substr
    // runs to the end, and a trailing newline only adds an empty piece.
    while (start <= address.street.size()) {
        size_t newline = address.street.find('\n', start);
        addLine(lines, std::string_view(address.street).substr(start, newline - start));
        if (newline == std::string::npos) {
            break;
        }
        start = newline + 1;
    }
    static const char* const kCityStateZip[] = {"us", "ca", "au"};
    static const char* const kEachOnItsOwnLine[] = {"gb", "ie"};
    auto among = [&](const auto& codes) {
        return std::any_of(std::begin(codes), std::end(codes), [&](const char* c) { return code == c; });
    };
    // Example: 1 Main St, Springfield, IL, 62701 with code us gives "1 Main St" then "Springfield
    // IL 62701". The same fields under de give "62701 Springfield" then "IL".
    if (among(kCityStateZip)) {
        addLine(lines, joined({address.city, address.state, address.zip}));
    } else if (among(kEachOnItsOwnLine)) {
        addLine(lines, address.city);
        addLine(lines, address.state);
        addLine(lines, address.zip);
    } else {
        addLine(lines, joined({address.zip, address.city}));
        addLine(lines, address.state);
    }
    if (addCountryName) {
        addLine(lines, address.country);
    }
    // Nothing usable gives nullopt rather than an empty string.
    if (lines.empty()) {
        return std::nullopt;
    }
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return text;
}
