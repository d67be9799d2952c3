#pragma once
// Values attached to platform objects from outside (what Objective-C's
// associated objects do): app helpers keep a value with a view controller or
// a popover without the platform class knowing about it. Each value is tied
// to a lifetime token (a weak_ptr to the owner, or to whatever owns the
// owner); once the token has expired the value is gone, even when a new
// object later takes the same address. Main thread only.

#include <any>
#include <map>
#include <memory>
#include <utility>

class AssociatedObjects {
public:
    // Attaches `value` to `owner` under `key` (any stable address, usually a
    // static of the caller), replacing what was there. Held until the value is
    // replaced or removed, or `lifetime` expires. An expired (or empty)
    // `lifetime` stores nothing (with a log line).
    static void set(const void* owner, const std::weak_ptr<const void>& lifetime, const void* key,
                    std::any value);
    // The value attached to `owner` under `key`, or null.
    static const std::any* get(const void* owner, const void* key);
    template <class T>
    static const T* getAs(const void* owner, const void* key) {
        const std::any* value = get(owner, key);
        return value ? std::any_cast<T>(value) : nullptr;
    }
    static void remove(const void* owner, const void* key);

    // Values still held (for tests that check nothing outlives its owner).
    static size_t count();

private:
    struct Entry {
        std::weak_ptr<const void> lifetime;
        std::any value;
    };
    using Key = std::pair<const void*, const void*>;

    static std::map<Key, Entry>& table();
    // Drops every value whose owner has gone, so that held values (a bar item
    // held strongly, say) do not outlive their owner by long.
    static void prune();
};
