/*
 * Keeps a list of shared registrations guarded by one mutex. Adding stamps each registration with
 * a fresh token. Every removal form funnels through removeIf, which flags a registration as
 * removed before erasing it. A post copies the matching registrations under the lock, then calls
 * them with the lock released. The flag lets a delivery that already holds a copy skip an observer
 * taken out meanwhile, and shared ownership keeps that copy alive.
 */
#include "platform/foundation/NSNotificationCenter.h"

#include <algorithm>

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
    // Never destroyed: other threads may still post while the process exits.
    static NSNotificationCenter* center = new NSNotificationCenter;
    return *center;
}

void NSNotificationCenter::resetDefaultCenter() {
    defaultCenter().removeAll();
}

NSNotificationCenter::ObserverToken NSNotificationCenter::addObserver(const void* observer, std::string name,
                                                                      const void* object, Callback fn) {
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->name = std::move(name);
    registration->object = object;
    registration->fn = std::move(fn);
    std::lock_guard lock(m_mutex);
    // Tokens start at 1 and only grow. Drawing them under the lock keeps concurrent adds from
    // sharing one.
    registration->token = m_nextToken++;
    m_registrations.push_back(registration);
    return registration->token;
}

NSNotificationCenter::ObserverToken NSNotificationCenter::addObserverForName(std::string name,
                                                                             const void* object,
                                                                             Callback fn) {
    // With a null observer, neither removeObserver(const void*) form can reach these
    // registrations; only their token or resetDefaultCenter removes them.
    return addObserver(nullptr, std::move(name), object, std::move(fn));
}

void NSNotificationCenter::removeObserver(ObserverToken token) {
    removeIf([token](const Registration& r) { return r.token == token; });
}

void NSNotificationCenter::removeObserver(const void* observer) {
    if (!observer) {
        return;
    }
    removeIf([observer](const Registration& r) { return r.observer == observer; });
}

void NSNotificationCenter::removeObserver(const void* observer, const std::string& name, const void* object) {
    if (!observer) {
        return;
    }
    removeIf([&](const Registration& r) {
        return r.observer == observer && (name.empty() || r.name == name) && (!object || r.object == object);
    });
}

void NSNotificationCenter::removeIf(const std::function<bool(const Registration&)>& match) {
    std::lock_guard lock(m_mutex);
    auto keep = std::remove_if(m_registrations.begin(), m_registrations.end(),
                               [&](const std::shared_ptr<Registration>& r) {
                                   if (!match(*r)) {
                                       return false;
                                   }
                                   // Set before the erase so that a post which has already copied
                                   // this registration into its targets sees the flag and skips
                                   // the call.
                                   r->removed = true;
                                   return true;
                               });
    m_registrations.erase(keep, m_registrations.end());
}

void NSNotificationCenter::removeAll() {
    removeIf([](const Registration&) { return true; });
}

void NSNotificationCenter::postNotificationName(const std::string& name, const void* object,
                                                nlohmann::json userInfo) {
    postNotification(NSNotification{name, object, std::move(userInfo)});
}

void NSNotificationCenter::postNotification(const NSNotification& notification) {
    std::vector<std::shared_ptr<Registration>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& r : m_registrations) {
            // Empty names and null objects act as wildcards only on the registration side: a post
            // with a null object matches only registrations whose object is null.
            if ((r->name.empty() || r->name == notification.name) &&
                (!r->object || r->object == notification.object)) {
                // Collecting shared pointers here and calling later is what lets observers post,
                // add or remove without deadlocking on m_mutex.
                targets.push_back(r);
            }
        }
    }
    for (const auto& r : targets) {
        // Checked before each call, so a removal made by an earlier observer in this same loop
        // takes effect at once. An empty callback is skipped.
        if (!r->removed && r->fn) {
            r->fn(notification);
        }
    }
}

size_t NSNotificationCenter::observerCount() const {
    std::lock_guard lock(m_mutex);
    // Counts registrations, not distinct observers: one observer registered for two names counts
    // twice.
    return m_registrations.size();
}
