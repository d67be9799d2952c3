#pragma once
// Names told apart as a list shows them: a name already taken gets " 2",
// " 3"..., the first number that is free. Each name remembers the number
// after the last one it was given, so n names cost at most 3n lookups plus
// one for each name taken beforehand, however many of them share a name
// (searching from 2 each time costs n²/2: minutes for 16,000 of one key).
//
// The caller takes each name it is given before asking again, and no name
// stops being taken meanwhile. One object per list; not for several threads.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

class DistinctNames {
public:
    explicit DistinctNames(std::function<bool(const std::string&)> taken) : m_taken(std::move(taken)) {}

    // `name` when it is free, else the first free "name 2", "name 3"...
    std::string distinct(const std::string& name);

private:
    std::function<bool(const std::string&)> m_taken;
    std::unordered_map<std::string, uint64_t> m_next;
};
