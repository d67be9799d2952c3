/*
 * Implements the public context by handing almost every call to its Impl, which holds the
 * registry, the pending lists, the prepared statements and the table descriptions. The constructor
 * makes the Impl at once, so each method can use m_impl without a check. The destructor cuts every
 * registered or pending object loose before the Impl goes, and moving to another coordinator drops
 * what belonged to the old one. The private methods are the objects' way back into the context;
 * each passes its work to the Impl function for that job.
 */
#include "platform/store/NSManagedObjectContext.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "platform/store/NSManagedObjectContextImpl.h"

using ObjectPtr = std::shared_ptr<NSManagedObject>;

NSManagedObjectContext::NSManagedObjectContext() : m_impl(std::make_unique<Impl>(*this)) {}

// Detaching clears each object's context pointer and all three pending flags. An object the app
// still holds then reads as neither inserted, updated nor deleted, and it reaches only its unsaved
// list members.
NSManagedObjectContext::~NSManagedObjectContext() {
    // Objects may outlive the context: they keep their values but no longer reach the store.
    const auto detach = [](const ObjectPtr& object) {
        if (object) {
            object->m_context = nullptr;
            object->m_inserted = object->m_updated = object->m_deleted = false;
        }
    };
    // Registry entries are weak. lock() gives null for an object that is already destroyed, and
    // detach skips it.
    for (auto& entry : m_impl->registry) {
        detach(entry.second.lock());
    }
    // The pending lists hold their objects strongly, so they are walked as well. An object that is
    // also in the registry is detached twice, which does no harm.
    for (auto* list : {&m_impl->inserted, &m_impl->updated, &m_impl->deleted}) {
        std::for_each(list->begin(), list->end(), detach);
    }
    m_impl->statements.clear();
}

void NSManagedObjectContext::setPersistentStoreCoordinator(
    std::shared_ptr<NSPersistentStoreCoordinator> coordinator) {
    // A different coordinator while objects are pending or registered rolls the changes back and
    // empties the registry, because their row keys belong to the old store.
    if (coordinator != m_coordinator && (m_impl->hasPending() || !m_impl->registry.empty())) {
        LXLog("the context already holds objects of another coordinator; they are dropped");
        rollback();
        m_impl->registry.clear();
    }
    // Statements and table descriptions are tied to the store, so they are dropped on every call,
    // even when the same coordinator is set again.
    m_impl->statements.clear();
    m_impl->tables.clear();
    m_coordinator = std::move(coordinator);
}

std::shared_ptr<NSManagedObject> NSManagedObjectContext::insertNewObjectForEntityForName(
    const std::string& entityName) {
    const NSEntityDescription* entity = m_impl->entityNamed(entityName);
    if (!entity) {
        LXLog("no entity {} to insert", entityName);
        return nullptr;
    }
    // An entity with a factory gets its own class; otherwise it gets a plain NSManagedObject.
    ObjectPtr object =
        entity->factory ? entity->factory(*entity) : std::make_shared<NSManagedObject>(*entity);
    // A factory that returns null, or an object of another entity, is refused. So an object
    // returned here always has the entity that was named.
    if (!object || object->m_entity != entity) {
        LXLog("the factory of {} made no object of it", entityName);
        return nullptr;
    }
    m_impl->prepare(object);
    // A new object has nothing stored on its lists: they start loaded and empty.
    for (auto& list : object->m_relations->toMany) {
        list.loaded = true;
    }
    // The inserted list holds it strongly until it is saved, since it has no row key yet (objectID
    // 0).
    object->m_inserted = true;
    m_impl->inserted.push_back(object);
    return object;
}

void NSManagedObjectContext::deleteObject(const std::shared_ptr<NSManagedObject>& object) {
    // Refuses null, a detached object and an object of another context.
    if (!object || object->m_context != this) {
        LXLog("the object to delete is not in this context");
        return;
    }
    m_impl->remove(object);
}

std::optional<std::vector<std::shared_ptr<NSManagedObject>>> NSManagedObjectContext::executeFetchRequest(
    const NSFetchRequest& request, StoreError* error) {
    return m_impl->fetch(request, error);
}

bool NSManagedObjectContext::hasChanges() const {
    return m_impl->hasPending();
}

bool NSManagedObjectContext::save(StoreError* error) {
    return m_impl->save(error);
}

void NSManagedObjectContext::rollback() {
    m_impl->rollback();
}

void NSManagedObjectContext::willChangeValue(NSManagedObject& object) {
    m_impl->willChange(object);
}

void NSManagedObjectContext::didChangeValue(NSManagedObject& object) {
    m_impl->markUpdated(object);
}

void NSManagedObjectContext::objectWillGo(const NSManagedObject& object) {
    m_impl->forget(object);
}

std::shared_ptr<NSManagedObject> NSManagedObjectContext::relatedObject(const NSManagedObject& object,
                                                                       size_t toOnePosition) {
    return m_impl->relatedObject(object, toOnePosition);
}

void NSManagedObjectContext::loadRelated(const NSManagedObject& owner, size_t toManyPosition) {
    // Loading fills the owner's list state, so the const owner is cast for the Impl. The object's
    // const readers reach the store through this call.
    m_impl->load(const_cast<NSManagedObject&>(owner), toManyPosition);
}

std::vector<std::shared_ptr<NSManagedObject>> NSManagedObjectContext::relatedObjects(
    const NSManagedObject& owner, size_t toManyPosition) {
    return m_impl->memberObjects(owner, toManyPosition);
}

std::shared_ptr<NSManagedObject> NSManagedObjectContext::relatedObjectAtIndex(const NSManagedObject& owner,
                                                                              size_t toManyPosition,
                                                                              size_t index) {
    return m_impl->memberObject(owner, toManyPosition, index);
}

size_t NSManagedObjectContext::countRelated(const NSManagedObject& owner, size_t toManyPosition) {
    return m_impl->count(owner, toManyPosition);
}

bool NSManagedObjectContext::readRelatedNumbers(const NSManagedObject& owner, size_t toManyPosition,
                                                const std::vector<size_t>& attributes,
                                                const std::function<void(const double*)>& row) {
    return m_impl->memberNumbers(owner, toManyPosition, attributes, row);
}

void NSManagedObjectContext::relate(NSManagedObject& owner, size_t toManyPosition,
                                    const std::shared_ptr<NSManagedObject>& object) {
    m_impl->relate(owner, toManyPosition, object);
}
