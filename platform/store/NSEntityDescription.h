#pragma once
// An entity of the model: its attributes and relationships, described in
// code. The entity is stored as one table named after it; each attribute and
// each to-one relationship is a column. Each says in which version of the
// model it first appeared, so that a file of an older version can be told
// from a foreign one (see StoreMigration.h). Plain value type.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/StoreValue.h"

class NSManagedObject;

enum class NSAttributeType { Boolean, Integer64, Double, String, Date /* seconds since 2001, as double */ };

struct NSAttributeDescription {
    std::string name;
    NSAttributeType type = NSAttributeType::String;
    StoreValue defaultValue;  // also the value given to rows of an older store when the column is added
    bool indexed = false;
    int sinceVersion = 1;
};

enum class NSDeleteRule { Nullify, Cascade };

struct NSRelationshipDescription {
    std::string name;
    std::string destinationEntity;
    std::string inverseName;
    bool toMany = false;
    NSDeleteRule deleteRule = NSDeleteRule::Nullify;
    bool indexed = false;  // to-one only: an index on the column
    int sinceVersion = 1;
};

class NSEntityDescription {
public:
    using Factory = std::function<std::shared_ptr<NSManagedObject>(const NSEntityDescription&)>;

    std::string name;
    std::vector<NSAttributeDescription> attributes;
    std::vector<NSRelationshipDescription> relationships;
    int sinceVersion = 1;
    // Makes the object of the entity's class (a plain NSManagedObject when empty).
    Factory factory;

    const NSAttributeDescription* attribute(std::string_view key) const;
    const NSRelationshipDescription* relationship(std::string_view key) const;
    // Position of an attribute in `attributes`, or -1.
    int attributeIndex(std::string_view key) const;
};
