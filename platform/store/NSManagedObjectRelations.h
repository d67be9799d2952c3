#pragma once
// The relationship state of one object, shared by the object and its
// context: to-one targets by row key (and the object while it is alive) and
// to-many lists once loaded. A loaded list holds its saved members by row key
// only, so that a long list (a recorded route's fixes) costs a few bytes per
// member, not an object each; reading a member brings its object back (the
// live one, or one read from the store). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/NSManagedObject.h"

struct NSManagedObject::Relations {
    struct ToOne {
        std::weak_ptr<NSManagedObject> object;  // unsaved targets are known only by this
        int64_t rowID = 0;                      // 0: none, or a target not yet saved
        int64_t savedRowID = 0;                 // as the store has it
    };
    struct Member {
        int64_t rowID = 0;                         // 0 until saved
        std::shared_ptr<NSManagedObject> pending;  // the object while it is unsaved; none once saved

        static Member of(const std::shared_ptr<NSManagedObject>& object) {
            return object->objectID() != 0 ? Member{object->objectID(), nullptr} : Member{0, object};
        }
        bool is(const NSManagedObject& object) const {
            return pending ? pending.get() == &object : rowID != 0 && rowID == object.objectID();
        }
    };
    struct ToMany {
        bool loaded = false;
        std::vector<Member> members;
    };

    std::vector<ToOne> toOne;    // by position among the entity's to-one relationships
    std::vector<ToMany> toMany;  // by position among the entity's to-many relationships

    // Position of a relationship among those of its kind, or -1.
    static int position(const NSEntityDescription& entity, const std::string& key, bool toMany) {
        int index = 0;
        for (const auto& relationship : entity.relationships) {
            if (relationship.toMany == toMany) {
                if (relationship.name == key) {
                    return index;
                }
                ++index;
            }
        }
        return -1;
    }
    static const NSRelationshipDescription* at(const NSEntityDescription& entity, size_t position,
                                               bool toMany) {
        size_t index = 0;
        for (const auto& relationship : entity.relationships) {
            if (relationship.toMany == toMany && index++ == position) {
                return &relationship;
            }
        }
        return nullptr;
    }
    // The target's object when alive.
    static std::shared_ptr<NSManagedObject> alive(const ToOne& link) { return link.object.lock(); }
    // The link names `owner` (by object, or by saved key when the object is gone).
    static bool pointsTo(const ToOne& link, const NSManagedObject& owner) {
        if (auto target = link.object.lock()) {
            return target.get() == &owner;
        }
        return link.rowID != 0 && link.rowID == owner.objectID();
    }
    static bool isSet(const ToOne& link) { return link.rowID != 0 || !link.object.expired(); }
};
