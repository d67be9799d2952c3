#pragma once
// The inside of NSManagedObjectContext, for the layer's own files only. Its
// work is split by job, one file each:
//   NSManagedObjectContextRegistry.cpp       one object per row, the pending
//                                            lists, tables and prepared statements
//   NSManagedObjectContextQueries.cpp        fetches with unsaved changes merged in
//   NSManagedObjectContextRelationships.cpp  to-one and to-many links, deletion
//                                            with its cascades
//   NSManagedObjectContextSaving.cpp         save in one transaction, rollback
// Main thread only, like the context.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/store/NSManagedObjectContext.h"
#include "platform/store/NSManagedObjectRelations.h"
#include "platform/store/SQLiteStatement.h"
#include "platform/store/StoreEntityTable.h"

struct sqlite3;

class NSManagedObjectContext::Impl {
public:
    using ObjectPtr = std::shared_ptr<NSManagedObject>;
    using Relations = NSManagedObject::Relations;

    struct RowKey {
        const NSEntityDescription* entity;
        int64_t rowID;
        bool operator==(const RowKey& other) const { return entity == other.entity && rowID == other.rowID; }
    };
    struct RowKeyHash {
        size_t operator()(const RowKey& key) const {
            return std::hash<const void*>()(key.entity) ^ (std::hash<int64_t>()(key.rowID) * 31);
        }
    };
    using RowKeySet = std::unordered_set<RowKey, RowKeyHash>;

    // Resets a statement however its use ends, so that no read stays open.
    class StatementUse {
    public:
        explicit StatementUse(SQLiteStatement& statement) : m_statement(statement) {}
        ~StatementUse() { m_statement.reset(); }
        StatementUse(const StatementUse&) = delete;
        StatementUse& operator=(const StatementUse&) = delete;

    private:
        SQLiteStatement& m_statement;
    };

    // An unsaved edit of a loaded to-many list. A rollback undoes them newest
    // first, so a long list (a recorded route) is not read again after a
    // failed save.
    struct ListEdit {
        ObjectPtr owner;
        size_t position;  // of the list among the owner's to-many relationships
        ObjectPtr object;
        size_t index;  // where it was added, or where it stood before it was taken out
        bool added;
    };

    explicit Impl(NSManagedObjectContext& owner) : context(owner) {}

    // --- Registry (NSManagedObjectContextRegistry.cpp)

    sqlite3* db() const;
    const NSManagedObjectModel* model() const;
    const NSEntityDescription* entityNamed(const std::string& name) const;
    const StoreEntityTable& table(const NSEntityDescription& entity);
    // Prepared once per context and kept: the per-fix save reuses the same few.
    SQLiteStatement* statement(const std::string& sql, std::string* error);
    bool exec(const std::string& sql, std::string* error);

    bool hasPending() const { return !inserted.empty() || !updated.empty() || !deleted.empty(); }
    void registerObject(const ObjectPtr& object);
    ObjectPtr registered(const NSEntityDescription& entity, int64_t rowID) const;
    // A stored object is being destroyed: its row's entry goes.
    void forget(const NSManagedObject& object);
    static ObjectPtr strong(const NSManagedObject& object);
    // Joins a new or fetched object to this context.
    void prepare(const ObjectPtr& object);
    // The object of the current row of `s` (key, attributes, to-one keys):
    // the live one when there is one, so unsaved values are never overwritten.
    ObjectPtr materialize(const NSEntityDescription& entity, const SQLiteStatement& s);
    // Keeps the stored values of an object about to get its first unsaved change.
    void willChange(NSManagedObject& object);
    void markUpdated(NSManagedObject& object);
    void noteListEdit(const NSManagedObject& owner, size_t position, const NSManagedObject& object,
                      size_t index, bool added);

    // --- Queries (NSManagedObjectContextQueries.cpp)

    std::optional<std::vector<ObjectPtr>> fetch(const NSFetchRequest& request, StoreError* error);
    std::optional<std::string> whereClause(const NSEntityDescription& entity, const NSPredicate& predicate,
                                           std::vector<StoreValue>* bindings, StoreError* error);
    // The row belongs to an object whose deletion (pending) cascades to it.
    bool ownerDeleted(const NSManagedObject& object) const;

