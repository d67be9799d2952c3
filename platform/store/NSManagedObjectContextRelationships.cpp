#include <algorithm>
#include <optional>

#include <sqlite3.h>

#include "platform/log/Log.h"
#include "platform/store/NSManagedObjectContextImpl.h"
#include "platform/store/StoreValueOps.h"

using Impl = NSManagedObjectContext::Impl;

Impl::ObjectPtr Impl::liveTarget(const NSManagedObject& object, size_t position) const {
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

Impl::ObjectPtr Impl::relatedObject(const NSManagedObject& object, size_t position) {
    auto& link = object.m_relations->toOne[position];
    if (auto target = liveTarget(object, position)) {
        link.object = target;
        return target;
    }
    const auto* relationship = Relations::at(*object.m_entity, position, false);
    const NSEntityDescription* destination = entityNamed(relationship->destinationEntity);
    if (link.rowID == 0 || !destination) {
        return nullptr;
    }
    ObjectPtr target = readRow(*destination, link.rowID);
    if (target && !target->m_deleted) {
        link.object = target;
        return target;
    }
    return nullptr;
}

Impl::ObjectPtr Impl::readRow(const NSEntityDescription& entity, int64_t rowID) {
    if (!db()) {
        return nullptr;
    }
    std::string why;
    SQLiteStatement* s = statement(table(entity).selectSQL() + " WHERE " +
                                       StoreEntityTable::quote(StoreEntityTable::kKeyColumn) + " = ?",
                                   &why);
    if (!s) {
        LXLog("{} not read: {}", entity.name, why);
        return nullptr;
    }
    StatementUse use(*s);
    s->bind(1, rowID);
    return s->step() == SQLITE_ROW ? materialize(entity, *s) : nullptr;
}

int Impl::inverseListPosition(const NSManagedObject& owner, const NSManagedObject& object, size_t position) {
    const auto* relationship = Relations::at(*object.m_entity, position, false);
    return Relations::position(*owner.m_entity, relationship->inverseName, true);
}

void Impl::leaveInverseLists(NSManagedObject& object) {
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
        auto found = std::find_if(list.members.begin(), list.members.end(),
                                  [&](const Relations::Member& member) { return member.is(object); });
        if (found != list.members.end()) {
            const auto index = static_cast<size_t>(found - list.members.begin());
            list.members.erase(found);
            noteListEdit(*target, static_cast<size_t>(position), object, index, false);
        }
    }
}

std::vector<Impl::ObjectPtr> Impl::liveRelated(const NSManagedObject& owner,
                                               const NSRelationshipDescription& relationship) {
    const NSEntityDescription* destination = entityNamed(relationship.destinationEntity);
    const int inversePosition =
        destination ? Relations::position(*destination, relationship.inverseName, false) : -1;
    if (inversePosition < 0) {
        return {};
    }
    std::vector<ObjectPtr> found;
    const int listPosition = Relations::position(*owner.m_entity, relationship.name, true);
    const auto& list = owner.m_relations->toMany[static_cast<size_t>(listPosition)];
    if (list.loaded) {
        for (const auto& member : list.members) {
            if (ObjectPtr object = member.pending ? member.pending : registered(*destination, member.rowID)) {
                found.push_back(std::move(object));
            }
        }
        return found;
    }
    const auto consider = [&](const ObjectPtr& object) {
        if (object && object->m_entity == destination && !object->m_deleted &&
            Relations::pointsTo(object->m_relations->toOne[static_cast<size_t>(inversePosition)], owner)) {
            found.push_back(object);
        }
    };
    std::for_each(inserted.begin(), inserted.end(), consider);
    for (const auto& entry : registry) {
        consider(entry.second.lock());
    }
    return found;
}

