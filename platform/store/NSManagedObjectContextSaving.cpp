#include <algorithm>

#include <sqlite3.h>

#include "platform/store/NSManagedObjectContextImpl.h"

using Impl = NSManagedObjectContext::Impl;
using store_context::setError;

bool Impl::deleteRelated(const NSEntityDescription& entity, int64_t rowID, std::string* why) {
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
                    statement("SELECT " + StoreEntityTable::quote(StoreEntityTable::kKeyColumn) + " FROM " +
                                  destinationTable + " WHERE " + column + " = ?",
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
                "UPDATE " + destinationTable + " SET " + column + " = NULL WHERE " + column + " = ?", why);
            if (!s || !s->bind(1, rowID) || !s->run()) {
                *why = s ? s->error() : *why;
                return false;
            }
        }
    }
    return true;
}

int64_t Impl::targetRowID(const Relations::ToOne& link) {
    if (auto target = Relations::alive(link)) {
        return target->m_rowID;
    }
    return link.rowID;
}

bool Impl::bindRow(SQLiteStatement& s, const NSManagedObject& object, bool* unsavedTarget) {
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

bool Impl::writeChanges(std::vector<ObjectPtr>* assigned, std::string* why) {
    std::vector<ObjectPtr> later;
    // A batch of fixes is many rows of one entity: its statement is looked up once.
    const NSEntityDescription* entity = nullptr;
    SQLiteStatement* insert = nullptr;
    for (const auto& object : inserted) {
        if (object->m_entity != entity) {
            entity = object->m_entity;
            insert = statement(table(*entity).insertSQL(), why);
        }
        bool unsavedTarget = false;
        if (!insert || !bindRow(*insert, *object, &unsavedTarget) || !insert->run()) {
            *why = insert ? object->m_entity->name + ": " + insert->error() : *why;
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
                !s->bind(static_cast<int>(object->m_values.size() + object->m_relations->toOne.size() + 1),
                         object->m_rowID) ||
                !s->run()) {
                *why = s ? object->m_entity->name + ": " + s->error() : *why;
                return false;
            }
        }
    }
    RowKeySet gone;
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

bool Impl::coveredByCascade(const NSManagedObject& object, const RowKeySet& gone) const {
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

bool Impl::save(StoreError* error) {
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
        object.m_savedValues.clear();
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
        object->m_savedValues.clear();
    }
    settleListMembers();
    inserted.clear();
    updated.clear();
    deleted.clear();
    listEdits.clear();
    listsLoadedWithChanges.clear();
    return true;
}

void Impl::settleListMembers() {
    const auto settle = [](Relations::Member& member) {
        member.rowID = member.pending->m_rowID;
        member.pending.reset();
    };
    for (const auto& edit : listEdits) {
        const ObjectPtr& object = edit.object;
        if (!edit.added || object->m_rowID == 0 || object->m_context != &context ||
            edit.owner->m_context != &context) {
            continue;
        }
        // Still on this list?
        const auto* relationship = Relations::at(*edit.owner->m_entity, edit.position, true);
        const int inverse = Relations::position(*object->m_entity, relationship->inverseName, false);
        if (inverse < 0 ||
            !Relations::pointsTo(object->m_relations->toOne[static_cast<size_t>(inverse)], *edit.owner)) {
            continue;
        }
        // Where it was put, unless earlier members left the list after it came.
        auto& members = edit.owner->m_relations->toMany[edit.position].members;
        for (size_t i = std::min(edit.index + 1, members.size()); i-- > 0;) {
            if (members[i].pending == object) {
                settle(members[i]);
                break;
            }
        }
    }
    for (const auto& owner : listsLoadedWithChanges) {
        for (auto& list : owner->m_relations->toMany) {
            for (auto& member : list.members) {
                if (member.pending && member.pending->m_rowID != 0) {
                    settle(member);
                }
            }
        }
    }
}

void Impl::rollback() {
    const auto restore = [](NSManagedObject& object) {
        if (!object.m_savedValues.empty()) {
            object.m_values = std::move(object.m_savedValues);
            object.m_savedValues.clear();
        }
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
        auto& members = edit->owner->m_relations->toMany[edit->position].members;
        if (edit->added) {
            // Undone newest first, so it stands where it was put.
            if (edit->index < members.size() && members[edit->index].is(*edit->object)) {
                members.erase(members.begin() + static_cast<std::ptrdiff_t>(edit->index));
            }
        } else {
            members.insert(
                members.begin() + static_cast<std::ptrdiff_t>(std::min(edit->index, members.size())),
                Relations::Member::of(edit->object));
        }
    }
    // Lists read with unsaved changes in them are read again from the store when next used.
    for (const auto& owner : listsLoadedWithChanges) {
        for (auto& list : owner->m_relations->toMany) {
            list.loaded = false;
            list.members.clear();
        }
    }
    inserted.clear();
    updated.clear();
    deleted.clear();
    listEdits.clear();
    listsLoadedWithChanges.clear();
}
