#pragma once
// One stored object: its entity's attribute values and relationships, held
// by the context that made or fetched it. Entity classes derive from it and
// add typed accessors. Main thread only, like its context.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/NSEntityDescription.h"
#include "platform/store/StoreValue.h"

class NSManagedObjectContext;
class NSManagedObjectModel;

class NSManagedObject : public std::enable_shared_from_this<NSManagedObject> {
public:
    explicit NSManagedObject(const NSEntityDescription& entity);
    virtual ~NSManagedObject();
    NSManagedObject(const NSManagedObject&) = delete;
    NSManagedObject& operator=(const NSManagedObject&) = delete;

    const NSEntityDescription& entity() const { return *m_entity; }
    // The context holding it; null before insertion and after its deletion is saved.
    NSManagedObjectContext* managedObjectContext() const { return m_context; }
    // The row's key; 0 until first saved.
    int64_t objectID() const { return m_rowID; }
    bool isInserted() const;
    bool isUpdated() const;
    bool isDeleted() const;

    // Attribute values; an unknown key reads as no value and is not written
    // (logged). A value of the wrong kind is converted where it can be.
    StoreValue valueForKey(std::string_view key) const;
    void setValue(StoreValue value, std::string_view key);
    bool boolForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    int64_t integerForKey(std::string_view key) const;
    std::string stringForKey(std::string_view key) const;

    // Relationships. A to-many list's row keys are read from the store on
    // first use and kept up to date afterwards; adding to it never reads the
    // whole list. Its members' objects are not kept: each read brings back
    // the live object, or reads it from the store (all missing ones at once
    // for objectsForKey). Members whose rows have gone are skipped. An object
    // whose context is gone reads only its unsaved members.
    std::shared_ptr<NSManagedObject> objectForKey(const std::string& toOneKey) const;
    std::vector<std::shared_ptr<NSManagedObject>> objectsForKey(const std::string& toManyKey) const;
    // The member at `index` of the list, in the order objectsForKey gives;
    // null past the end.
    std::shared_ptr<NSManagedObject> objectAtIndexForKey(size_t index, const std::string& toManyKey) const;
    size_t countForKey(const std::string& toManyKey) const;
    // The numbers of `attributes` (as doubleForKey reads them) of every member
    // of a to-many list, in the order objectsForKey gives, without making an
    // object of any member: the list's rows are read in one pass, while a
    // live or unsaved member gives its own values. `row` gets them in the
    // order asked; for long lists read whole (a recorded route's fixes).
    // Nothing (logged) for an unknown key or attribute; false (logged) when
    // the store could not be read, after the rows read until then.
    bool readNumbersForKey(const std::string& toManyKey, const std::vector<std::string>& attributes,
                           const std::function<void(const double* numbers)>& row) const;
    // Adds `object` to a to-many relationship and sets its inverse.
    void addObject(const std::shared_ptr<NSManagedObject>& object, const std::string& toManyKey);

protected:
    // For the typed accessors of entity classes, which know where each of
    // their attributes stands in the entity's list: the same as the keyed
    // forms, without looking the name up.
    double doubleAt(size_t index) const;
    void setValueAt(size_t index, StoreValue value);

private:
    friend class NSManagedObjectContext;
    struct Relations;

    // The value of the attribute named `key`; null (logged) for an unknown key.
    const StoreValue* slot(std::string_view key) const;

    const NSEntityDescription* m_entity;
    NSManagedObjectContext* m_context = nullptr;
    int64_t m_rowID = 0;
    std::vector<StoreValue> m_values;  // by attribute index
    // The stored values, for rollback: kept only from the first unsaved
    // change of a stored object until it is saved or rolled back.
    std::vector<StoreValue> m_savedValues;
    std::unique_ptr<Relations> m_relations;
    // Keeps the entity description alive as long as the object.
    std::shared_ptr<const NSManagedObjectModel> m_model;
    // Which of the context's pending lists holds it.
    bool m_inserted = false;
    bool m_updated = false;
    bool m_deleted = false;
};
