#include "platform/store/NSManagedObjectContext.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include <sqlite3.h>

#include "platform/log/Log.h"
#include "platform/store/NSManagedObjectRelations.h"
#include "platform/store/SQLiteStatement.h"
#include "platform/store/StoreEntityTable.h"
#include "platform/store/StoreValueOps.h"

namespace {

using ObjectPtr = std::shared_ptr<NSManagedObject>;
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

void setError(StoreError* error, StoreErrorCode code, std::string message) {
    if (error) {
        *error = {code, std::move(message)};
    }
}

template <typename T>
void eraseObject(std::vector<T>& list, const NSManagedObject* object) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const T& item) { return item.get() == object; }),
               list.end());
}

}  // namespace

struct NSManagedObjectContext::Impl {
    using Relations = NSManagedObject::Relations;

    NSManagedObjectContext& context;
    std::unordered_map<const NSEntityDescription*, std::unique_ptr<StoreEntityTable>> tables;
    std::unordered_map<std::string, std::unique_ptr<SQLiteStatement>> statements;
    // One object per row while it is alive; pending objects are also held below.
    std::unordered_map<RowKey, std::weak_ptr<NSManagedObject>, RowKeyHash> registry;
    size_t sweepAt = 1024;
    std::vector<ObjectPtr> inserted;
    std::vector<ObjectPtr> updated;
    std::vector<ObjectPtr> deleted;
    // Unsaved edits of loaded to-many lists, oldest first. A rollback undoes
    // them in reverse, so a long list (a recorded route) is not read again
    // after a failed save.
    struct ListEdit {
        ObjectPtr owner;
        size_t position;  // of the list among the owner's to-many relationships
        ObjectPtr object;
        size_t index;  // where it was added, or where it stood before it was taken out
        bool added;
    };
    std::vector<ListEdit> listEdits;
    // Owners whose lists were read while changes were pending and took them
    // in: a rollback unloads those lists.
    std::vector<ObjectPtr> listsLoadedWithChanges;

    explicit Impl(NSManagedObjectContext& owner) : context(owner) {}

    sqlite3* db() const {
        return context.m_coordinator && context.m_coordinator->hasStore() ? context.m_coordinator->database()
                                                                          : nullptr;
    }
    const NSManagedObjectModel* model() const {
        return context.m_coordinator ? context.m_coordinator->managedObjectModel().get() : nullptr;
    }
    const NSEntityDescription* entityNamed(const std::string& name) const {
        const NSManagedObjectModel* current = model();
        return current ? current->entity(name) : nullptr;
    }

    const StoreEntityTable& table(const NSEntityDescription& entity) {
        auto& slot = tables[&entity];
        if (!slot) {
            slot = std::make_unique<StoreEntityTable>(entity);
        }
        return *slot;
    }

    // Prepared once per context and kept: the per-fix save reuses the same few.
    SQLiteStatement* statement(const std::string& sql, std::string* error) {
        auto& slot = statements[sql];
        if (!slot) {
            auto prepared = std::make_unique<SQLiteStatement>(db(), sql);
            if (!prepared->isValid()) {
                *error = prepared->error();
                statements.erase(sql);
                return nullptr;
            }
            slot = std::move(prepared);
        }
        return slot.get();
    }