void Impl::remove(const ObjectPtr& object) {
    if (object->m_context != &context || object->m_deleted) {
        return;
    }
    leaveInverseLists(*object);
    if (object->m_inserted) {
        object->m_inserted = false;
        object->m_context = nullptr;
        std::erase(inserted, object);
    } else {
        if (object->m_updated) {
            object->m_updated = false;
            std::erase(updated, object);
        }
        object->m_deleted = true;
        deleted.push_back(object);
    }
    const NSEntityDescription& entity = *object->m_entity;
    for (const auto& relationship : entity.relationships) {
        if (!relationship.toMany) {
            if (relationship.deleteRule == NSDeleteRule::Cascade) {
                const int position = Relations::position(entity, relationship.name, false);
                if (auto target = relatedObject(*object, static_cast<size_t>(position))) {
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

void Impl::load(NSManagedObject& owner, size_t position) {
    auto& list = owner.m_relations->toMany[position];
    const auto* relationship = Relations::at(*owner.m_entity, position, true);
    size_t inversePosition = 0;
    const NSEntityDescription* destination = listDestinationWithInverse(owner, position, &inversePosition);
    if (!destination) {
        return;
    }
    std::vector<Relations::Member> members;
    if (owner.m_rowID != 0) {
        if (!db()) {
            LXLog("{}.{} not read: no store is open", owner.m_entity->name, relationship->name);
            return;
        }
        const std::string sql = "SELECT " + StoreEntityTable::quote(StoreEntityTable::kKeyColumn) + " FROM " +
                                table(*destination).table() + " WHERE " +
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
            const int64_t rowID = s->columnInt64(0);
            // A live object may have moved or gone since it was saved.
            ObjectPtr live = registered(*destination, rowID);
            if (!live ||
                (!live->m_deleted && Relations::pointsTo(live->m_relations->toOne[inversePosition], owner))) {
                members.push_back({rowID, nullptr});
            }
        }
        if (rc != SQLITE_DONE) {
            LXLog("{}.{} not read: {}", owner.m_entity->name, relationship->name, s->error());
            return;
        }
    }
    if (hasPending()) {
        auto self = owner.weak_from_this();
        for (const auto* pending : {&updated, &inserted}) {
            for (const auto& object : *pending) {
                auto& link = object->m_relations->toOne[inversePosition];
                if (object->m_entity == destination && Relations::pointsTo(link, owner) &&
                    (object->m_inserted || link.savedRowID != owner.m_rowID || owner.m_rowID == 0)) {
                    link.object = self;
                    members.push_back(Relations::Member::of(object));
                }
            }
        }
        if (ObjectPtr owning = strong(owner)) {
            listsLoadedWithChanges.push_back(std::move(owning));
        }
    }
    list.members = std::move(members);
    list.loaded = true;
}

const NSEntityDescription* Impl::listDestination(const NSManagedObject& owner, size_t position) const {
    const auto* relationship = Relations::at(*owner.m_entity, position, true);
    return relationship ? entityNamed(relationship->destinationEntity) : nullptr;
}

const NSEntityDescription* Impl::listDestinationWithInverse(const NSManagedObject& owner, size_t position,
                                                            size_t* inversePosition) const {
    const auto* relationship = Relations::at(*owner.m_entity, position, true);
    const NSEntityDescription* destination = entityNamed(relationship->destinationEntity);
    const int inverse =
        destination ? Relations::position(*destination, relationship->inverseName, false) : -1;
    if (inverse < 0) {
        LXLog("{}.{} has no inverse {}", owner.m_entity->name, relationship->name, relationship->inverseName);
        return nullptr;
    }
    *inversePosition = static_cast<size_t>(inverse);
    return destination;
}

std::vector<Impl::ObjectPtr> Impl::memberObjects(const NSManagedObject& owner, size_t position) {
    // Below this many missing objects, reading them one by one beats reading the whole list.
    constexpr size_t kReadOneByOne = 16;
    const auto& members = owner.m_relations->toMany[position].members;
    const NSEntityDescription* destination = listDestination(owner, position);
    if (!destination) {
        return {};
    }
    std::vector<ObjectPtr> objects(members.size());
    size_t missing = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        objects[i] = members[i].pending ? members[i].pending : registered(*destination, members[i].rowID);
        missing += objects[i] ? 0 : 1;
    }
    if (missing > kReadOneByOne && owner.m_rowID != 0 && db()) {
        // One pass over the owner's rows brings them all back; `read` keeps
        // them alive until they are picked out by key.
        const auto* relationship = Relations::at(*owner.m_entity, position, true);
        std::string why;
        SQLiteStatement* s = statement(table(*destination).selectSQL() + " WHERE " +
                                           StoreEntityTable::quote(relationship->inverseName) + " = ?",
                                       &why);
        std::vector<ObjectPtr> read;
        if (s) {
            StatementUse use(*s);
            s->bind(1, owner.m_rowID);
            while (s->step() == SQLITE_ROW) {
                read.push_back(materialize(*destination, *s));
            }
        }
        for (size_t i = 0; i < members.size(); ++i) {
            if (!objects[i]) {
                objects[i] = registered(*destination, members[i].rowID);
            }
        }
    } else if (missing > 0) {
        for (size_t i = 0; i < members.size(); ++i) {
            if (!objects[i]) {
                objects[i] = readRow(*destination, members[i].rowID);
            }
        }
    }
    std::erase(objects, nullptr);
    return objects;
}

Impl::ObjectPtr Impl::memberObject(const NSManagedObject& owner, size_t position, size_t index) {
    const auto& members = owner.m_relations->toMany[position].members;
    const NSEntityDescription* destination = listDestination(owner, position);
    if (index >= members.size() || !destination) {
        return nullptr;
    }
    const Relations::Member& member = members[index];
    if (member.pending) {
        return member.pending;
    }
    if (ObjectPtr live = registered(*destination, member.rowID)) {
        return live;
    }
    return readRow(*destination, member.rowID);
}

// memberObjects' members and order without its objects: the rows are read
// in key order, which is the order a list is loaded in and the order the
// saved members of a list kept up to date stay in; a member met out of that
// order is read on its own.
bool Impl::memberNumbers(const NSManagedObject& owner, size_t position, const std::vector<size_t>& attributes,
                         const std::function<void(const double*)>& row) {
    const auto* relationship = Relations::at(*owner.m_entity, position, true);
    size_t inversePosition = 0;
    const NSEntityDescription* destination = listDestinationWithInverse(owner, position, &inversePosition);
    if (!destination) {
        return false;
    }
    std::vector<double> numbers(attributes.size());
    const auto give = [&](const NSManagedObject& object) {
        for (size_t i = 0; i < attributes.size(); ++i) {
            numbers[i] = object.doubleAt(attributes[i]);
        }
        row(numbers.data());
    };
    const auto giveColumns = [&](const SQLiteStatement& s, int first) {
        for (size_t i = 0; i < attributes.size(); ++i) {
            const NSAttributeType type = destination->attributes[attributes[i]].type;
            numbers[i] = type == NSAttributeType::String
                             ? 0
                             : store_value::number(s.column(first + static_cast<int>(i), type));
        }
        row(numbers.data());
    };
    std::string columns;
    for (size_t index : attributes) {
        columns += ", " + StoreEntityTable::quote(destination->attributes[index].name);
    }
    const std::string key = StoreEntityTable::quote(StoreEntityTable::kKeyColumn);
    const std::string from = " FROM " + table(*destination).table() + " WHERE ";

    const auto& list = owner.m_relations->toMany[position];
    SQLiteStatement* rows = nullptr;
    if (owner.m_rowID != 0 && db()) {
        std::string why;
        rows = statement("SELECT " + key + columns + from +
                             StoreEntityTable::quote(relationship->inverseName) + " = ? ORDER BY " + key,
                         &why);
        if (!rows) {
            LXLog("{}.{} not read: {}", owner.m_entity->name, relationship->name, why);
            return false;
        }
    } else if (owner.m_rowID != 0 && !list.loaded) {
        LXLog("{}.{} not read: no store is open", owner.m_entity->name, relationship->name);
        return false;
    }
    std::optional<StatementUse> use;
    int rc = SQLITE_DONE;
    if (rows) {
        use.emplace(*rows);
        rows->bind(1, owner.m_rowID);
        rc = rows->step();
    }

    if (!list.loaded) {
        // As load() would list them: the stored rows still here, then the unsaved arrivals.
        for (; rc == SQLITE_ROW; rc = rows->step()) {
            ObjectPtr live = registered(*destination, rows->columnInt64(0));
            if (!live) {
                giveColumns(*rows, 1);
            } else if (!live->m_deleted &&
                       Relations::pointsTo(live->m_relations->toOne[inversePosition], owner)) {
                give(*live);
            }
        }
        if (rc != SQLITE_DONE) {
            LXLog("{}.{} not read: {}", owner.m_entity->name, relationship->name, rows->error());
            return false;
        }
        if (hasPending()) {
            for (const auto* pending : {&updated, &inserted}) {
                for (const auto& object : *pending) {
                    const auto& link = object->m_relations->toOne[inversePosition];
                    if (object->m_entity == destination && Relations::pointsTo(link, owner) &&
                        (object->m_inserted || link.savedRowID != owner.m_rowID || owner.m_rowID == 0)) {
                        give(*object);
                    }
                }
            }
        }
        return true;
    }

    for (const auto& member : list.members) {
        if (member.pending) {
            give(*member.pending);
            continue;
        }
        if (ObjectPtr live = registered(*destination, member.rowID)) {
            give(*live);
            continue;
        }
        while (rc == SQLITE_ROW && rows->columnInt64(0) < member.rowID) {
            rc = rows->step();
        }
        if (rc == SQLITE_ROW && rows->columnInt64(0) == member.rowID) {
            giveColumns(*rows, 1);
            rc = rows->step();
            continue;
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            LXLog("{}.{} not read: {}", owner.m_entity->name, relationship->name, rows->error());
            return false;
        }
        if (!db()) {
            continue;
        }
        std::string why;
        SQLiteStatement* one = statement("SELECT " + key + columns + from + key + " = ?", &why);
        if (!one) {
            LXLog("{}.{} not read: {}", owner.m_entity->name, relationship->name, why);
            return false;
        }
        StatementUse oneUse(*one);
        one->bind(1, member.rowID);
        if (one->step() == SQLITE_ROW) {
            giveColumns(*one, 1);
        }
    }
    return true;
}

size_t Impl::count(const NSManagedObject& owner, size_t position) {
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

void Impl::relate(NSManagedObject& owner, size_t position, const ObjectPtr& object) {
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
        list.members.push_back(Relations::Member::of(object));
        noteListEdit(owner, position, *object, list.members.size() - 1, true);
    }
}
