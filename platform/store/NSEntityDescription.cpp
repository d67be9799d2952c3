#include "platform/store/NSEntityDescription.h"

const NSAttributeDescription* NSEntityDescription::attribute(const std::string& key) const {
    const int index = attributeIndex(key);
    return index < 0 ? nullptr : &attributes[static_cast<size_t>(index)];
}

const NSRelationshipDescription* NSEntityDescription::relationship(const std::string& key) const {
    for (const auto& relationship : relationships) {
        if (relationship.name == key) {
            return &relationship;
        }
    }
    return nullptr;
}

int NSEntityDescription::attributeIndex(const std::string& key) const {
    for (size_t i = 0; i < attributes.size(); ++i) {
        if (attributes[i].name == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
