#include "platform/store/StoreEntityTable.h"

StoreEntityTable::StoreEntityTable(const NSEntityDescription& entity)
    : m_entity(&entity), m_table(quote(entity.name)) {
    for (const auto& relationship : entity.relationships) {
        if (!relationship.toMany) {
            m_toOne.push_back(&relationship);
        }
    }
    std::vector<std::string> columns;
    for (const auto& attribute : entity.attributes) {
        columns.push_back(quote(attribute.name));
    }
    for (const auto* relationship : m_toOne) {
        columns.push_back(quote(relationship->name));
    }
    std::string names;
    std::string marks;
    std::string assignments;
    for (size_t i = 0; i < columns.size(); ++i) {
        const char* separator = i == 0 ? "" : ", ";
        names += separator + columns[i];
        marks += std::string(separator) + "?";
        assignments += separator + columns[i] + " = ?";
    }
    const std::string key = quote(kKeyColumn);
    m_insert = "INSERT INTO " + m_table + " (" + names + ") VALUES (" + marks + ")";
    m_update = "UPDATE " + m_table + " SET " + assignments + " WHERE " + key + " = ?";
    m_delete = "DELETE FROM " + m_table + " WHERE " + key + " = ?";
    m_select = "SELECT " + key + (names.empty() ? "" : ", " + names) + " FROM " + m_table;
}

std::string StoreEntityTable::quote(const std::string& identifier) {
    std::string quoted = "\"";
    for (char c : identifier) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

const char* StoreEntityTable::columnType(NSAttributeType type) {
    switch (type) {
        case NSAttributeType::Boolean:
        case NSAttributeType::Integer64:
            return "INTEGER";
        case NSAttributeType::Double:
        case NSAttributeType::Date:
            return "REAL";
        case NSAttributeType::String:
            return "TEXT";
    }
    return "";
}

int StoreEntityTable::toOneIndex(const std::string& key) const {
    for (size_t i = 0; i < m_toOne.size(); ++i) {
        if (m_toOne[i]->name == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string StoreEntityTable::createTableSQL() const {
    std::string sql = "CREATE TABLE " + m_table + " (" + quote(kKeyColumn) + " INTEGER PRIMARY KEY";
    for (const auto& attribute : m_entity->attributes) {
        sql += ", " + quote(attribute.name) + " " + columnType(attribute.type);
    }
    for (const auto* relationship : m_toOne) {
        sql += ", " + quote(relationship->name) + " INTEGER";
    }
    return sql + ")";
}

std::vector<StoreEntityTable::Index> StoreEntityTable::indexes() const {
    std::vector<Index> result;
    for (const auto& attribute : m_entity->attributes) {
        if (attribute.indexed) {
            result.push_back({attribute.name, m_entity->name + "_" + attribute.name + "_index"});
        }
    }
    for (const auto* relationship : m_toOne) {
        if (relationship->indexed) {
            result.push_back({relationship->name, m_entity->name + "_" + relationship->name + "_index"});
        }
    }
    return result;
}

std::string StoreEntityTable::createIndexSQL(const Index& index) const {
    return "CREATE INDEX " + quote(index.name) + " ON " + m_table + " (" + quote(index.column) + ")";
}
