/*
 * Builds a contact value from an address-book person and renders its address and name as one-line
 * texts. contactFromRecordRef keeps only the last address's rendering and copies the name parts
 * whenever some address renders to text; the two formatters only read the stored optionals.
 */
#include "core/managers/LXContact.h"

#include "platform/foundation/NSBundle.h"

std::shared_ptr<LXContact> LXContact::contactFromRecordRef(const ABRecordRef& person) {
    auto contact = std::make_shared<LXContact>();
    if (!person) {
        return contact;
    }
    for (const ABLabeledAddress& address : person->addresses) {
        // A rendering that fails becomes "", which the check below and the reset after the loop
        // treat as no text.
        contact->m_addressString = ABCreateStringWithAddressDictionary(address.value, false).value_or("");
        if (!contact->m_addressString->empty()) {
            // Once set, the name parts stay set even if a later address gives no text, so a
            // contact can end with name parts but no address.
            contact->m_prefix = person->prefix.value_or("");
            contact->m_firstName = person->firstName.value_or("");
            contact->m_lastName = person->lastName.value_or("");
            contact->m_suffix = person->suffix.value_or("");
        }
    }
    // The last address wins; one that gives no text would otherwise be offered as an empty destination.
    if (contact->m_addressString && contact->m_addressString->empty()) {
        contact->m_addressString.reset();
    }
    return contact;
}

std::optional<std::string> LXContact::formattedAddress() const {
    if (!m_addressString) {
        return std::nullopt;
    }
    std::string out;
    for (char c : *m_addressString) {
        if (c == '\n') {
            out += ", ";
        } else {
            out += c;
        }
    }
    return out;
}

std::string LXContact::formattedFullName() const {
    std::string name;
    for (const auto* part : {&m_prefix, &m_firstName, &m_lastName, &m_suffix}) {
        if (*part && !(*part)->empty()) {
            name += **part + " ";
        }
    }
    // Example: prefix "", first "Ann", last "Lee", suffix "" builds "Ann Lee " and is cut to "Ann
    // Lee"; npos comes only for an empty or all-blank text, and erase(0) then empties it.
    size_t end = name.find_last_not_of(" \t\n\r");
    name.erase(end == std::string::npos ? 0 : end + 1);
    return name.empty() ? NSLocalizedString("CONTACTS_NO_NAME") : name;
}
