/*
 * Finds attributes and relationships by name with linear scans, the first entry with the name
 * winning; attribute goes through attributeIndex, so both agree on the entry.
 */
#include "platform/store/NSEntityDescription.h"

const NSAttributeDescription* NSEntityDescription::attribute(std::string_view key) const {
    const int index = attributeIndex(key);
    // A -1 index becomes nullptr.
    return index < 0 ? nullptr : &attributes[static_cast<size_t>(index)];
}

const NSRelationshipDescription* NSEntityDescription::relationship(std::string_view key) const {
    for (const auto& relationship : relationships) {
        if (relationship.name == key) {
            return &relationship;
        }
    }
    return nullptr;
}

int NSEntityDescription::attributeIndex(std::string_view key) const {
    for (size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i].name == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