    bool exec(const std::string& sql, std::string* error) {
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

    bool hasPending() const { return !inserted.empty() || !updated.empty() || !deleted.empty(); }

    void registerObject(const ObjectPtr& object) {
        registry[{object->m_entity, object->m_rowID}] = object;
        if (registry.size() >= sweepAt) {
            std::erase_if(registry, [](const auto& entry) { return entry.second.expired(); });
            sweepAt = std::max<size_t>(1024, registry.size() * 2);
        }
    }

    ObjectPtr registered(const NSEntityDescription& entity, int64_t rowID) const {
        auto found = registry.find({&entity, rowID});
        return found == registry.end() ? nullptr : found->second.lock();
    }

    static ObjectPtr strong(const NSManagedObject& object) {
        return std::const_pointer_cast<NSManagedObject>(object.weak_from_this().lock());
    }

    void noteListEdit(const NSManagedObject& owner, size_t position, const NSManagedObject& object,
                      size_t index, bool added) {
        ObjectPtr owning = strong(owner);
        ObjectPtr edited = strong(object);
        if (owning && edited) {
            listEdits.push_back({std::move(owning), position, std::move(edited), index, added});
        }
    }

    void prepare(const ObjectPtr& object) {
        object->m_context = &context;
        object->m_model = context.m_coordinator->managedObjectModel();
    }

    // The object of the current row of `s` (key, attributes, to-one keys):
    // the live one when there is one, so unsaved values are never overwritten.
    ObjectPtr materialize(const NSEntityDescription& entity, const SQLiteStatement& s) {
        const int64_t rowID = s.columnInt64(0);
        if (auto live = registered(entity, rowID)) {
            return live;
        }
        ObjectPtr object =
            entity.factory ? entity.factory(entity) : std::make_shared<NSManagedObject>(entity);
        if (!object || object->m_entity != &entity) {
            LXLog("the factory of {} made no object of it", entity.name);
            return nullptr;
        }
        int column = 1;
        for (size_t i = 0; i < entity.attributes.size(); ++i) {
            object->m_values[i] = s.column(column++, entity.attributes[i].type);
        }
        object->m_savedValues = object->m_values;
        for (auto& link : object->m_relations->toOne) {
            link.rowID = link.savedRowID = s.columnIsNull(column) ? 0 : s.columnInt64(column);
            ++column;
        }
        object->m_rowID = rowID;
        prepare(object);
        registerObject(object);
        return object;
    }

    // The live object a to-one link names, when there is one (never reads the store).
    ObjectPtr liveTarget(const NSManagedObject& object, size_t position) const {
        const auto& link = object.m_relations->toOne[position];
        if (auto target = Relations::alive(link)) {
            return target;
        }
        if (link.rowID == 0) {
            return nullptr;
        }
        const auto* relationship = Relations::at(*object.m_entity, position, false);
        const NSEntityDescription* destination = entityNamed(relationship->destinationEntity);
        return destination ? registered(*destination, link.rowID) : nullptr;
    }

    // Position, among `owner`'s to-many relationships, of the inverse of the object's to-one at `position`.
    static int inverseListPosition(const NSManagedObject& owner, const NSManagedObject& object,
                                   size_t position) {
        const auto* relationship = Relations::at(*object.m_entity, position, false);
        return Relations::position(*owner.m_entity, relationship->inverseName, true);
    }

    // Takes the object out of the loaded inverse lists of its to-one targets.
    void leaveInverseLists(NSManagedObject& object) {
        for (size_t i = 0; i < object.m_relations->toOne.size(); ++i) {
            ObjectPtr target = liveTarget(object, i);
            if (!target || target->m_deleted) {
                continue;
            }
            const int position = inverseListPosition(*target, object, i);
            if (position < 0) {
                continue;
            }
            auto& list = target->m_relations->toMany[static_cast<size_t>(position)];
            if (!list.loaded) {
                continue;
            }
            auto found = std::find_if(list.objects.begin(), list.objects.end(),
                                      [&](const ObjectPtr& item) { return item.get() == &object; });
            if (found != list.objects.end()) {
                const auto index = static_cast<size_t>(found - list.objects.begin());
                list.objects.erase(found);
                noteListEdit(*target, static_cast<size_t>(position), object, index, false);
            }
        }
    }

    void markUpdated(NSManagedObject& object) {
        if (object.m_context != &context || object.m_inserted || object.m_deleted || object.m_updated) {
            return;
        }
        if (auto strong = object.weak_from_this().lock()) {
            object.m_updated = true;
            updated.push_back(std::move(strong));
        }
    }

    // Live objects of `destination` whose to-one at `position` names `owner`:
    // the loaded list when there is one, else the pending and registered ones.
    std::vector<ObjectPtr> liveRelated(const NSManagedObject& owner,
                                       const NSRelationshipDescription& relationship) {
        const NSEntityDescription* destination = entityNamed(relationship.destinationEntity);
        const int inversePosition =
            destination ? Relations::position(*destination, relationship.inverseName, false) : -1;
        if (inversePosition < 0) {
            return {};
        }
        const int listPosition = Relations::position(*owner.m_entity, relationship.name, true);
        const auto& list = owner.m_relations->toMany[static_cast<size_t>(listPosition)];
        if (list.loaded) {
            return list.objects;
        }
        std::vector<ObjectPtr> found;
        const auto consider = [&](const ObjectPtr& object) {
            if (object && object->m_entity == destination && !object->m_deleted &&
                Relations::pointsTo(object->m_relations->toOne[static_cast<size_t>(inversePosition)],
                                    owner)) {
                found.push_back(object);
            }
        };
        std::for_each(inserted.begin(), inserted.end(), consider);
        for (const auto& entry : registry) {
            consider(entry.second.lock());
        }
        return found;
    }

    void remove(const ObjectPtr& object) {
        if (object->m_context != &context || object->m_deleted) {
            return;
        }
        leaveInverseLists(*object);
        if (object->m_inserted) {
            object->m_inserted = false;
            object->m_context = nullptr;
            eraseObject(inserted, object.get());
        } else {
            if (object->m_updated) {
                object->m_updated = false;
                eraseObject(updated, object.get());
            }
            object->m_deleted = true;
            deleted.push_back(object);
        }
        const NSEntityDescription& entity = *object->m_entity;
        for (const auto& relationship : entity.relationships) {
            if (!relationship.toMany) {
                if (relationship.deleteRule == NSDeleteRule::Cascade) {
                    const int position = Relations::position(entity, relationship.name, false);
                    if (auto target = context.relatedObject(*object, static_cast<size_t>(position))) {
                        remove(target);
                    }
                }
                continue;
            }
            // The rows behind a list that was never loaded go at save time with
            // one statement; only the live objects are marked here.
            const NSEntityDescription* destination = entityNamed(relationship.destinationEntity);
            const int inverse =
                destination ? Relations::position(*destination, relationship.inverseName, false) : -1;
            for (const auto& related : liveRelated(*object, relationship)) {
                if (relationship.deleteRule == NSDeleteRule::Cascade) {
                    remove(related);
                } else if (inverse >= 0 && !related->m_deleted) {
                    related->m_relations->toOne[static_cast<size_t>(inverse)] = {};
                    markUpdated(*related);
                }
            }
        }
    }

    // --- fetching

    std::optional<std::string> whereClause(const NSEntityDescription& entity, const NSPredicate& predicate,
                                           std::vector<StoreValue>* bindings, StoreError* error) {
        std::string sql;
        for (size_t i = 0; i < predicate.comparisons().size(); ++i) {
            const auto& comparison = predicate.comparisons()[i];
            const NSAttributeDescription* attribute = entity.attribute(comparison.key);
            if (!attribute) {
                setError(error, StoreErrorCode::InvalidRequest,
                         entity.name + " has no attribute " + comparison.key);
                return std::nullopt;
            }
            auto value = store_value::coerce(comparison.value, attribute->type);
            if (!value) {
                setError(error, StoreErrorCode::InvalidRequest,
                         entity.name + "." + comparison.key + " can't be compared with a " +
                             store_value::kindName(comparison.value));
                return std::nullopt;
            }
            if (i > 0) {
                sql += " " + predicate.joiners()[i - 1] + " ";
            }
            // IS and IS NOT so that no value compares as it does in memory.
            const std::string op =
                comparison.op == "==" ? "IS" : (comparison.op == "!=" ? "IS NOT" : comparison.op);
            sql += StoreEntityTable::quote(comparison.key) + " " + op + " ?";
            if (attribute->type == NSAttributeType::String) {
                sql += std::string(" COLLATE ") + NSPersistentStoreCoordinator::kTextCollation;
            }
            bindings->push_back(std::move(*value));
        }
        return sql;
    }

    std::optional<std::vector<ObjectPtr>> fetch(const NSFetchRequest& request, StoreError* error) {
        const NSEntityDescription* entity = entityNamed(request.entityName);
        if (!entity) {
            setError(error, StoreErrorCode::InvalidRequest, "no entity " + request.entityName);
            return std::nullopt;
        }
        if (!db()) {
            setError(error, StoreErrorCode::NoStore, "no store is open");
            return std::nullopt;
        }
        const StoreEntityTable& t = table(*entity);
        std::string sql = t.selectSQL();
        std::vector<StoreValue> bindings;
        if (request.predicate) {
            auto where = whereClause(*entity, *request.predicate, &bindings, error);
            if (!where) {
                return std::nullopt;
            }
            sql += " WHERE " + *where;
        }
        std::string order;
        for (const auto& descriptor : request.sortDescriptors) {
            const NSAttributeDescription* attribute = entity->attribute(descriptor.key);
            if (!attribute) {
                setError(error, StoreErrorCode::InvalidRequest,
                         entity->name + " has no attribute " + descriptor.key);
                return std::nullopt;
            }
            order += (order.empty() ? " ORDER BY " : ", ") + StoreEntityTable::quote(descriptor.key);
            if (attribute->type == NSAttributeType::String) {
                order += std::string(" COLLATE ") + NSPersistentStoreCoordinator::kTextCollation;
            }
            order += descriptor.ascending ? " ASC" : " DESC";
        }
        sql += order;
        // With unsaved changes the store's rows are only part of the answer:
        // the limit and the final order are applied after merging them.
        const bool merge = hasPending();
        if (request.fetchLimit > 0 && !merge) {
            sql += " LIMIT ?";
            bindings.push_back(static_cast<int64_t>(std::min<size_t>(request.fetchLimit, INT64_MAX)));
        }
        std::string why;
        SQLiteStatement* s = statement(sql, &why);
        if (!s) {
            setError(error, StoreErrorCode::FetchFailed, entity->name + ": " + why);
            return std::nullopt;
        }
        std::vector<ObjectPtr> result;
        {
            StatementUse use(*s);
            for (size_t i = 0; i < bindings.size(); ++i) {
                s->bind(static_cast<int>(i + 1), bindings[i]);
            }
            int rc = SQLITE_ROW;
            while ((rc = s->step()) == SQLITE_ROW) {
                ObjectPtr object = materialize(*entity, *s);
                if (object && !object->m_deleted && !object->m_updated && !ownerDeleted(*object)) {
                    result.push_back(std::move(object));
                }
            }
            if (rc != SQLITE_DONE) {
                setError(error, StoreErrorCode::FetchFailed, entity->name + ": " + s->error());
                return std::nullopt;
            }
        }
        if (!merge) {
            return result;
        }
        for (const auto* list : {&updated, &inserted}) {
            for (const auto& object : *list) {
                if (object->m_entity == entity &&
                    (!request.predicate || request.predicate->evaluateWithObject(*object))) {
                    result.push_back(object);
                }
            }
        }
        if (!request.sortDescriptors.empty()) {
            std::vector<int> positions;
            for (const auto& descriptor : request.sortDescriptors) {
                positions.push_back(entity->attributeIndex(descriptor.key));
            }
            std::stable_sort(result.begin(), result.end(), [&](const ObjectPtr& a, const ObjectPtr& b) {
                for (size_t i = 0; i < positions.size(); ++i) {
                    const auto index = static_cast<size_t>(positions[i]);
                    const int order = store_value::compare(a->m_values[index], b->m_values[index]);
                    if (order != 0) {
                        return request.sortDescriptors[i].ascending ? order < 0 : order > 0;
                    }
                }
                return false;
            });
        }
        if (request.fetchLimit > 0 && result.size() > request.fetchLimit) {
            result.resize(request.fetchLimit);
        }
        return result;
    }

    // The row belongs to an object whose deletion (pending) cascades to it.
    bool ownerDeleted(const NSManagedObject& object) const {
        if (deleted.empty()) {
            return false;
        }
        for (size_t i = 0; i < object.m_relations->toOne.size(); ++i) {
            const auto* relationship = Relations::at(*object.m_entity, i, false);
            const NSEntityDescription* destination = entityNamed(relationship->destinationEntity);
            const NSRelationshipDescription* inverse =
                destination ? destination->relationship(relationship->inverseName) : nullptr;
            if (inverse && inverse->deleteRule == NSDeleteRule::Cascade) {
                ObjectPtr owner = liveTarget(object, i);
                if (owner && owner->m_deleted) {
                    return true;
                }
            }
        }
        return false;
    }

    // --- relationships

    void load(NSManagedObject& owner, size_t position) {
        auto& list = owner.m_relations->toMany[position];
        const auto* relationship = Relations::at(*owner.m_entity, position, true);
        const NSEntityDescription* destination = entityNamed(relationship->destinationEntity);
        const int inverse =
            destination ? Relations::position(*destination, relationship->inverseName, false) : -1;
        if (inverse < 0) {
            LXLog("{}.{} has no inverse {}", owner.m_entity->name, relationship->name,
                  relationship->inverseName);
            return;
        }
        const auto inversePosition = static_cast<size_t>(inverse);
        std::vector<ObjectPtr> objects;
        if (owner.m_rowID != 0) {
            if (!db()) {
                LXLog("{}.{} not read: no store is open", owner.m_entity->name, relationship->name);
                return;
            }
            const std::string sql = table(*destination).selectSQL() + " WHERE " +
                                    StoreEntityTable::quote(relationship->inverseName) + " = ?";
            std::string why;
            SQLiteStatement* s = statement(sql, &why);
            if (!s) {
                LXLog("{}.{} not read: {}", owner.m_entity->name, relationship->name, why);
                return;
            }
            StatementUse use(*s);
            s->bind(1, owner.m_rowID);
            int rc = SQLITE_ROW;
            while ((rc = s->step()) == SQLITE_ROW) {
                ObjectPtr object = materialize(*destination, *s);
                // A live object may have moved or gone since it was saved.
                if (object && !object->m_deleted &&
                    Relations::pointsTo(object->m_relations->toOne[inversePosition], owner)) {
                    objects.push_back(std::move(object));
                }
            }
            if (rc != SQLITE_DONE) {
                LXLog("{}.{} not read: {}", owner.m_entity->name, relationship->name, s->error());
                return;
            }
        }
        if (hasPending()) {
            for (const auto* pending : {&updated, &inserted}) {
                for (const auto& object : *pending) {
                    const auto& link = object->m_relations->toOne[inversePosition];
                    if (object->m_entity == destination && Relations::pointsTo(link, owner) &&
                        (object->m_inserted || link.savedRowID != owner.m_rowID || owner.m_rowID == 0)) {
                        objects.push_back(object);
                    }
                }
            }
            if (ObjectPtr owning = strong(owner)) {
                listsLoadedWithChanges.push_back(std::move(owning));
            }
        }
        auto self = owner.weak_from_this();
        for (const auto& object : objects) {
            object->m_relations->toOne[inversePosition].object = self;
        }
        list.objects = std::move(objects);
        list.loaded = true;
    }

    size_t count(const NSManagedObject& owner, size_t position) {
        const auto* relationship = Relations::at(*owner.m_entity, position, true);
        const NSEntityDescription* destination = entityNamed(relationship->destinationEntity);
        const int inverse =
            destination ? Relations::position(*destination, relationship->inverseName, false) : -1;
        if (inverse < 0) {
            return 0;
        }
        const auto inversePosition = static_cast<size_t>(inverse);
        int64_t total = 0;
        if (owner.m_rowID != 0 && db()) {
            const std::string sql = "SELECT COUNT(*) FROM " + table(*destination).table() + " WHERE " +
                                    StoreEntityTable::quote(relationship->inverseName) + " = ?";
            std::string why;
            SQLiteStatement* s = statement(sql, &why);
            if (!s) {
                LXLog("{}.{} not counted: {}", owner.m_entity->name, relationship->name, why);
                return 0;
            }
            StatementUse use(*s);
            s->bind(1, owner.m_rowID);
            if (s->step() == SQLITE_ROW) {
                total = s->columnInt64(0);
            }
        }
        // Unsaved moves, additions and deletions against the stored count.
        for (const auto* pending : {&updated, &deleted, &inserted}) {
            for (const auto& object : *pending) {
                if (object->m_entity != destination) {
                    continue;
                }
                const auto& link = object->m_relations->toOne[inversePosition];
                const bool wasHere =
                    !object->m_inserted && owner.m_rowID != 0 && link.savedRowID == owner.m_rowID;
                const bool isHere = !object->m_deleted && Relations::pointsTo(link, owner);
                total += (isHere ? 1 : 0) - (wasHere ? 1 : 0);
            }
        }
        return static_cast<size_t>(std::max<int64_t>(0, total));
    }

    void relate(NSManagedObject& owner, size_t position, const ObjectPtr& object) {
        const auto* relationship = Relations::at(*owner.m_entity, position, true);
        if (object->m_entity->name != relationship->destinationEntity) {
            LXLog("{}.{} takes {}, not {}", owner.m_entity->name, relationship->name,
                  relationship->destinationEntity, object->m_entity->name);
            return;
        }
        const int inverse = Relations::position(*object->m_entity, relationship->inverseName, false);
        if (inverse < 0 || owner.m_deleted || object->m_deleted) {
            LXLog("{}.{}: nothing added", owner.m_entity->name, relationship->name);
            return;
        }
        auto& link = object->m_relations->toOne[static_cast<size_t>(inverse)];
        if (Relations::pointsTo(link, owner)) {
            link.object = owner.weak_from_this();
            return;
        }
        leaveInverseLists(*object);
        link.object = owner.weak_from_this();
        link.rowID = owner.m_rowID;
        markUpdated(*object);
        auto& list = owner.m_relations->toMany[position];
        if (list.loaded) {
            list.objects.push_back(object);
            noteListEdit(owner, position, *object, list.objects.size() - 1, true);
        }
    }

    // --- saving

    // Deletes what hangs on a deleted row: cascading lists go with one
    // statement each, whether loaded or not; nullified ones lose their key.
    bool deleteRelated(const NSEntityDescription& entity, int64_t rowID, std::string* why) {
        for (const auto& relationship : entity.relationships) {
            if (!relationship.toMany) {
                continue;
            }
            const NSEntityDescription* destination = entityNamed(relationship.destinationEntity);
            if (!destination || !destination->relationship(relationship.inverseName)) {
                continue;
            }
            const std::string destinationTable = table(*destination).table();
            const std::string column = StoreEntityTable::quote(relationship.inverseName);
            if (relationship.deleteRule == NSDeleteRule::Cascade) {
                const bool deep =
                    std::any_of(destination->relationships.begin(), destination->relationships.end(),
                                [](const auto& r) { return r.toMany; });
                if (deep) {
                    std::vector<int64_t> rows;
                    SQLiteStatement* s =
                        statement("SELECT " + StoreEntityTable::quote(StoreEntityTable::kKeyColumn) +
                                      " FROM " + destinationTable + " WHERE " + column + " = ?",
                                  why);
                    if (!s) {
                        return false;
                    }
                    {
                        StatementUse use(*s);
                        s->bind(1, rowID);
                        int rc = SQLITE_ROW;
                        while ((rc = s->step()) == SQLITE_ROW) {
                            rows.push_back(s->columnInt64(0));
                        }
                        if (rc != SQLITE_DONE) {
                            *why = s->error();
                            return false;
                        }
                    }
                    for (int64_t row : rows) {
                        if (!deleteRelated(*destination, row, why)) {
                            return false;
                        }
                    }
                }
                SQLiteStatement* s =
                    statement("DELETE FROM " + destinationTable + " WHERE " + column + " = ?", why);
                if (!s || !s->bind(1, rowID) || !s->run()) {
                    *why = s ? s->error() : *why;
                    return false;
                }
            } else {
                SQLiteStatement* s = statement(
                    "UPDATE " + destinationTable + " SET " + column + " = NULL WHERE " + column + " = ?",
                    why);
                if (!s || !s->bind(1, rowID) || !s->run()) {
                    *why = s ? s->error() : *why;
                    return false;
                }
            }
        }
        return true;
    }

    // The stored key of a to-one target, as far as this save knows it.
    static int64_t targetRowID(const Relations::ToOne& link) {
        if (auto target = Relations::alive(link)) {
            return target->m_rowID;
        }
        return link.rowID;
    }

    bool bindRow(SQLiteStatement& s, const NSManagedObject& object, bool* unsavedTarget) {
        int index = 1;
        for (const auto& value : object.m_values) {
            if (!s.bind(index++, value)) {
                return false;
            }
        }
        for (const auto& link : object.m_relations->toOne) {
            const int64_t rowID = targetRowID(link);
            if (rowID == 0 && Relations::isSet(link)) {
                *unsavedTarget = true;
            }
            if (!s.bind(index++, rowID == 0 ? StoreValue() : StoreValue(rowID))) {
                return false;
            }
        }
        return true;
    }

    bool writeChanges(std::vector<ObjectPtr>* assigned, std::string* why) {
        std::vector<ObjectPtr> later;
        for (const auto& object : inserted) {
            SQLiteStatement* s = statement(table(*object->m_entity).insertSQL(), why);
            bool unsavedTarget = false;
            if (!s || !bindRow(*s, *object, &unsavedTarget) || !s->run()) {
                *why = s ? object->m_entity->name + ": " + s->error() : *why;
                return false;
            }
            object->m_rowID = sqlite3_last_insert_rowid(db());
            assigned->push_back(object);
            if (unsavedTarget) {
                later.push_back(object);
            }
        }
        // Rows inserted before the rows they name: their keys are known now.
        for (const auto* list : {&later, &updated}) {
            for (const auto& object : *list) {
                SQLiteStatement* s = statement(table(*object->m_entity).updateSQL(), why);
                bool unsavedTarget = false;
                if (!s || !bindRow(*s, *object, &unsavedTarget) ||
                    !s->bind(
                        static_cast<int>(object->m_values.size() + object->m_relations->toOne.size() + 1),
                        object->m_rowID) ||
                    !s->run()) {
                    *why = s ? object->m_entity->name + ": " + s->error() : *why;
                    return false;
                }
            }
        }
        std::unordered_set<RowKey, RowKeyHash> gone;
        for (const auto& object : deleted) {
            gone.insert({object->m_entity, object->m_rowID});
        }
        for (const auto& object : deleted) {
            if (!deleteRelated(*object->m_entity, object->m_rowID, why)) {
                return false;
            }
            if (coveredByCascade(*object, gone)) {
                continue;
            }
            SQLiteStatement* s = statement(table(*object->m_entity).deleteSQL(), why);
            if (!s || !s->bind(1, object->m_rowID) || !s->run()) {
                *why = s ? object->m_entity->name + ": " + s->error() : *why;
                return false;
            }
        }
        return true;
    }

    // Its stored row is deleted already by its deleted owner's cascade.
    bool coveredByCascade(const NSManagedObject& object,
                          const std::unordered_set<RowKey, RowKeyHash>& gone) const {
        for (size_t i = 0; i < object.m_relations->toOne.size(); ++i) {
            const auto* relationship = Relations::at(*object.m_entity, i, false);
            const NSEntityDescription* destination = entityNamed(relationship->destinationEntity);
            const NSRelationshipDescription* inverse =
                destination ? destination->relationship(relationship->inverseName) : nullptr;
            const int64_t saved = object.m_relations->toOne[i].savedRowID;
            if (inverse && inverse->deleteRule == NSDeleteRule::Cascade && saved != 0 &&
                gone.count({destination, saved})) {
                return true;
            }
        }
        return false;
    }

    bool save(StoreError* error) {
        if (!hasPending()) {
            return true;
        }
        if (!db()) {
            setError(error, StoreErrorCode::NoStore, "no store is open");
            return false;
        }
        std::string why;
        if (!exec("BEGIN IMMEDIATE", &why)) {
            setError(error, StoreErrorCode::SaveFailed, why);
            return false;
        }
        std::vector<ObjectPtr> assigned;
        if (!writeChanges(&assigned, &why) || !exec("COMMIT", &why)) {
            std::string ignored;
            if (sqlite3_get_autocommit(db()) == 0) {
                exec("ROLLBACK", &ignored);
            }
            for (const auto& object : assigned) {
                object->m_rowID = 0;
            }
            setError(error, StoreErrorCode::SaveFailed, why);
            return false;
        }
        const auto settle = [](NSManagedObject& object) {
            object.m_savedValues = object.m_values;
            for (auto& link : object.m_relations->toOne) {
                link.rowID = link.savedRowID = targetRowID(link);
            }
        };
        for (const auto& object : inserted) {
            object->m_inserted = false;
            settle(*object);
            registerObject(object);
        }
        for (const auto& object : updated) {
            object->m_updated = false;
            settle(*object);
        }
        for (const auto& object : deleted) {
            registry.erase({object->m_entity, object->m_rowID});
            object->m_deleted = false;
            object->m_context = nullptr;
            object->m_rowID = 0;
        }
        inserted.clear();
        updated.clear();
        deleted.clear();
        listEdits.clear();
        listsLoadedWithChanges.clear();
        return true;
    }

    void rollback() {
        const auto restore = [](NSManagedObject& object) {
            object.m_values = object.m_savedValues;
            for (auto& link : object.m_relations->toOne) {
                link.rowID = link.savedRowID;
                link.object.reset();
            }
        };
        for (const auto& object : inserted) {
            object->m_inserted = false;
            object->m_context = nullptr;
        }
        for (const auto& object : updated) {
            object->m_updated = false;
            restore(*object);
        }
        for (const auto& object : deleted) {
            object->m_deleted = false;
            restore(*object);
        }
        for (auto edit = listEdits.rbegin(); edit != listEdits.rend(); ++edit) {
            auto& objects = edit->owner->m_relations->toMany[edit->position].objects;
            if (edit->added) {
                // Undone newest first, so it stands where it was put.
                if (edit->index < objects.size() && objects[edit->index] == edit->object) {
                    objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(edit->index));
                }
            } else {
                objects.insert(
                    objects.begin() + static_cast<std::ptrdiff_t>(std::min(edit->index, objects.size())),
                    edit->object);
            }
        }
        // Lists read with unsaved changes in them are read again from the store when next used.
        for (const auto& owner : listsLoadedWithChanges) {
            for (auto& list : owner->m_relations->toMany) {
                list.loaded = false;
                list.objects.clear();
            }
        }
        inserted.clear();
        updated.clear();
        deleted.clear();
        listEdits.clear();
        listsLoadedWithChanges.clear();
    }
};

