#include <algorithm>

#include <sqlite3.h>

#include "platform/log/Log.h"
#include "platform/store/NSManagedObjectContextImpl.h"

using Impl = NSManagedObjectContext::Impl;

sqlite3* Impl::db() const {
    return context.m_coordinator && context.m_coordinator->hasStore() ? context.m_coordinator->database()
                                                                      : nullptr;
}

const NSManagedObjectModel* Impl::model() const {
    return context.m_coordinator ? context.m_coordinator->managedObjectModel().get() : nullptr;
}

const NSEntityDescription* Impl::entityNamed(const std::string& name) const {
    const NSManagedObjectModel* current = model();
    return current ? current->entity(name) : nullptr;
}

const StoreEntityTable& Impl::table(const NSEntityDescription& entity) {
    auto& slot = tables[&entity];
    if (!slot) {
        slot = std::make_unique<StoreEntityTable>(entity);
    }
    return *slot;
}

SQLiteStatement* Impl::statement(const std::string& sql, std::string* error) {
    auto& slot = statements[sql];
    if (!slot) {
        auto prepared = std::make_unique<SQLiteStatement>(db(), sql);
        // Damage found in use is the coordinator's to tell (statements go
        // before the coordinator they were prepared on is let go).
        NSPersistentStoreCoordinator* coordinator = context.m_coordinator.get();
        if (!prepared->isValid()) {
            *error = prepared->error();
            if (coordinator && prepared->foundDamage()) {
                coordinator->noteDamage(*error);
            }
            statements.erase(sql);
            return nullptr;
        }
        prepared->setDamageListener([coordinator](const std::string& why) { coordinator->noteDamage(why); });
        slot = std::move(prepared);
    }
    return slot.get();
}

bool Impl::exec(const std::string& sql, std::string* error) {
    SQLiteStatement* s = statement(sql, error);
    if (!s) {
        return false;
    }
    if (!s->run()) {
        *error = s->error();
        return false;
    }
    return true;
}

void Impl::registerObject(const ObjectPtr& object) {
    registry[{object->m_entity, object->m_rowID}] = object;
}

void Impl::forget(const NSManagedObject& object) {
    auto found = registry.find({object.m_entity, object.m_rowID});
    if (found != registry.end() && found->second.expired()) {
        registry.erase(found);
    }
}

Impl::ObjectPtr Impl::registered(const NSEntityDescription& entity, int64_t rowID) const {
    auto found = registry.find({&entity, rowID});
    return found == registry.end() ? nullptr : found->second.lock();
}

Impl::ObjectPtr Impl::strong(const NSManagedObject& object) {
    return std::const_pointer_cast<NSManagedObject>(object.weak_from_this().lock());
}

void Impl::prepare(const ObjectPtr& object) {
    object->m_context = &context;
    object->m_model = context.m_coordinator->managedObjectModel();
}

Impl::ObjectPtr Impl::materialize(const NSEntityDescription& entity, const SQLiteStatement& s) {
    const int64_t rowID = s.columnInt64(0);
    if (auto live = registered(entity, rowID)) {
        return live;
    }
    ObjectPtr object = entity.factory ? entity.factory(entity) : std::make_shared<NSManagedObject>(entity);
    if (!object || object->m_entity != &entity) {
        LXLog("the factory of {} made no object of it", entity.name);
        return nullptr;
    }
    int column = 1;
    for (size_t i = 0; i < entity.attributes.size(); ++i) {
        object->m_values[i] = s.column(column++, entity.attributes[i].type);
    }
    for (auto& link : object->m_relations->toOne) {
        link.rowID = link.savedRowID = s.columnIsNull(column) ? 0 : s.columnInt64(column);
        ++column;
    }
    object->m_rowID = rowID;
    prepare(object);
    registerObject(object);
    return object;
}

void Impl::willChange(NSManagedObject& object) {
    if (object.m_context == &context && !object.m_inserted && !object.m_updated && !object.m_deleted &&
        object.m_savedValues.empty()) {
        object.m_savedValues = object.m_values;
    }
}

void Impl::markUpdated(NSManagedObject& object) {
    if (object.m_context != &context || object.m_inserted || object.m_deleted || object.m_updated) {
        return;
    }
    if (auto held = object.weak_from_this().lock()) {
        object.m_updated = true;
        updated.push_back(std::move(held));
    }
}

void Impl::noteListEdit(const NSManagedObject& owner, size_t position, const NSManagedObject& object,
                        size_t index, bool added) {
    ObjectPtr owning = strong(owner);
    ObjectPtr edited = strong(object);
    if (owning && edited) {
        listEdits.push_back({std::move(owning), position, std::move(edited), index, added});
    }
}
