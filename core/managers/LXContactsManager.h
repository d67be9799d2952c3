#pragma once
// The people of the device's address book as destinations: read once per
// process into a list of LXContact (at the first call that has access), and
// matched against typed text with a separator-aware prefix rule.
//
// Matching (textEntry): both texts first have their runs of spaces reduced
// to one. A typed text that is one separator character never matches.
// Otherwise the typed text is looked for in the full text ignoring case,
// diacritics and character width; a hit at the start or right after a
// separator matches. Failing that, both texts are split at separators into
// words, and the texts match when every typed word is a (case-sensitive)
// prefix of some word of the full text; a typed text without words matches.
// Separators are the five characters " ,/-.".
//
// Access is asked for on every call and waited for on the calling thread
// (the platform answers on its own queue); the wait has a bound, after which
// access counts as refused, without asking or waiting again, until the book
// answers that request. Main thread only.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/managers/LXContact.h"
#include "platform/addressbook/ABAddressBook.h"
#include "platform/dispatch/DispatchQueue.h"

class LXContactsManager {
public:
    static LXContactsManager& sharedManager();
    // Tests: forget the list and the once-per-process load.
    static void resetSharedManager();

    static constexpr std::string_view kSeparators = " ,/-.";
    // How long a caller waits for the answer to the access question.
    static constexpr double kAccessWaitLimit = 10;

    // Up to `limitedToCount` contacts whose address (or, failing that, name)
    // matches `input`, in address-book order; none for an empty input.
    std::vector<std::shared_ptr<LXContact>> contactsMatchingInput(const std::string& input,
                                                                  int64_t limitedToCount);

    std::vector<std::shared_ptr<LXContact>> allContacts();
    std::vector<std::shared_ptr<LXContact>> allContactsWithForcedReload(bool forcedReload);
    bool requestContactsAccessSynchronously(ABAddressBook& addressBook);

    static bool textEntry(const std::string& textEntry, const std::string& matchesFullString);
    static std::string stringStrippedOfDoubleSpaces(const std::string& text);
    static std::vector<std::string> stringArray(const std::vector<std::string>& stringArray,
                                                std::string_view strippedOfSpecialCharacters);

    // --- For tests and the host ---
    void setAccessWaitLimitForTesting(double seconds) { m_accessWaitLimit = seconds; }
    // The list as last loaded, without asking for access.
    const std::vector<std::shared_ptr<LXContact>>& loadedContacts() const { return m_contacts; }

private:
    // One access request's answer, shared with the book's queue, which may
    // answer after the caller has stopped waiting.
    struct AccessAnswer {
        std::mutex mutex;
        bool arrived = false;
        bool granted = false;
        DispatchSemaphore signal;
    };

    std::vector<std::shared_ptr<LXContact>> m_contacts;
    bool m_loadedOnce = false;
    double m_accessWaitLimit = kAccessWaitLimit;
    // The request that ran out of time, until the book answers it.
    std::shared_ptr<AccessAnswer> m_unanswered;
};
