#pragma once

#include "MeasurementTable.h"

#include <cstdint>
#include <vector>

namespace kiv {

enum class SortDirection { Ascending, Descending };

// The shown rows ordered by one grid column (0 ROWNO .. 27 k2), as table rows. Numbers (by the
// grid's number test) come before texts in both directions, numbers by value and texts by their
// bytes (the code page's order); descending reverses both, and equal values keep line order
// either way. The first nine lines stay on top in line order, and the lines of a text block stay
// under their TXT line, as a group ordered by that line's value; a block line whose TXT line is
// not shown is ordered by its own value. On up to `threads` threads (0: the machine's).
std::vector<uint32_t> SortedRows(const MeasurementTable& table, int column, SortDirection direction,
                                 unsigned threads = 0);

} // namespace kiv
