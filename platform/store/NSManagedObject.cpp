#include "platform/store/NSManagedObject.h"

#include "platform/log/Log.h"
#include "platform/store/NSManagedObjectContext.h"
#include "platform/store/NSManagedObjectModel.h"
#include "platform/store/NSManagedObjectRelations.h"
#include "platform/store/StoreValueOps.h"

NSManagedObject::NSManagedObject(const NSEntityDescription& entity)
    : m_entity(&entity), m_relations(std::make_unique<Relations>()) {
    m_values.reserve(entity.attributes.size());
    for (const auto& attribute : entity.attributes) {
        m_values.push_back(
            store_value::coerce(attribute.defaultValue, attribute.type).value_or(StoreValue()));
    }
    for (const auto& relationship : entity.relationships) {
        if (relationship.toMany) {
            m_relations->toMany.emplace_back();
        } else {
            m_relations->toOne.emplace_back();
        }
    }
}

NSManagedObject::~NSManagedObject() {
    // The context's registry would otherwise hold on to a dead row's entry.
    if (m_context && m_rowID != 0) {
        m_context->objectWillGo(*this);
    }
}

bool NSManagedObject::isInserted() const {
    return m_inserted;
}
bool NSManagedObject::isUpdated() const {
    return m_updated;
}
bool NSManagedObject::isDeleted() const {
    return m_deleted;
}

StoreValue NSManagedObject::valueForKey(const std::string& key) const {
    const int index = m_entity->attributeIndex(key);
    if (index < 0) {
        LXLog("{} has no attribute {}", m_entity->name, key);
        return {};
    }
    return m_values[static_cast<size_t>(index)];
}

void NSManagedObject::setValue(StoreValue value, const std::string& key) {
    const int index = m_entity->attributeIndex(key);
    if (index < 0) {
        LXLog("{} has no attribute {}", m_entity->name, key);
        return;
    }
    const auto& attribute = m_entity->attributes[static_cast<size_t>(index)];
    auto converted = store_value::coerce(value, attribute.type);
    if (!converted) {
        LXLog("{}.{} does not take a {}", m_entity->name, key, store_value::kindName(value));
        return;
    }
    StoreValue& slot = m_values[static_cast<size_t>(index)];
    if (slot.index() == converted->index() && store_value::compare(slot, *converted) == 0) {
        return;
    }
    if (m_context) {
        m_context->willChangeValue(*this);
    }
    slot = std::move(*converted);
    if (m_context) {
        m_context->didChangeValue(*this);
    }
}

bool NSManagedObject::boolForKey(const std::string& key) const {
    return doubleForKey(key) != 0;
}

double NSManagedObject::doubleForKey(const std::string& key) const {
    const StoreValue value = valueForKey(key);
    if (const bool* b = std::get_if<bool>(&value)) {
        return *b ? 1 : 0;
    }
    if (const int64_t* i = std::get_if<int64_t>(&value)) {
        return static_cast<double>(*i);
    }
    if (const double* d = std::get_if<double>(&value)) {
        return *d;
    }
    return 0;
}

int64_t NSManagedObject::integerForKey(const std::string& key) const {
    const StoreValue value = valueForKey(key);
    if (const int64_t* i = std::get_if<int64_t>(&value)) {
        return *i;
    }
    auto converted = store_value::coerce(value, NSAttributeType::Integer64);
    const int64_t* i = converted ? std::get_if<int64_t>(&*converted) : nullptr;
    return i ? *i : 0;
}

std::string NSManagedObject::stringForKey(const std::string& key) const {
    const StoreValue value = valueForKey(key);
    const std::string* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

std::shared_ptr<NSManagedObject> NSManagedObject::objectForKey(const std::string& toOneKey) const {
    const int position = Relations::position(*m_entity, toOneKey, false);
    if (position < 0) {
        LXLog("{} has no to-one relationship {}", m_entity->name, toOneKey);
        return nullptr;
    }
    const auto& link = m_relations->toOne[static_cast<size_t>(position)];
    if (auto target = Relations::alive(link)) {
        return target;
    }
    if (link.rowID == 0 || !m_context) {
        return nullptr;
    }
    return m_context->relatedObject(*this, static_cast<size_t>(position));
}

std::vector<std::shared_ptr<NSManagedObject>> NSManagedObject::objectsForKey(
    const std::string& toManyKey) const {
    const int position = Relations::position(*m_entity, toManyKey, true);
    if (position < 0) {
        LXLog("{} has no to-many relationship {}", m_entity->name, toManyKey);
        return {};
    }
    auto& list = m_relations->toMany[static_cast<size_t>(position)];
    if (!list.loaded && m_context) {
        m_context->loadRelated(*this, static_cast<size_t>(position));
    }
    if (m_context) {
        return m_context->relatedObjects(*this, static_cast<size_t>(position));
    }
    std::vector<std::shared_ptr<NSManagedObject>> unsaved;
    for (const auto& member : list.members) {
        if (member.pending) {
            unsaved.push_back(member.pending);
        }
    }
    return unsaved;
}

std::shared_ptr<NSManagedObject> NSManagedObject::objectAtIndexForKey(size_t index,
                                                                      const std::string& toManyKey) const {
    const int position = Relations::position(*m_entity, toManyKey, true);
    if (position < 0) {
        LXLog("{} has no to-many relationship {}", m_entity->name, toManyKey);
        return nullptr;
    }
    auto& list = m_relations->toMany[static_cast<size_t>(position)];
    if (!list.loaded && m_context) {
        m_context->loadRelated(*this, static_cast<size_t>(position));
    }
    if (index >= list.members.size()) {
        return nullptr;
    }
    if (!m_context) {
        return list.members[index].pending;
    }
    return m_context->relatedObjectAtIndex(*this, static_cast<size_t>(position), index);
}

size_t NSManagedObject::countForKey(const std::string& toManyKey) const {
    const int position = Relations::position(*m_entity, toManyKey, true);
    if (position < 0) {
        LXLog("{} has no to-many relationship {}", m_entity->name, toManyKey);
        return 0;
    }
    const auto& list = m_relations->toMany[static_cast<size_t>(position)];
    if (list.loaded || !m_context) {
        return list.members.size();
    }
    return m_context->countRelated(*this, static_cast<size_t>(position));
}

void NSManagedObject::addObject(const std::shared_ptr<NSManagedObject>& object,
                                const std::string& toManyKey) {
    const int position = Relations::position(*m_entity, toManyKey, true);
    if (position < 0) {
        LXLog("{} has no to-many relationship {}", m_entity->name, toManyKey);
        return;
    }
    if (!object || !m_context || object->m_context != m_context) {
        LXLog("{}.{}: the object is not in this object's context", m_entity->name, toManyKey);
        return;
    }
    m_context->relate(*this, static_cast<size_t>(position), object);
}
