#pragma once

#include "MeasurementTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

// A cell of the table as the grid shows it: a shown record (an index among the rows the filter
// shows) and a grid column, 0 ROWNO .. 27 k2.
struct TableCell {
    size_t record = 0;
    int column = 0;
    friend bool operator==(const TableCell&, const TableCell&) = default;
};

enum class SearchDirection { Forward, Backward };

struct SearchResult {
    std::optional<TableCell> cell; // none: no shown value contains the text
    bool wrapped = false;          // the search ran past the last (or first) cell and began anew
};

// Finds the shown values that contain a text, over the table's own bytes. The values are those the
// grid shows: ROWNO as its decimal number, the text fields as stored. Without match case, ASCII and
// Windows-1252 letters match their other case (A a, Ä ä, Š š, Ÿ ÿ); ß and the letters without a
// case in the code page match only themselves. An empty text matches nothing.
class TableSearch {
  public:
    TableSearch(std::string_view utf8Text, bool matchCase);

    // Whether a value (Windows-1252) contains the text.
    bool Matches(std::string_view ansiValue) const;

    // The next (or previous) matching cell after (or before) `from`, going through the shown rows in
    // ROWNO order and each row's columns left to right, past the end around to the start and back
    // to `from` itself. Without `from` the search begins at the first (or last) cell.
    SearchResult Find(const MeasurementTable& table, std::optional<TableCell> from,
                      SearchDirection direction) const;

    // Whether some number in [low, high] holds the digits in its decimal form: a block's line
    // numbers are one contiguous range, so they are tested by arithmetic, never written out.
    static bool NumberRangeHolds(uint64_t low, uint64_t high, std::string_view digits);

  private:
    friend class SearchRun;
    // The first matching column of the row in [firstColumn, lastColumn], met in the direction.
    std::optional<int> FindInRow(const RowView& row, int firstColumn, int lastColumn,
                                 SearchDirection direction) const;
    bool SpanMayMatch(std::string_view span) const;
    // The first matching cell of the shown records [first, end), met in the direction.
    std::optional<TableCell> FindInRecords(const MeasurementTable& table, size_t first, size_t end,
                                           SearchDirection direction) const;

    // The needle byte a scan looks for first (with its other case), a rare one where there is one.
    struct Anchor {
        size_t offset = 0;
        char byte = 0;
        char other = 0;
    };
    static Anchor ChooseAnchor(const std::string& needle, bool matchCase);
    // The byte's other case when the search ignores case, else the byte itself.
    char OtherCase(char byte) const;
    bool EqualsAt(const char* start) const;

    std::string needle_; // Windows-1252, folded to lower case unless matchCase
    Anchor anchor_;
    bool matchCase_;
    bool digitsOnly_ = false; // may match a ROWNO, which no span holds
    bool blanksOnly_ = false; // may match a text-block line's TYPE, which no span holds
    char firstOther_ = 0, lastOther_ = 0;
};

// One find, run in steps so that a caller can keep its window live, show how far it got and stop
// it: each Step searches at most a given number of rows. The table must not change between steps.
// Run to its end, it gives what TableSearch::Find gives.
class SearchRun {
  public:
    SearchRun(const TableSearch& search, const MeasurementTable& table, std::optional<TableCell> from,
              SearchDirection direction);

    // Searches on through at most `records` more rows; true once the find is over.
    bool Step(size_t records);
    bool Done() const { return stage_ == Stage::Done; }
    const SearchResult& Result() const { return result_; }
    // Rows searched, of all the rows a find that meets nothing goes through.
    size_t RecordsDone() const { return recordsDone_; }
    size_t RecordsTotal() const { return table_.RecordCount(); }

  private:
    enum class Stage { RestOfStartRow, Ahead, Wrapped, StartOfStartRow, Done };
    void Finish(std::optional<TableCell> cell, bool wrapped);
    void BeginRange(size_t first, size_t end);

    const TableSearch& search_;
    const MeasurementTable& table_;
    std::optional<TableCell> from_;
    SearchDirection direction_;
    Stage stage_ = Stage::Done;
    size_t first_ = 0, end_ = 0; // the rows of the stage still to search
    size_t recordsDone_ = 0;
    SearchResult result_;
};

// The shown record for a line number: the row of that ROWNO, or when the filter hides it the first
// shown row after it, or the last shown row when none follows. npos for a table showing no row.
size_t RecordForLine(const MeasurementTable& table, int64_t rowNo);

} // namespace kiv
