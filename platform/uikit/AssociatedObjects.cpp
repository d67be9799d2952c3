#include "platform/uikit/AssociatedObjects.h"

#include <vector>

#include "platform/log/Log.h"

// Values are destroyed only after the table is consistent again: a value's
// destructor (a bar item letting go of its button, say) may itself reach
// for associated values.

std::map<AssociatedObjects::Key, AssociatedObjects::Entry>& AssociatedObjects::table() {
    static std::map<Key, Entry> entries;
    return entries;
}

void AssociatedObjects::prune() {
    std::vector<std::any> dropped;
    for (auto it = table().begin(); it != table().end();) {
        if (it->second.lifetime.expired()) {
            dropped.push_back(std::move(it->second.value));
            it = table().erase(it);
        } else {
            ++it;
        }
    }
}

void AssociatedObjects::set(const void* owner, const std::weak_ptr<const void>& lifetime, const void* key,
                            std::any value) {
    prune();
    if (lifetime.expired()) {
        LXLog("value not attached: its owner is gone or not owned through shared_ptr");
        return;
    }
    std::any old;
    Entry& entry = table()[{owner, key}];
    old = std::move(entry.value);
    entry = Entry{lifetime, std::move(value)};
}

const std::any* AssociatedObjects::get(const void* owner, const void* key) {
    auto it = table().find({owner, key});
    if (it == table().end()) {
        return nullptr;
    }
    if (it->second.lifetime.expired()) {
        std::any dropped = std::move(it->second.value);
        table().erase(it);
        return nullptr;
    }
    return &it->second.value;
}

void AssociatedObjects::remove(const void* owner, const void* key) {
    auto it = table().find({owner, key});
    if (it != table().end()) {
        std::any dropped = std::move(it->second.value);
        table().erase(it);
    }
}

size_t AssociatedObjects::count() {
    prune();
    return table().size();
}
