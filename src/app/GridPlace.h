#pragma once

#include <cstdint>

class TyornDBGrid;
namespace kiv {
class MeasurementTable;
}

// Where the user is in the grid, held by ROWNO so it outlives a change of the shown rows (a new
// filter, a reload): the current row and its column, the left column and the top row. Restoring
// puts the cursor on the same line, or on the nearest shown one when that line is gone or
// filtered out, and keeps the current row in sight.
class GridPlace {
  public:
    // The place the grid shows now over the table's shown rows.
    static GridPlace Capture(const TyornDBGrid& grid, const kiv::MeasurementTable& table);
    // Makes the grid's cursor, columns and top row match the place.
    // The table's rows may have changed since the capture; without shown rows nothing moves.
    void Restore(TyornDBGrid& grid, const kiv::MeasurementTable& table) const;

  private:
    int32_t currentRowNo_ = 0; // 0: no current row
    int32_t topRowNo_ = 0;
    int currentOffset_ = 0; // rows between the top row and the current one
    int column_ = 0;
    int leftCol_ = 0;
};
