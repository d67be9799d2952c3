/*
 * Implements the contacts manager: a shared instance made on first use, a cached list of contacts
 * read from the address book behind a bounded wait for access, and the text-matching helpers.
 * contactsMatchingInput calls allContacts, which asks for access on every call before returning or
 * refilling the cache. It then tests each contact's one-line address and name with textEntry,
 * which builds on stringStrippedOfDoubleSpaces, the platform search and the words/stringArray
 * split. The state kept between calls is the cached list, the once-loaded flag and a request that
 * ran out of time.
 */
#include "core/managers/LXContactsManager.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/intl/NSStringSearch.h"
#include "platform/log/Log.h"

namespace {

// The instance lives in a function-local static; resetSharedManager destroys it, and the next
// sharedManager call builds a new one with an empty cache.
std::unique_ptr<LXContactsManager>& sharedSlot() {
    static std::unique_ptr<LXContactsManager> manager;
    return manager;
}

bool isSeparator(char c) {
    return LXContactsManager::kSeparators.find(c) != std::string_view::npos;
}

// Example: "12, Main St" splits into "12", "", "Main", "St" (comma then space leaves an empty
// piece), and stringArray drops the empty one.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (isSeparator(c)) {
            out.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    out.push_back(std::move(word));
    return LXContactsManager::stringArray(out, LXContactsManager::kSeparators);
}

}  // namespace

LXContactsManager& LXContactsManager::sharedManager() {
    auto& slot = sharedSlot();
    if (!slot) {
        slot = std::make_unique<LXContactsManager>();
    }
    return *slot;
}

void LXContactsManager::resetSharedManager() {
    sharedSlot().reset();
}

std::vector<std::shared_ptr<LXContact>> LXContactsManager::contactsMatchingInput(const std::string& input,
                                                                                 int64_t limitedToCount) {
    std::vector<std::shared_ptr<LXContact>> taken;
    // A zero or negative limit returns nothing without touching the address book or asking for
    // access.
    if (input.empty() || limitedToCount <= 0) {
        return taken;
    }
    for (const auto& contact : allContacts()) {
        std::optional<std::string> address = contact->formattedAddress();
        // The name is tested only when there is no address or the address does not match.
        if ((address && textEntry(input, *address)) || textEntry(input, contact->formattedFullName())) {
            taken.push_back(contact);
            // Stops as soon as the limit is reached, so later contacts are not tested.
            if (static_cast<int64_t>(taken.size()) >= limitedToCount) {
                break;
            }
        }
    }
    return taken;
}

std::vector<std::shared_ptr<LXContact>> LXContactsManager::allContacts() {
    return allContactsWithForcedReload(false);
}

std::vector<std::shared_ptr<LXContact>> LXContactsManager::allContactsWithForcedReload(bool forcedReload) {
    // A new book object is made on each call, and access is requested against it each time.
    std::shared_ptr<ABAddressBook> addressBook = ABAddressBook::create();
    if (!requestContactsAccessSynchronously(*addressBook)) {
        // m_loadedOnce is left as it is, so after a refusal that follows a load, later calls
        // without a forced reload return an empty list.
        m_contacts.clear();
        return m_contacts;
    }
    if (forcedReload || !m_loadedOnce) {
        m_loadedOnce = true;
        LXLog("Loading contacts from file");
        std::vector<std::shared_ptr<LXContact>> contacts;
        for (const ABRecordRef& person : addressBook->copyArrayOfAllPeople()) {
            contacts.push_back(LXContact::contactFromRecordRef(person));
        }
        m_contacts = std::move(contacts);
    }
    return m_contacts;
}

bool LXContactsManager::requestContactsAccessSynchronously(ABAddressBook& addressBook) {
    // A question the book has not answered within the bound is not asked
    // again, nor waited for: every keystroke would wait the whole bound.
    if (m_unanswered) {
        // The late answer's value is not used: once it has arrived, the old request is dropped
        // below and the question is asked again.
        std::lock_guard lock(m_unanswered->mutex);
        if (!m_unanswered->arrived) {
            return false;
        }
    }
    m_unanswered.reset();
    // Shared with the callback so the answer outlives this call when the wait times out.
    auto answer = std::make_shared<AccessAnswer>();
    addressBook.requestAccess([answer](bool granted, const std::optional<ABError>& error) {
        if (error) {
            LXLog("Error requesting contacts access: {}", error->localizedDescription);
        }
        {
            std::lock_guard lock(answer->mutex);
            answer->granted = granted;
            answer->arrived = true;
        }
        // Signalled after the lock is released, so the woken waiter can take the mutex at once.
        answer->signal.signal();
    });
    if (!answer->signal.waitFor(m_accessWaitLimit)) {
        LXLog(
            "no answer to the contacts access request within {:g} s: access counts as refused until it comes",
            m_accessWaitLimit);
        // Kept so the next call can see under its mutex whether the answer has come in the
        // meantime.
        m_unanswered = std::move(answer);
        return false;
    }
    std::lock_guard lock(answer->mutex);
    return answer->granted;
}

bool LXContactsManager::textEntry(const std::string& textEntry, const std::string& matchesFullString) {
    const std::string typed = stringStrippedOfDoubleSpaces(textEntry);
    const std::string full = stringStrippedOfDoubleSpaces(matchesFullString);
    // Checked after double spaces are collapsed, so "  " (which becomes " ") is refused too.
    if (typed.size() == 1 && isSeparator(typed[0])) {
        return false;
    }
    // Hits are mapped back to the full text before the character in front of
    // them is looked at: folding may change lengths ("ß" is "ss").
    for (const NSTextRange& hit :
         rangesOfString(full, typed,
                        NSCaseInsensitiveSearch | NSDiacriticInsensitiveSearch | NSWidthInsensitiveSearch)) {
        // Example: "main" in "12 Main St" hits at 3 after a space and matches; "ain" hits at 4
        // after "M" and goes on to the word test, where no word starts with "ain".
        if (hit.location == 0 || isSeparator(full[hit.location - 1])) {
            return true;
        }
    }
    // Example: "Ma St" is not found whole in "12 Main St", but "Ma" starts "Main" and "St" is
    // "St", so it matches; "ma st" fails here, because this prefix test is case-sensitive.
    const std::vector<std::string> fullWords = words(full);
    for (const std::string& typedWord : words(typed)) {
        bool found = std::any_of(fullWords.begin(), fullWords.end(),
                                 [&](const std::string& word) { return word.rfind(typedWord, 0) == 0; });
        if (!found) {
            return false;
        }
    }
    return true;
}

std::string LXContactsManager::stringStrippedOfDoubleSpaces(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Only spaces are collapsed: "a   b" becomes "a b", while tabs and other white space stay
        // as they are.
        if (c == ' ' && !out.empty() && out.back() == ' ') {
            continue;
        }
        out += c;
    }
    return out;
}

std::vector<std::string> LXContactsManager::stringArray(const std::vector<std::string>& stringArray,
                                                        std::string_view strippedOfSpecialCharacters) {
    std::vector<std::string> kept;
    for (const std::string& text : stringArray) {
        // Order is kept; an entry is dropped only when it is empty or is exactly one of the given
        // characters.
        if (text.empty() ||
            (text.size() == 1 && strippedOfSpecialCharacters.find(text[0]) != std::string_view::npos)) {
            continue;
        }
        kept.push_back(text);
    }
    return kept;
}
