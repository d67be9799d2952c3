#pragma once
// The SQL of one entity's table: the table is named after the entity, its key
// is kKeyColumn, then one column per attribute (in the model's order) and one
// per to-one relationship (the related row's key). Identifiers come only from
// the model and are always quoted; values are always bound. Plain value type.

#include <string>
#include <vector>

#include "platform/store/NSEntityDescription.h"

class StoreEntityTable {
public:
    static constexpr const char* kKeyColumn = "_id";

    explicit StoreEntityTable(const NSEntityDescription& entity);

    // "name" with inner quotes doubled.
    static std::string quote(const std::string& identifier);
    static const char* columnType(NSAttributeType type);

    const NSEntityDescription& entity() const { return *m_entity; }
    const std::string& table() const { return m_table; }
    // The to-one relationships, in the model's order, and their columns.
    const std::vector<const NSRelationshipDescription*>& toOneRelationships() const { return m_toOne; }
    int toOneIndex(const std::string& key) const;

    std::string createTableSQL() const;
    // Each indexed attribute or to-one relationship: its column and index name.
    struct Index {
        std::string column;
        std::string name;
    };
    std::vector<Index> indexes() const;
    std::string createIndexSQL(const Index& index) const;

    // Binds: attributes, then to-one keys.
    const std::string& insertSQL() const { return m_insert; }
    // Binds: attributes, then to-one keys, then the row's key.
    const std::string& updateSQL() const { return m_update; }
    // Binds: the row's key.
    const std::string& deleteSQL() const { return m_delete; }
    // Columns: the key, attributes, to-one keys. Add a WHERE clause to it.
    const std::string& selectSQL() const { return m_select; }

private:
    const NSEntityDescription* m_entity;
    std::string m_table;
    std::vector<const NSRelationshipDescription*> m_toOne;
    std::string m_insert;
    std::string m_update;
    std::string m_delete;
    std::string m_select;
};