NSManagedObjectContext::NSManagedObjectContext() : m_impl(std::make_unique<Impl>(*this)) {}

NSManagedObjectContext::~NSManagedObjectContext() {
    // Objects may outlive the context: they keep their values but no longer reach the store.
    const auto detach = [](const ObjectPtr& object) {
        if (object) {
            object->m_context = nullptr;
            object->m_inserted = object->m_updated = object->m_deleted = false;
        }
    };
    for (auto& entry : m_impl->registry) {
        detach(entry.second.lock());
    }
    for (auto* list : {&m_impl->inserted, &m_impl->updated, &m_impl->deleted}) {
        std::for_each(list->begin(), list->end(), detach);
    }
    m_impl->statements.clear();
}

void NSManagedObjectContext::setPersistentStoreCoordinator(
    std::shared_ptr<NSPersistentStoreCoordinator> coordinator) {
    if (coordinator != m_coordinator && (m_impl->hasPending() || !m_impl->registry.empty())) {
        LXLog("the context already holds objects of another coordinator; they are dropped");
        rollback();
        m_impl->registry.clear();
    }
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
    ObjectPtr object =
        entity->factory ? entity->factory(*entity) : std::make_shared<NSManagedObject>(*entity);
    if (!object || object->m_entity != entity) {
        LXLog("the factory of {} made no object of it", entityName);
        return nullptr;
    }
    m_impl->prepare(object);
    // A new object has nothing stored on its lists: they start loaded and empty.
    for (auto& list : object->m_relations->toMany) {
        list.loaded = true;
    }
    object->m_inserted = true;
    m_impl->inserted.push_back(object);
    return object;
}

