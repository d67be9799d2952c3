/*
 * Collects one batch of row and section inserts, deletes and reloads as sorted lists without
 * repeats. check compares the batch with the per-section row counts before and after it (vectors
 * indexed by section) and returns a message for the first mismatch, or an empty string. map
 * carries an old index path to its new place, or to nullopt. Deletions and reloads use old
 * numbering, insertions the new one.
 */
#include "platform/uikit/UITableViewUpdates.h"

#include <algorithm>

#include <fmt/format.h>

namespace {

// Inserts at the lower bound unless the value is already there, so the list stays ascending and
// repeats are dropped; contains, outside and mapIndex rely on this order.
template <typename T>
void addSorted(std::vector<T>& list, const T& value) {
    auto at = std::lower_bound(list.begin(), list.end(), value);
    if (at == list.end() || *at != value) {
        list.insert(at, value);
    }
}

bool contains(const std::vector<long>& list, long value) {
    return std::binary_search(list.begin(), list.end(), value);
}

// Uses find rather than operator[] so a lookup adds no entry to the map; sections without entries
// yield one shared empty list.
const std::vector<long>& rowsOf(const std::map<long, std::vector<long>>& rows, long section) {
    static const std::vector<long> none;
    auto it = rows.find(section);
    return it == rows.end() ? none : it->second;
}

// Where the item at `oldIndex` lands once `removed` (old positions) are
// taken out and `added` (new positions) put in; nullopt when it was removed.
std::optional<long> mapIndex(long oldIndex, const std::vector<long>& removed,
                             const std::vector<long>& added) {
    if (contains(removed, oldIndex)) {
        return std::nullopt;
    }
    // Example: removed {1, 3}, added {0, 4}, oldIndex 5. Two removed positions lie below 5, giving
    // 3; added 0 is at or below 3, giving 4, and added 4 is at or below 4, giving 5. Because added
    // is ascending, the loop stops at the first position past the index.
    long index = oldIndex - (std::lower_bound(removed.begin(), removed.end(), oldIndex) - removed.begin());
    for (long a : added) {
        if (a > index) {
            break;
        }
        ++index;
    }
    return index;
}

}  // namespace

void UITableViewUpdates::insertRows(const std::vector<NSIndexPath>& indexPaths) {
    for (const auto& p : indexPaths) {
        addSorted(m_insertedRows[p.section], p.row);
        // Set per path, so an empty list leaves the batch empty.
        m_empty = false;
    }
}

void UITableViewUpdates::deleteRows(const std::vector<NSIndexPath>& indexPaths) {
    for (const auto& p : indexPaths) {
        addSorted(m_deletedRows[p.section], p.row);
        m_empty = false;
    }
}

void UITableViewUpdates::reloadRows(const std::vector<NSIndexPath>& indexPaths) {
    for (const auto& p : indexPaths) {
        addSorted(m_reloadedRows, p);
        m_empty = false;
    }
}

void UITableViewUpdates::insertSections(const std::vector<long>& sections) {
    for (long s : sections) {
        addSorted(m_insertedSections, s);
        m_empty = false;
    }
}

void UITableViewUpdates::deleteSections(const std::vector<long>& sections) {
    for (long s : sections) {
        addSorted(m_deletedSections, s);
        m_empty = false;
    }
}

void UITableViewUpdates::reloadSections(const std::vector<long>& sections) {
    for (long s : sections) {
        addSorted(m_reloadedSections, s);
        m_empty = false;
    }
}

std::string UITableViewUpdates::check(const std::vector<long>& before, const std::vector<long>& after) const {
    auto oldSections = static_cast<long>(before.size());
    auto newSections = static_cast<long>(after.size());
    // Sorted lists need only their first and last entries checked; an empty list is never outside.
    auto outside = [](const std::vector<long>& list, long count) {
        return !list.empty() && (list.front() < 0 || list.back() >= count);
    };
    if (outside(m_deletedSections, oldSections) || outside(m_reloadedSections, oldSections)) {
        return fmt::format("deleting or reloading a section beyond the {} there were", oldSections);
    }
    if (outside(m_insertedSections, newSections)) {
        return fmt::format("inserting a section beyond the {} there are", newSections);
    }
    // For example 4 sections, 1 deleted and 2 inserted must leave 5.
    long expectedSections = oldSections - static_cast<long>(m_deletedSections.size()) +
                            static_cast<long>(m_insertedSections.size());
    if (newSections != expectedSections) {
        return fmt::format("{} sections before, {} inserted, {} deleted, but {} now", oldSections,
                           m_insertedSections.size(), m_deletedSections.size(), newSections);
    }
    // No bounds check: in the three row checks below, each use follows the section test on its
    // left, which short-circuits out-of-range sections.
    auto rowsIn = [](const std::vector<long>& counts, long s) { return counts[static_cast<size_t>(s)]; };
    for (const auto& p : m_reloadedRows) {
        if (p.section < 0 || p.section >= oldSections || p.row < 0 || p.row >= rowsIn(before, p.section)) {
            return fmt::format("reloading row {}, which did not exist", p.description());
        }
    }
    for (const auto& [s, rows] : m_deletedRows) {
        if (s < 0 || s >= oldSections || outside(rows, rowsIn(before, s))) {
            return fmt::format("deleting a row of section {} that did not exist", s);
        }
    }
    for (const auto& [s, rows] : m_insertedRows) {
        if (s < 0 || s >= newSections || outside(rows, rowsIn(after, s))) {
            return fmt::format("inserting a row of section {} beyond its new count", s);
        }
    }
    // Each old section that survives and is not reloaded must now hold its old count minus its
    // deletions plus the insertions at its new index: 5 rows, 1 deleted, 2 inserted must read 6.
    for (long s = 0; s < oldSections; ++s) {
        auto moved = mapIndex(s, m_deletedSections, m_insertedSections);
        if (!moved || contains(m_reloadedSections, s)) {
            continue;
        }
        auto deleted = static_cast<long>(rowsOf(m_deletedRows, s).size());
        auto inserted = static_cast<long>(rowsOf(m_insertedRows, *moved).size());
        long expected = rowsIn(before, s) - deleted + inserted;
        if (rowsIn(after, *moved) != expected) {
            return fmt::format(
                "section {} had {} rows, {} inserted, {} deleted, but the data source now has {}", s,
                rowsIn(before, s), inserted, deleted, rowsIn(after, *moved));
        }
    }
    return {};
}

std::optional<NSIndexPath> UITableViewUpdates::map(const NSIndexPath& before) const {
    auto section = mapIndex(before.section, m_deletedSections, m_insertedSections);
    // A reloaded section or row maps to nullopt like a deleted one, so its old position does not
    // carry over.
    if (!section || contains(m_reloadedSections, before.section) ||
        std::binary_search(m_reloadedRows.begin(), m_reloadedRows.end(), before)) {
        return std::nullopt;
    }
    // Deleted rows are found under the old section, inserted rows under the new one.
    auto row = mapIndex(before.row, rowsOf(m_deletedRows, before.section), rowsOf(m_insertedRows, *section));
    if (!row) {
        return std::nullopt;
    }
    return NSIndexPath{*section, *row};
}
