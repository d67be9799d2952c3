#pragma once
// The model: a version number and its entities. A store written by an older
// version is brought up to date on open (new tables, new columns with their
// defaults, new indexes); one written by a newer version is refused.

#include <string>
#include <vector>

#include "platform/store/NSEntityDescription.h"

class NSManagedObjectModel {
public:
    NSManagedObjectModel(std::string name, int version, std::vector<NSEntityDescription> entities)
        : m_name(std::move(name)), m_version(version), m_entities(std::move(entities)) {}

    const std::string& name() const { return m_name; }
    int version() const { return m_version; }
    const std::vector<NSEntityDescription>& entities() const { return m_entities; }
    const NSEntityDescription* entity(const std::string& name) const;

private:
    std::string m_name;
    int m_version;
    std::vector<NSEntityDescription> m_entities;
};
