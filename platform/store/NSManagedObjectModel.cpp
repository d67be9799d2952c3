#include "platform/store/NSManagedObjectModel.h"

const NSEntityDescription* NSManagedObjectModel::entity(const std::string& name) const {
    for (const auto& entity : m_entities) {
        if (entity.name == name) {
            return &entity;
        }
    }
    return nullptr;
}
