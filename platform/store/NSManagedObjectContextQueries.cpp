/*
 * Turns a fetch request into one SELECT on the entity's table and merges the context's unsaved
 * changes into what the store returns. whereClause builds the predicate's SQL and the values to
 * bind. fetch turns each row into an object through materialize and leaves out the objects that
 * are deleted, changed, or owned by a pending deletion that cascades. It then adds the matching
 * updated and inserted objects. With nothing pending, the store's ORDER BY and LIMIT give the
 * final answer; otherwise the sort and the limit run in memory.
 */
#include <algorithm>
#include <cstdint>

#include <sqlite3.h>

#include "platform/store/NSManagedObjectContextImpl.h"
#include "platform/store/StoreValueOps.h"

using Impl = NSManagedObjectContext::Impl;
using store_context::setError;

// Each comparison becomes "key op ?", joined by the predicate's joiners in order. For example,
// speed > 5 AND name == "A" gives quote(speed) > ? AND quote(name) IS ? COLLATE kTextCollation,
// with bindings [5, "A"]. An unknown key, or a value that can't be coerced to the attribute's
// type, fails the whole clause with InvalidRequest.
std::optional<std::string> Impl::whereClause(const NSEntityDescription& entity, const NSPredicate& predicate,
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
        // Joiner i-1 stands between comparison i-1 and comparison i, so joiners needs one entry
        // fewer than comparisons.
        if (i > 0) {
            sql += " " + predicate.joiners()[i - 1] + " ";
        }
        // IS and IS NOT so that no value compares as it does in memory.
        const std::string op =
            comparison.op == "==" ? "IS" : (comparison.op == "!=" ? "IS NOT" : comparison.op);
        // Any other operator goes into the SQL as the predicate spells it.
        sql += StoreEntityTable::quote(comparison.key) + " " + op + " ?";
        // String comparisons use the store's text collation, the same as the ORDER BY terms built
        // in fetch.
        if (attribute->type == NSAttributeType::String) {
            sql += std::string(" COLLATE ") + NSPersistentStoreCoordinator::kTextCollation;
        }
        // Values are appended in the order of the clause, so bindings[i] fills placeholder i+1 in
        // fetch. The LIMIT value is pushed after them.
        bindings->push_back(std::move(*value));
    }
    return sql;
}

std::optional<std::vector<Impl::ObjectPtr>> Impl::fetch(const NSFetchRequest& request, StoreError* error) {
    const NSEntityDescription* entity = entityNamed(request.entityName);
    if (!entity) {
        setError(error, StoreErrorCode::InvalidRequest, "no entity " + request.entityName);
        return std::nullopt;
    }
    // Checked after the entity, so an unknown entity reports InvalidRequest even when no store is
    // open.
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
        // For example, time ascending then name descending gives " ORDER BY quote(time) ASC,
        // quote(name) COLLATE kTextCollation DESC".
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
    // With changes pending, a SQL LIMIT could cut off store rows that should beat unsaved objects
    // after the merge, so the limit waits until then.
    if (request.fetchLimit > 0 && !merge) {
        sql += " LIMIT ?";
        // The size_t limit is clamped to INT64_MAX so the bound integer can't wrap negative.
        bindings.push_back(static_cast<int64_t>(std::min<size_t>(request.fetchLimit, INT64_MAX)));
    }
    std::string why;
    // Statements are cached by their SQL text, so repeating a request of the same shape reuses one
    // prepared statement.
    SQLiteStatement* s = statement(sql, &why);
    if (!s) {
        setError(error, StoreErrorCode::FetchFailed, entity->name + ": " + why);
        return std::nullopt;
    }
    std::vector<ObjectPtr> result;
    {
        // Resets the statement on every way out of this block, including the early return after a
        // step error.
        StatementUse use(*s);
        for (size_t i = 0; i < bindings.size(); ++i) {
            s->bind(static_cast<int>(i + 1), bindings[i]);
        }
        int rc = SQLITE_ROW;
        while ((rc = s->step()) == SQLITE_ROW) {
            ObjectPtr object = materialize(*entity, *s);
            // Updated objects are skipped here because the merge below adds them, judged by their
            // unsaved values rather than the stored row. This also keeps them from appearing
            // twice. A null result from materialize is dropped.
            if (object && !object->m_deleted && !object->m_updated && !ownerDeleted(*object)) {
                result.push_back(std::move(object));
            }
        }
        // Any end other than SQLITE_DONE fails the whole fetch and returns no rows, even after
        // some were read.
        if (rc != SQLITE_DONE) {
            setError(error, StoreErrorCode::FetchFailed, entity->name + ": " + s->error());
            return std::nullopt;
        }
    }
    if (!merge) {
        return result;
    }
    // Only objects of the requested entity are added, and the predicate is evaluated in memory
    // against their current values.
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
        // Merged objects follow the store's rows, and the stable sort keeps that order among equal
        // keys. Without sort descriptors, the result is the store's rows, then the updated
        // objects, then the inserted ones.
        std::stable_sort(result.begin(), result.end(), [&](const ObjectPtr& a, const ObjectPtr& b) {
            for (size_t i = 0; i < positions.size(); ++i) {
                const auto index = static_cast<size_t>(positions[i]);
                const int order = store_value::compare(a->m_values[index], b->m_values[index]);
                if (order != 0) {
                    // compare returns negative, zero or positive. Descending flips the test, and
                    // the first key that differs decides.
                    return request.sortDescriptors[i].ascending ? order < 0 : order > 0;
                }
            }
            return false;
        });
    }
    // For example, a limit of 10 with 10 store rows and 2 matching inserts: all 12 are sorted, and
    // the last 2 are cut.
    if (request.fetchLimit > 0 && result.size() > request.fetchLimit) {
        result.resize(request.fetchLimit);
    }
    return result;
}

// True when one of the object's to-one targets is live and pending deletion, and that target's
// relationship back to this entity cascades. The object's row will go at save, so fetch hides it
// now. Targets are only looked up among live objects, never read from the store.
bool Impl::ownerDeleted(const NSManagedObject& object) const {
    // With nothing deleted, the relationships are not walked at all.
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
