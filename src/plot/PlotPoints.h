#pragma once

#include "LargeMemory.h"
#include "MeasurementTable.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kiv {

// The grid column a title names (ROWNO, TYPE, FEATNAME, X, ... k2) as a field index, exactly as
// the grid's title shows it; nullopt for no column.
std::optional<int> PlotColumnByTitle(std::string_view title);
std::string_view PlotColumnTitle(int field);

// The number a plot reads from a row's value: ROWNO is its line number; any other value is a
// number when the grid right-aligns it as one (IsNumberText), with that test's conversion ("."
// as the decimal point whatever the locale). The first nine lines and text rows, which the grid
// writes as text, hold no numbers.
std::optional<double> PlotNumber(const RowView& row, int field);

// The colour classes of a plot: one per element keyword (the record type, "-C" included), and
// one for rows whose TYPE is no keyword.
inline constexpr int TypeGroupCount = 30;
inline constexpr int OtherTypeGroup = 29;
int TypeGroupOf(const RowView& row);
// The keyword, or "other".
std::string_view TypeGroupName(int group);

// The numbers of the chosen columns over a table's shown rows: one point per shown row and Y
// column whose X and Y values are both numbers, kept in table-row order (the Y columns of one
// row side by side), so that a growing report only appends.
class PlotPoints {
  public:
    PlotPoints() = default;
    PlotPoints(int xField, std::vector<int> yFields);

    int XField() const { return xField_; }
    const std::vector<int>& YFields() const { return yFields_; }

    void Clear();
    // Adds the shown rows [firstShown, firstShown + count), which must follow every row added so
    // far. Splits the work over up to `threads` threads (0: the machine's cores, at most 8).
    void AddShownRows(const MeasurementTable& table, size_t firstShown, size_t count, unsigned threads = 0);
    void AddAllShownRows(const MeasurementTable& table, unsigned threads = 0) {
        AddShownRows(table, 0, table.RecordCount(), threads);
    }
    // Room for this many points, so that adding rows up to it moves none of those read before:
    // another thread may read them meanwhile (up to a count it was told, never Size()).
    void Reserve(size_t points);
    size_t Capacity() const { return row_.capacity(); }
    // Adds `source`'s points from Size() up to `end`, when this holds the first of them (the same
    // columns); `skipped` is the source's count of values not plotted up to there. Reads nothing of
    // `source` past `end`, so its owner may add points behind them meanwhile.
    void AddPointsOf(const PlotPoints& source, size_t end, size_t skipped);
    // Points whose positions their owner works out (a view that projects its own rows), all of
    // the first Y column: Place sets each of `count` new places, from any thread, one place a
    // thread; CountGroups then counts them. The room stays from one projection to the next.
    void ResizePlaced(size_t count);
    void Place(size_t point, double x, double y, size_t tableRow, int group) {
        x_[point] = x;
        y_[point] = y;
        row_[point] = uint32_t(tableRow);
        group_[point] = uint8_t(group);
    }
    void CountGroups() {
        groupCounts_ = {};
        for (uint8_t group : group_)
            ++groupCounts_[group];
    }

    size_t Size() const { return x_.size(); }
    double X(size_t point) const { return x_[point]; }
    double Y(size_t point) const { return y_[point]; }
    const double* XValues() const { return x_.data(); }
    const double* YValues() const { return y_.data(); }
    size_t TableRow(size_t point) const { return row_[point]; }
    int Series(size_t point) const { return series_[point]; } // index into YFields()
    int Group(size_t point) const { return group_[point]; }
    // The first point whose table row is at least `row`.
    size_t FirstPointAtOrAfter(size_t row) const;

    // Values of the shown rows that are not plotted: per Y column, a row whose X or Y is no number.
    size_t Skipped() const { return skipped_; }
    // Points per type group.
    const std::array<size_t, TypeGroupCount>& GroupCounts() const { return groupCounts_; }

  private:
    // Every column to `count` points, or none when memory runs out.
    void ResizeColumns(size_t count);

    int xField_ = MeasurementTable::RowNoField;
    std::vector<int> yFields_;
    LargeBuffer<double> x_, y_;
    LargeBuffer<uint32_t> row_;
    LargeBuffer<uint8_t> series_, group_;
    size_t skipped_ = 0;
    std::array<size_t, TypeGroupCount> groupCounts_{};
};

} // namespace kiv