    // --- Relationships (NSManagedObjectContextRelationships.cpp)

    // The live object a to-one link names, when there is one (never reads the store).
    ObjectPtr liveTarget(const NSManagedObject& object, size_t position) const;
    // The to-one target, read from the store when it is not alive.
    ObjectPtr relatedObject(const NSManagedObject& object, size_t position);
    // The row's object, read from the store; null when the row is gone.
    ObjectPtr readRow(const NSEntityDescription& entity, int64_t rowID);
    // Reads the list's row keys (not its objects).
    void load(NSManagedObject& owner, size_t position);
    // The objects of a loaded list's members: unsaved ones, live ones, and the
    // rest read from the store (together, when there are more than a few).
    std::vector<ObjectPtr> memberObjects(const NSManagedObject& owner, size_t position);
    ObjectPtr memberObject(const NSManagedObject& owner, size_t position, size_t index);
    const NSEntityDescription* listDestination(const NSManagedObject& owner, size_t position) const;
    // The list's destination and where its inverse stands there; null (and
    // logged) when the destination has no such inverse.
    const NSEntityDescription* listDestinationWithInverse(const NSManagedObject& owner, size_t position,
                                                          size_t* inversePosition) const;
    size_t count(const NSManagedObject& owner, size_t position);
    // The numbers of the attributes at `attributes` of every member, in
    // memberObjects' order, as doubles, without making objects of rows.
    bool memberNumbers(const NSManagedObject& owner, size_t position, const std::vector<size_t>& attributes,
                       const std::function<void(const double*)>& row);
    void relate(NSManagedObject& owner, size_t position, const ObjectPtr& object);
    // Marks the object deleted and takes along what cascades from it.
    void remove(const ObjectPtr& object);
    // Takes the object out of the loaded inverse lists of its to-one targets.
    void leaveInverseLists(NSManagedObject& object);
    // Live objects of the relationship's destination whose inverse names `owner`.
    std::vector<ObjectPtr> liveRelated(const NSManagedObject& owner,
                                       const NSRelationshipDescription& relationship);
    // Position, among `owner`'s to-many relationships, of the inverse of the object's to-one at `position`.
    static int inverseListPosition(const NSManagedObject& owner, const NSManagedObject& object,
                                   size_t position);

    // --- Saving and rollback (NSManagedObjectContextSaving.cpp)

    bool save(StoreError* error);
    // After a save: list members that were unsaved objects are held by row key from now on.
    void settleListMembers();
    void rollback();
    bool writeChanges(std::vector<ObjectPtr>* assigned, std::string* why);
    // Deletes what hangs on a deleted row: cascading lists go with one
    // statement each, whether loaded or not; nullified ones lose their key.
    bool deleteRelated(const NSEntityDescription& entity, int64_t rowID, std::string* why);
    bool bindRow(SQLiteStatement& s, const NSManagedObject& object, bool* unsavedTarget);
    // Its stored row is deleted already by its deleted owner's cascade.
    bool coveredByCascade(const NSManagedObject& object, const RowKeySet& gone) const;
    // The stored key of a to-one target, as far as this save knows it.
    static int64_t targetRowID(const Relations::ToOne& link);

    NSManagedObjectContext& context;
    std::unordered_map<const NSEntityDescription*, std::unique_ptr<StoreEntityTable>> tables;
    std::unordered_map<std::string, std::unique_ptr<SQLiteStatement>> statements;
    // One object per row while it is alive (an object leaves it as it is
    // destroyed); pending objects are also held below.
    std::unordered_map<RowKey, std::weak_ptr<NSManagedObject>, RowKeyHash> registry;
    std::vector<ObjectPtr> inserted;
    std::vector<ObjectPtr> updated;
    std::vector<ObjectPtr> deleted;
    std::vector<ListEdit> listEdits;
    // Owners whose lists were read while changes were pending and took them
    // in: a rollback unloads those lists.
    std::vector<ObjectPtr> listsLoadedWithChanges;
};

namespace store_context {

inline void setError(StoreError* error, StoreErrorCode code, std::string message) {
    if (error) {
        *error = {code, std::move(message)};
    }
}

}  // namespace store_context
