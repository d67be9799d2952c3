#include "platform/foundation/DistinctNames.h"

std::string DistinctNames::distinct(const std::string& name) {
    if (!m_taken(name)) {
        return name;
    }
    // Every number below `next` was given out or found taken, and still is.
    uint64_t& next = m_next.try_emplace(name, 2).first->second;
    std::string candidate;
    do {
        candidate = name + " " + std::to_string(next++);
    } while (m_taken(candidate));
    return candidate;
}
