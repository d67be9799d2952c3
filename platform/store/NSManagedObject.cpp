/*
 * Holds one object's attribute values in a vector parallel to its entity's attributes, and its
 * relationship slots, to-one and to-many apart, in a Relations object. Setters coerce the value to
 * the attribute's type and bracket a real change with the context's willChangeValue and
 * didChangeValue. Relationship reads go through the context when there is one; without a context
 * only unsaved members, held as pending objects, can be read.
 */
#include "platform/store/NSManagedObject.h"

#include "platform/log/Log.h"
#include "platform/store/NSManagedObjectContext.h"
#include "platform/store/NSManagedObjectModel.h"
#include "platform/store/NSManagedObjectRelations.h"
#include "platform/store/StoreValueOps.h"

namespace {

// A number for a number attribute needs no conversion (a fix sets eight of
// them); anything else goes through store_value::coerce, NaN among them: it
// is stored as no value.
bool isStoredAsItIs(const StoreValue& value, NSAttributeType type) {
    const double* number = std::get_if<double>(&value);
    // A double compares unequal to itself only when it is NaN.
    return number && *number == *number && (type == NSAttributeType::Double || type == NSAttributeType::Date);
}

}  // namespace

NSManagedObject::NSManagedObject(const NSEntityDescription& entity)
    : m_entity(&entity), m_relations(std::make_unique<Relations>()) {
    // Slot i holds attributes[i], so an index from attributeIndex addresses m_values directly; a
    // default that cannot be coerced starts as an empty value.
    m_values.reserve(entity.attributes.size());
    for (const auto& attribute : entity.attributes) {
        if (isStoredAsItIs(attribute.defaultValue, attribute.type)) {
            m_values.push_back(attribute.defaultValue);
        } else {
            m_values.push_back(
                store_value::coerce(attribute.defaultValue, attribute.type).value_or(StoreValue()));
        }
    }
    // Each kind gets its slots in the order its relationships are declared; the positions used
    // below index these vectors.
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

// An unknown key logs and yields null, which valueForKey turns into an empty value.
const StoreValue* NSManagedObject::slot(std::string_view key) const {
    const int index = m_entity->attributeIndex(key);
    if (index < 0) {
        LXLog("{} has no attribute {}", m_entity->name, key);
        return nullptr;
    }
    return &m_values[static_cast<size_t>(index)];
}

StoreValue NSManagedObject::valueForKey(std::string_view key) const {
    const StoreValue* value = slot(key);
    return value ? *value : StoreValue();
}

void NSManagedObject::setValue(StoreValue value, std::string_view key) {
    const int index = m_entity->attributeIndex(key);
    if (index < 0) {
        LXLog("{} has no attribute {}", m_entity->name, key);
        return;
    }
    setValueAt(static_cast<size_t>(index), std::move(value));
}

void NSManagedObject::setValueAt(size_t index, StoreValue value) {
    const auto& attribute = m_entity->attributes[index];
    if (!isStoredAsItIs(value, attribute.type)) {
        auto converted = store_value::coerce(value, attribute.type);
        // A value that cannot be coerced is logged and dropped, leaving the old value in place.
        if (!converted) {
            LXLog("{}.{} does not take a {}", m_entity->name, attribute.name, store_value::kindName(value));
            return;
        }
        value = std::move(*converted);
    }
    StoreValue& slot = m_values[index];
    // Only a value of the same alternative that compares equal is skipped, so setting the current
    // value again does not reach the context.
    if (slot.index() == value.index() && store_value::compare(slot, value) == 0) {
        return;
    }
    // willChangeValue runs while the slot still holds the old value, and didChangeValue after it
    // holds the new one.
    if (m_context) {
        m_context->willChangeValue(*this);
    }
    slot = std::move(value);
    if (m_context) {
        m_context->didChangeValue(*this);
    }
}

bool NSManagedObject::boolForKey(std::string_view key) const {
    // Any nonzero number is true; an unknown key reads as 0 and so as false.
    return doubleForKey(key) != 0;
}

double NSManagedObject::doubleForKey(std::string_view key) const {
    const int index = m_entity->attributeIndex(key);
    if (index < 0) {
        LXLog("{} has no attribute {}", m_entity->name, key);
        return 0;
    }
    return doubleAt(static_cast<size_t>(index));
}

// Callers pass an index already resolved against the entity's attributes.
double NSManagedObject::doubleAt(size_t index) const {
    return store_value::number(m_values[index]);
}

int64_t NSManagedObject::integerForKey(std::string_view key) const {
    const StoreValue* value = slot(key);
    if (!value) {
        return 0;
    }
    // An Integer64 value is returned as it is; anything else is coerced, and a failed coercion
    // reads as 0.
    if (const int64_t* i = std::get_if<int64_t>(value)) {
        return *i;
    }
    auto converted = store_value::coerce(*value, NSAttributeType::Integer64);
    const int64_t* i = converted ? std::get_if<int64_t>(&*converted) : nullptr;
    return i ? *i : 0;
}

std::string NSManagedObject::stringForKey(std::string_view key) const {
    const StoreValue* value = slot(key);
    // Only a string value is returned; other kinds read as an empty text, without conversion.
    const std::string* text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? *text : std::string();
}

std::shared_ptr<NSManagedObject> NSManagedObject::objectForKey(const std::string& toOneKey) const {
    const int position = Relations::position(*m_entity, toOneKey, false);
    if (position < 0) {
        LXLog("{} has no to-one relationship {}", m_entity->name, toOneKey);
        return nullptr;
    }
    const auto& link = m_relations->toOne[static_cast<size_t>(position)];
    // A target the link already holds is returned without asking the context; otherwise only a
    // link with a nonzero rowID is resolved, and only through a context.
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
    // An unloaded list is filled by the context before it is read.
    if (!list.loaded && m_context) {
        m_context->loadRelated(*this, static_cast<size_t>(position));
    }
    if (m_context) {
        return m_context->relatedObjects(*this, static_cast<size_t>(position));
    }
    // Without a context only pending members are returned, in list order.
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
    // The index is checked after loading, so saved members count as well; out of range gives null.
    if (index >= list.members.size()) {
        return nullptr;
    }
    if (!m_context) {
        // Without a context the member's pending object is returned, which may be null.
        return list.members[index].pending;
    }
    return m_context->relatedObjectAtIndex(*this, static_cast<size_t>(position), index);
}

bool NSManagedObject::readNumbersForKey(const std::string& toManyKey,
                                        const std::vector<std::string>& attributes,
                                        const std::function<void(const double* numbers)>& row) const {
    const int position = Relations::position(*m_entity, toManyKey, true);
    if (position < 0) {
        LXLog("{} has no to-many relationship {}", m_entity->name, toManyKey);
        return true;
    }
    const auto* relationship = Relations::at(*m_entity, static_cast<size_t>(position), true);
    auto& list = m_relations->toMany[static_cast<size_t>(position)];
    const NSEntityDescription* destination =
        m_model ? m_model->entity(relationship->destinationEntity) : nullptr;
    // With no model the entity of the first pending member is used; if there is none, every name
    // fails below.
    for (const auto& member : list.members) {
        if (!destination && member.pending) {
            destination = member.pending->m_entity;  // no context: only unsaved members are read
        }
    }
    std::vector<size_t> indexes;
    // All names are resolved before any row is read, so one unknown name logs and no row is read.
    for (const std::string& name : attributes) {
        const int index = destination ? destination->attributeIndex(name) : -1;
        if (index < 0) {
            LXLog("{}.{} has no attribute {}", m_entity->name, toManyKey, name);
            return true;
        }
        indexes.push_back(static_cast<size_t>(index));
    }
    if (m_context) {
        return m_context->readRelatedNumbers(*this, static_cast<size_t>(position), indexes, row);
    }
    // One buffer serves every row, numbers[i] holding attributes[i]: for {"x", "y"} each row gets
    // x then y. row must copy what it keeps, since the next row overwrites the buffer.
    std::vector<double> numbers(indexes.size());
    for (const auto& member : list.members) {
        if (member.pending) {
            for (size_t i = 0; i < indexes.size(); ++i) {
                numbers[i] = member.pending->doubleAt(indexes[i]);
            }
            row(numbers.data());
        }
    }
    return true;
}

size_t NSManagedObject::countForKey(const std::string& toManyKey) const {
    const int position = Relations::position(*m_entity, toManyKey, true);
    if (position < 0) {
        LXLog("{} has no to-many relationship {}", m_entity->name, toManyKey);
        return 0;
    }
    const auto& list = m_relations->toMany[static_cast<size_t>(position)];
    // A loaded list, or one without a context, is counted in memory; otherwise the context counts
    // without loading it.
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
    // Both objects must share one non-null context; an object outside it is logged and not added.
    if (!object || !m_context || object->m_context != m_context) {
        LXLog("{}.{}: the object is not in this object's context", m_entity->name, toManyKey);
        return;
    }
    m_context->relate(*this, static_cast<size_t>(position), object);
}
