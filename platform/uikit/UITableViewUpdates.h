#pragma once
// A batch of row and section changes announced to a table (UIKit's insert,
// delete and reload calls, alone or between beginUpdates and endUpdates).
// As in UIKit, deletions and reloads name positions before the batch and
// insertions positions after it. The table checks the data source's new
// counts against the batch and carries cells and the selection to their new
// rows with it. Value type; main thread only, as tables are.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/NSIndexPath.h"

class UITableViewUpdates {
public:
    void insertRows(const std::vector<NSIndexPath>& indexPaths);
    void deleteRows(const std::vector<NSIndexPath>& indexPaths);
    void reloadRows(const std::vector<NSIndexPath>& indexPaths);
    void insertSections(const std::vector<long>& sections);
    void deleteSections(const std::vector<long>& sections);
    // A reloaded section may change its number of rows freely.
    void reloadSections(const std::vector<long>& sections);

    bool isEmpty() const { return m_empty; }

    // Why rows per section going from `before` to `after` cannot be this
    // batch (a position that does not exist, counts that do not add up);
    // empty when they can.
    std::string check(const std::vector<long>& before, const std::vector<long>& after) const;

    // Where a row before the batch is after it; nullopt when it was deleted
    // or reloaded (or its section was).
    std::optional<NSIndexPath> map(const NSIndexPath& before) const;

private:
    // Every list is kept sorted without repeats.
    std::map<long, std::vector<long>> m_insertedRows;  // new section -> new rows
    std::map<long, std::vector<long>> m_deletedRows;   // old section -> old rows
    std::vector<NSIndexPath> m_reloadedRows;
    std::vector<long> m_insertedSections;
    std::vector<long> m_deletedSections;
    std::vector<long> m_reloadedSections;
    bool m_empty = true;
};
