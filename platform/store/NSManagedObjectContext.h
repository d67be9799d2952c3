#pragma once
// The object context: inserts, deletes, fetches and saves objects of one
// coordinator's store. It keeps one object per stored row while anything
// holds it, so fetching a row twice gives the same object; it holds saved
// objects only weakly (unsaved ones until they are saved), so memory follows
// what the app keeps, not what it has stored. A save writes every change in
// one transaction; a failed save writes nothing. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/store/NSFetchRequest.h"
#include "platform/store/NSManagedObject.h"
#include "platform/store/NSPersistentStoreCoordinator.h"
#include "platform/store/StoreValue.h"

class NSManagedObjectContext {
public:
    NSManagedObjectContext();
    ~NSManagedObjectContext();
    NSManagedObjectContext(const NSManagedObjectContext&) = delete;
    NSManagedObjectContext& operator=(const NSManagedObjectContext&) = delete;

    void setPersistentStoreCoordinator(std::shared_ptr<NSPersistentStoreCoordinator> coordinator);
    const std::shared_ptr<NSPersistentStoreCoordinator>& persistentStoreCoordinator() const {
        return m_coordinator;
    }

    // A new object of the entity's class; null (logged) for an unknown entity.
    std::shared_ptr<NSManagedObject> insertNewObjectForEntityForName(const std::string& entityName);
    template <typename T>
    std::shared_ptr<T> insertNewObject() {
        return std::static_pointer_cast<T>(insertNewObjectForEntityForName(T::kEntityName));
    }
    // Marks the object deleted; cascading relationships take their objects along.
    void deleteObject(const std::shared_ptr<NSManagedObject>& object);

    // Saved rows matching the request, with this context's unsaved inserts,
    // changes and deletions applied; sorted by the request's keys. None with
    // `error` set when the request is invalid or the store can't be read.
    std::optional<std::vector<std::shared_ptr<NSManagedObject>>> executeFetchRequest(
        const NSFetchRequest& request, StoreError* error);
    template <typename T>
    std::optional<std::vector<std::shared_ptr<T>>> fetch(NSFetchRequest request, StoreError* error) {
        request.entityName = T::kEntityName;
        auto objects = executeFetchRequest(request, error);
        if (!objects) {
            return std::nullopt;
        }
        std::vector<std::shared_ptr<T>> typed;
        typed.reserve(objects->size());
        for (auto& object : *objects) {
            typed.push_back(std::static_pointer_cast<T>(object));
        }
        return typed;
    }

    bool hasChanges() const;
    // Writes every change in one transaction. On failure nothing is written,
    // the changes stay pending and `error` says why; rollback() drops them.
    bool save(StoreError* error);
    // Drops the unsaved changes: inserted objects leave the context, deleted
    // ones come back, changed values return to their saved ones.
    void rollback();

    // The inside, split by job over the layer's own files
    // (NSManagedObjectContextImpl.h); nothing outside the layer uses it.
    class Impl;

private:
    friend class NSManagedObject;

    // Called by the objects: a value is about to change, or changed; a
    // relationship is read or changed; a stored object is going away.
    void willChangeValue(NSManagedObject& object);
    void didChangeValue(NSManagedObject& object);
    void objectWillGo(const NSManagedObject& object);
    std::shared_ptr<NSManagedObject> relatedObject(const NSManagedObject& object, size_t toOnePosition);
    void loadRelated(const NSManagedObject& owner, size_t toManyPosition);
    std::vector<std::shared_ptr<NSManagedObject>> relatedObjects(const NSManagedObject& owner,
                                                                 size_t toManyPosition);
    std::shared_ptr<NSManagedObject> relatedObjectAtIndex(const NSManagedObject& owner, size_t toManyPosition,
                                                          size_t index);
    size_t countRelated(const NSManagedObject& owner, size_t toManyPosition);
    bool readRelatedNumbers(const NSManagedObject& owner, size_t toManyPosition,
                            const std::vector<size_t>& attributes,
                            const std::function<void(const double*)>& row);
    void relate(NSManagedObject& owner, size_t toManyPosition,
                const std::shared_ptr<NSManagedObject>& object);

    std::shared_ptr<NSPersistentStoreCoordinator> m_coordinator;
    std::unique_ptr<Impl> m_impl;
};