void NSManagedObjectContext::deleteObject(const std::shared_ptr<NSManagedObject>& object) {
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

void NSManagedObjectContext::didChangeValue(NSManagedObject& object) {
    m_impl->markUpdated(object);
}

std::shared_ptr<NSManagedObject> NSManagedObjectContext::relatedObject(const NSManagedObject& object,
                                                                       size_t toOnePosition) {
    auto& link = object.m_relations->toOne[toOnePosition];
    if (auto target = m_impl->liveTarget(object, toOnePosition)) {
        link.object = target;
        return target;
    }
    const auto* relationship = NSManagedObject::Relations::at(*object.m_entity, toOnePosition, false);
    const NSEntityDescription* destination = m_impl->entityNamed(relationship->destinationEntity);
    if (link.rowID == 0 || !destination || !m_impl->db()) {
        return nullptr;
    }
    const StoreEntityTable& t = m_impl->table(*destination);
    std::string why;
    SQLiteStatement* s = m_impl->statement(
        t.selectSQL() + " WHERE " + StoreEntityTable::quote(StoreEntityTable::kKeyColumn) + " = ?", &why);
    if (!s) {
        LXLog("{}.{} not read: {}", object.m_entity->name, relationship->name, why);
        return nullptr;
    }
    ObjectPtr target;
    {
        StatementUse use(*s);
        s->bind(1, link.rowID);
        if (s->step() == SQLITE_ROW) {
            target = m_impl->materialize(*destination, *s);
        }
    }
    if (target && !target->m_deleted) {
        link.object = target;
        return target;
    }
    return nullptr;
}

void NSManagedObjectContext::loadRelated(const NSManagedObject& owner, size_t toManyPosition) {
    m_impl->load(const_cast<NSManagedObject&>(owner), toManyPosition);
}

size_t NSManagedObjectContext::countRelated(const NSManagedObject& owner, size_t toManyPosition) {
    return m_impl->count(owner, toManyPosition);
}

void NSManagedObjectContext::relate(NSManagedObject& owner, size_t toManyPosition,
                                    const std::shared_ptr<NSManagedObject>& object) {
    m_impl->relate(owner, toManyPosition, object);
}
