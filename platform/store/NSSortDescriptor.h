#pragma once
// One sort key of a fetch, compared as the platform's compare: does: numbers
// by value, texts by their UTF-16 code units. Plain value type.

#include <string>

struct NSSortDescriptor {
    std::string key;
    bool ascending = true;
};
