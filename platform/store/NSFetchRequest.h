#pragma once
// What to fetch: an entity, an optional filter, sort keys and a limit. Plain value type.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/NSPredicate.h"
#include "platform/store/NSSortDescriptor.h"

struct NSFetchRequest {
    std::string entityName;
    std::optional<NSPredicate> predicate;
    std::vector<NSSortDescriptor> sortDescriptors;
    size_t fetchLimit = 0;  // 0 = no limit
};
