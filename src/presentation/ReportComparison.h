#pragma once

#include "LoadProgress.h"
#include "MeasurementTable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// What a comparison looks at: the columns compared and how far two numbers may lie apart.
struct ComparisonRules {
    // Bit f for the grid column f, 1 TYPE .. 27 k2 (ROWNO is never compared).
    static constexpr uint32_t AllTextFields = ((uint32_t(1) << (MeasurementTable::LastTextField + 1)) - 1) & ~1u;
    uint32_t fields = AllTextFields;
    // Two numbers this far apart or less are equal; 0 asks for the same value.
    double tolerance = 0;
};

namespace comparison_detail {
// The bits of a key's hash that pairing looks at: tests take them all away, so that every key
// shares one hash and the pairing by hash fails over to the exact one.
inline uint64_t keyHashBits = ~uint64_t(0);
} // namespace comparison_detail

// Whether two cells count as equal: equal texts, or both numbers by the grid's number test that
// differ by at most the tolerance. A number and a text differ.
bool SameCell(std::string_view a, std::string_view b, double tolerance);

// How far a cell moved from a to b, signed: "+0.0013" for 52.0008 and 52.0021, with as many
// decimals as the finer of the two is written with; empty unless both are numbers by the grid's
// number test.
std::string SignedDifference(std::string_view a, std::string_view b);

// Two reports side by side, A (the one compared against) and B: which of their shown rows are the
// same feature, which differ and in which columns, and which are only in one of them. The first
// nine lines pair by line number. From line 10 on, a row is known by its TYPE and FEATNAME and how
// many rows from line 10 before it have both: the third "PT P1" of A is the third "PT P1" of B.
// That count runs over all of a report's rows, so that a condition that shows only some of them
// pairs the same features as without it; a row is compared when both it and its partner are shown.
class ReportComparison {
  public:
    static constexpr uint32_t NoRow = UINT32_MAX;
    // A row of B that is only in B (rowA NoRow), or a pair of rows with at least one changed cell.
    struct RowDifference {
        uint32_t rowA; // table rows (ROWNO - 1)
        uint32_t rowB;
        uint32_t changedFields; // bit f for a changed column f
    };

    // Compares the rows each table shows, the cells on `threads` threads (0: the machine's). With
    // progress, ends with LoadCancelled when asked to stop.
    ReportComparison(const MeasurementTable& a, const MeasurementTable& b, const ComparisonRules& rules = {},
                     const LoadProgress* progress = nullptr, unsigned threads = 0);

    // Rows of A without a shown partner in B, in A's line order.
    const std::vector<uint32_t>& OnlyInA() const { return onlyInA_; }
    // Rows of B without a shown partner in A and the changed pairs, in B's line order.
    const std::vector<RowDifference>& Differences() const { return differences_; }
    size_t MatchedRows() const { return matchedRows_; }
    size_t ChangedRows() const { return changedRows_; }
    size_t ChangedCells() const { return changedCells_; }
    size_t OnlyInBRows() const { return differences_.size() - changedRows_; }
    bool Same() const { return onlyInA_.empty() && differences_.empty(); }

  private:
    std::vector<uint32_t> onlyInA_;
    std::vector<RowDifference> differences_;
    size_t matchedRows_ = 0, changedRows_ = 0, changedCells_ = 0;
};

} // namespace kiv
