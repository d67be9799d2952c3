#pragma once
// One person of the address book as the directions screen offers them: the
// postal address as one text and the parts of the name. Made once per person
// when the contacts manager loads the book; a plain value afterwards, so any
// thread may read it.

#include <memory>
#include <optional>
#include <string>

#include "platform/addressbook/ABAddressBook.h"

class LXContact {
public:
    // The person's last postal address as the platform writes it (lines
    // separated by "\n", no country), and the name parts when the person has
    // an address with a text. A person whose last address gives no text has
    // no address (nor has a person without any).
    static std::shared_ptr<LXContact> contactFromRecordRef(const ABRecordRef& person);

    // nullopt when the person has no address.
    const std::optional<std::string>& addressString() const { return m_addressString; }
    // Each nullopt unless the person has an address with a text; "" for a missing part.
    const std::optional<std::string>& prefix() const { return m_prefix; }
    const std::optional<std::string>& firstName() const { return m_firstName; }
    const std::optional<std::string>& lastName() const { return m_lastName; }
    const std::optional<std::string>& suffix() const { return m_suffix; }

    // The address on one line: every "\n" replaced by ", "; nullopt without an address.
    std::optional<std::string> formattedAddress() const;
    // The non-empty name parts, prefix to suffix, each followed by a space,
    // trailing white space removed; the text of "CONTACTS_NO_NAME" when none is.
    std::string formattedFullName() const;

private:
    std::optional<std::string> m_addressString;
    std::optional<std::string> m_prefix;
    std::optional<std::string> m_firstName;
    std::optional<std::string> m_lastName;
    std::optional<std::string> m_suffix;
};
