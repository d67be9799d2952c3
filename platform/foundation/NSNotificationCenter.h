#pragma once
// Named notifications: observers register for a name (or every name) and a
// sender (or any sender); a post calls every matching observer at once, on
// the posting thread, in the order they registered.
//
// Threads: every member may be called from any thread, also from inside an
// observer (re-entrant posts, adding and removing observers). The lock is
// never held while an observer runs. An observer removed during a delivery
// is not called later in that delivery when the removal happens on the
// delivering thread; one added during a delivery is first called by the next
// post. A removal made on another thread cannot stop a call that a delivery
// on a third thread has already begun.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct NSNotification {
    std::string name;
    const void* object = nullptr;
    nlohmann::json userInfo;
};

class NSNotificationCenter {
public:
    using ObserverToken = uint64_t;
    using Callback = std::function<void(const NSNotification&)>;

    static NSNotificationCenter& defaultCenter();
    // Tests: drops every observer of the default center.
    static void resetDefaultCenter();

    NSNotificationCenter() = default;
    NSNotificationCenter(const NSNotificationCenter&) = delete;
    NSNotificationCenter& operator=(const NSNotificationCenter&) = delete;

    // An empty name observes every name; a null object observes every sender.
    ObserverToken addObserver(const void* observer, std::string name, const void* object, Callback fn);
    // Block form: the returned token is the observer's identity.
    ObserverToken addObserverForName(std::string name, const void* object, Callback fn);

    void removeObserver(ObserverToken token);
    // Every registration made by `observer` (a null observer removes nothing).
    void removeObserver(const void* observer);
    // The registrations of `observer` for `name` (empty: any) and `object` (null: any).
    void removeObserver(const void* observer, const std::string& name, const void* object);

    void postNotificationName(const std::string& name, const void* object = nullptr,
                              nlohmann::json userInfo = nullptr);
    void postNotification(const NSNotification& notification);

    size_t observerCount() const;

private:
    struct Registration {
        ObserverToken token;
        const void* observer;
        std::string name;
        const void* object;
        Callback fn;
        std::atomic<bool> removed{false};
    };

    void removeIf(const std::function<bool(const Registration&)>& match);
    void removeAll();

    mutable std::mutex m_mutex;
    // Shared so that a delivery in progress keeps a registration (and the
    // callback it may be running) alive after it has been removed.
    std::vector<std::shared_ptr<Registration>> m_registrations;
    ObserverToken m_nextToken = 1;
};
