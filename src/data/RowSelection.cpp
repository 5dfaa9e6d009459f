/*
 * Keeps a row set as sorted, disjoint, non-touching half-open ranges, and every method relies on
 * that order. FromSortedRows builds the ranges in one pass, AddRange merges a new range in place,
 * and Contains finds a row by binary search.
 */
#include "RowSelection.h"

#include <algorithm>

namespace kiv {

RowSelection RowSelection::FromSortedRows(const std::vector<size_t>& rows) {
    RowSelection selection;
    for (size_t row : rows) {
        // The rows come sorted, so a row below the last range's end is already in it, and a row at
        // its end extends it: 3, 3, 4, 7 gives [3, 5) and [7, 8).
        if (!selection.ranges_.empty() && row < selection.ranges_.back().end)
            continue; // a duplicate
        if (!selection.ranges_.empty() && row == selection.ranges_.back().end)
            ++selection.ranges_.back().end;
        else
            selection.ranges_.push_back({row, row + 1});
    }
    return selection;
}

void RowSelection::AddRange(size_t first, size_t end) {
    if (first >= end)
        return;
    // Every range that overlaps or touches [first, end) merges with it.
    auto begin = std::lower_bound(ranges_.begin(), ranges_.end(), first,
                                  [](const Range& r, size_t row) { return r.end < row; });
    // begin is the first range ending at or after first, and stop is the first range starting past
    // end, so ranges that only touch merge too: [2, 4) and [6, 8) with AddRange(4, 6) become [2,
    // 8).
    auto stop = std::upper_bound(begin, ranges_.end(), end,
                                 [](size_t row, const Range& r) { return row < r.first; });
    if (begin != stop) {
        first = std::min(first, begin->first);
        end = std::max(end, (stop - 1)->end);
    }
    auto at = ranges_.erase(begin, stop);
    ranges_.insert(at, Range{first, end});
}

bool RowSelection::Contains(size_t row) const {
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), row,
                               [](size_t r, const Range& range) { return r < range.first; });
    // Only the last range starting at or before row can hold it.
    return it != ranges_.begin() && row < (it - 1)->end;
}

size_t RowSelection::Count() const {
    size_t count = 0;
    for (const Range& r : ranges_)
        count += r.end - r.first;
    return count;
}

} // namespace kiv
