#pragma once

#include "LargeMemory.h"

#include <cstddef>
#include <vector>

namespace kiv {

// A set of table rows (indexes into the whole table, as MeasurementTable::Row takes them, so a
// selection survives a change of filter), any set, not only one range: a plot's rectangle
// selects scattered rows. Kept as sorted, disjoint, non-touching half-open ranges.
class RowSelection {
  public:
    struct Range {
        size_t first; // the first row in it
        size_t end;   // one past the last
        bool operator==(const Range&) const = default;
    };

    // In large blocks: a rectangle over millions of features selects millions of ranges, and the
    // selection is copied to everyone who shows it.
    using RangeList = LargeBuffer<Range>;

    RowSelection() = default;
    // The rows of a sorted list (duplicates allowed), as ranges.
    static RowSelection FromSortedRows(const std::vector<size_t>& rows);

    void Clear() { ranges_.clear(); }
    // Adds [first, end); an empty range adds nothing.
    void AddRange(size_t first, size_t end);
    void Add(size_t row) { AddRange(row, row + 1); }

    bool Empty() const { return ranges_.empty(); }
    bool Contains(size_t row) const;
    size_t Count() const;
    const RangeList& Ranges() const { return ranges_; }
    bool operator==(const RowSelection&) const = default;

  private:
    RangeList ranges_;
};

} // namespace kiv
